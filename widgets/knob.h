#pragma once

#include <QColor>
#include <QFrame>
#include <QPoint>

#include "widgets/scaledpicture.h"

class DoubleSpinBox;

// The rotary volume control: a scale of 26 dots over 270 degrees around a
// turning face picture, with the value edit in its middle. Dragging anywhere
// on the knob turns it; the dial has a dead zone at the bottom and ignores
// moves that would jump across it.
class Knob : public QFrame
{
    Q_OBJECT
public:
    explicit Knob(QWidget *parent = nullptr);

    void setRange(double minimum, double maximum);
    // One step for a drag and for the edit's wheel and keys, so that both
    // move through the same values.
    void setSingleStep(double step);
    // The decimals the edit shows and takes; 0 for whole steps.
    void setDecimals(int decimals);
    // The value as the edit shows it, rounded to its decimal.
    double value() const;

    double minimumValue() const { return minimum; }
    double maximumValue() const { return maximum; }
    double singleStepValue() const { return singleStep; }
    double dialAngle() const { return angle; }
    DoubleSpinBox *spinBox() const { return volSpinBox; }

    static constexpr int dotCount = 26;
    static constexpr double dialDegrees = 270.0;

public slots:
    void setValue(double value);

signals:
    void valueChanged(qreal value);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void updateTip();
    double angleOf(double v) const;
    // The dial angle (0 at the lower-left end, 270 at the lower-right end)
    // that a cursor at the given point stands for.
    double dialAngleAt(const QPoint &pos) const;

    double minimum = 0.0;
    double maximum = 0.0;
    double currentValue = 0.1;
    double singleStep = 1.0;
    QPoint centre;
    int radius = 0;
    int innerRadius = 0;
    double angle = 0.0;
    QColor activeColor = QColor(38, 188, 213);
    QColor inactiveColor = QColor(178, 178, 178);
    DoubleSpinBox *volSpinBox = nullptr;
    ScaledPicture face;
};
