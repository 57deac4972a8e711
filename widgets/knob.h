#pragma once

#include <QColor>
#include <QFrame>
#include <QPoint>

#include "widgets/scaledpicture.h"

class DoubleSpinBox;

// The rotary volume control: a scale of 26 dots over 270 degrees around a
// turning face picture, with the value edit in its middle. The knob turns
// relative to where it stands, never to the pointer: dragging up raises the
// value by the distance dragged (Shift for a tenth of the speed), each wheel
// notch anywhere over it moves one step, and a double-click returns it to its
// default. A press-drag-release is one step of the edit history.
class Knob : public QFrame
{
    Q_OBJECT
public:
    explicit Knob(QWidget *parent = nullptr);
    ~Knob() override;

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
    // The value a double-click returns to.
    void setDefaultValue(double value);
    double defaultValue() const { return resetValue; }
    // Pixels of a vertical drag that sweep the whole range (at ratio 1).
    static constexpr int dragPixels = 230;
    // The drag speed divides by this while Shift is held.
    static constexpr int fineFactor = 10;
    DoubleSpinBox *spinBox() const { return volSpinBox; }

    static constexpr int dotCount = 26;
    static constexpr double dialDegrees = 270.0;

public slots:
    void setValue(double value);

signals:
    void valueChanged(qreal value);
    // A press-drag-release (or a double-click reset) begins and ends: every
    // value between the two is one gesture of the user's, one undo step.
    void gestureStarted();
    void gestureEnded();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void updateTip();
    double angleOf(double v) const;
    // The value on the step grid and the edit's decimals, within the range.
    double snapped(double v) const;
    // Moves to v (snapped) as the user's edit; nothing when it is already there.
    void turnTo(double v);
    void endDrag();

    double minimum = 0.0;
    double maximum = 0.0;
    double currentValue = 0.1;
    double singleStep = 1.0;
    QPoint centre;
    int radius = 0;
    int innerRadius = 0;
    double angle = 0.0;
    double resetValue = 0.0;
    // The drag measures from an anchor, moved whenever Shift changes, so the
    // value never jumps when the speed does.
    bool dragging = false;
    bool dragFine = false;
    int anchorY = 0;
    double anchorValue = 0.0;
    int wheelRemainder = 0;
    QColor activeColor = QColor(38, 188, 213);
    QColor inactiveColor = QColor(178, 178, 178);
    DoubleSpinBox *volSpinBox = nullptr;
    ScaledPicture face;
};
