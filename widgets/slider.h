#pragma once

#include <QFrame>
#include <QPixmap>
#include <QPoint>
#include <QRect>

#include "widgets/scaledpicture.h"

// The vertical gain slider: a track picture with a handle picture that is red
// while the slider has the keyboard focus. The handle is dragged; Up/Down,
// Page Up/Page Down, '+', '=' and '-' step by the single step. Every key press
// stops here, so arrow keys never reach the panel behind.
class Slider : public QFrame
{
    Q_OBJECT
public:
    explicit Slider(QWidget *parent = nullptr);

    void setRange(double minimum, double maximum);
    void setValue(double value);
    void setSingleStep(double step);
    void setTrackPixmap(const QPixmap &pixmap);

    double value() const { return currentValue; }
    double minimumValue() const { return minimum; }
    double maximumValue() const { return maximum; }
    double singleStepValue() const { return singleStep; }
    QRect grooveRectangle() const { return grooveRect; }
    QRect handleRectangle() const { return handleRect; }
    QRect trackRectangle() const { return trackRect; }
    bool isDragging() const { return pressed; }

signals:
    void valueChanged(qreal value);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void placeHandle();
    void updateUnitsPerPixel();

    double minimum = 0.0;
    double maximum = 100.0;
    double currentValue = 0.0;
    double singleStep = 1.0;
    double unitsPerPixel = 0.0;
    QRect grooveRect;
    QRect trackRect;
    QRect handleRect;
    ScaledPicture handleBlack;
    ScaledPicture handleRed;
    ScaledPicture *handlePixmap = nullptr;
    ScaledPicture trackPixmap;
    bool pressed = false;
    QPoint pressOffset;
};
