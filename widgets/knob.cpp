/*
 * Implements the rotary volume control. A drag, a wheel notch or a double-click goes through
 * turnTo, which snaps the target to the step grid and the edit's decimals and then hands it to
 * setValue. setValue clamps the value, emits valueChanged, updates the centred spin box and
 * repaints only when the dial would look different. The spin box sends typed values back into
 * setValue. Press, release, hide, disable and destruction all close an open drag through endDrag,
 * so each gestureStarted is matched by one gestureEnded.
 */
#include "widgets/knob.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPainter>
#include <QtMath>
#include <algorithm>
#include <cmath>

#include "widgets/look.h"
#include "widgets/typednumber.h"
#include "widgets/doublespinbox.h"

namespace {
// With 26 dots, 25 gaps of 10.8 degrees make exactly the 270-degree dial, starting from the first
// dot at -45 degrees (lower left) and running clockwise.
constexpr double kFirstDotDegrees = -45.0;
constexpr double kDotSpacingDegrees = 10.8;
// The edit shows one decimal; a value closer than this is already shown.
constexpr double kShownTolerance = 0.01;
// Within this distance of the maximum every dot is lit: the last dot sits at exactly 270 degrees,
// which the strict comparison in paintEvent would otherwise leave dark.
constexpr double kFullScaleTolerance = 0.001;

// Stand-in for knob.png: a dark disc with a pointer towards the lower-left
// end of the dial, where the picture points at the minimum.
void drawFallbackFace(QPainter &painter, const QRect &rect)
{
    // Inset, so that the scale dots on the rim stay visible.
    const double inset = rect.width() * 0.12;
    // For example, a 48-pixel face loses 5.76 pixels on each side.
    const QRectF disc = QRectF(rect).adjusted(inset, inset, -inset, -inset);
    QRadialGradient shade(disc.center(), disc.width() / 2);
    shade.setColorAt(0.0, QColor(70, 70, 74));
    shade.setColorAt(1.0, QColor(24, 24, 26));
    painter.setPen(QPen(QColor(110, 110, 116), 1.0));
    painter.setBrush(shade);
    painter.drawEllipse(disc);
    const double r = disc.width() / 2;
    const QPointF centre = disc.center();
    const double toward = qDegreesToRadians(45.0);
    // The pointer runs from 55% to 85% of the radius, 45 degrees below the leftward horizontal;
    // the pen is never thinner than 1.5 pixels.
    const QPointF tip(centre.x() - std::cos(toward) * r * 0.85, centre.y() + std::sin(toward) * r * 0.85);
    const QPointF base(centre.x() - std::cos(toward) * r * 0.55, centre.y() + std::sin(toward) * r * 0.55);
    painter.setPen(QPen(QColor(230, 230, 230), std::max(1.5, r / 14), Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(base, tip);
}
}

Knob::Knob(QWidget *parent)
    : QFrame(parent)
    , face(QStringLiteral(":/Resource/PNG/knob.png"), drawFallbackFace)
{
    // The edit defaults to -40 to 6 dB in tenths; the knob's own range is set separately through
    // setRange.
    volSpinBox = new DoubleSpinBox(this);
    volSpinBox->setObjectName(QStringLiteral("volSpinBox"));
    volSpinBox->setDecimals(1);
    volSpinBox->setSingleStep(0.1);
    volSpinBox->setRange(-40.0, 6.0);
    volSpinBox->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    volSpinBox->setSuffix(QStringLiteral("dB"));
    // A volume has no kilo form: "2k5" is not a volume and is refused.
    volSpinBox->setKiloFormat(false);
    // Typed or stepped values reach setValue through this connection; setValue writes back only
    // when the two differ by more than the tolerance, so the round trip stops after one pass.
    connect(volSpinBox, &QDoubleSpinBox::valueChanged, this, &Knob::setValue);
}

Knob::~Knob()
{
    // A drag cut short leaves no gesture held open in the history.
    endDrag();
}

void Knob::hideEvent(QHideEvent *event)
{
    endDrag();
    QFrame::hideEvent(event);
}

double Knob::value() const
{
    return volSpinBox->value();
}

void Knob::setSingleStep(double step)
{
    // A step of zero or less is kept for the knob but not passed to the edit; the wheel then moves
    // by 1 and snapping skips the grid.
    singleStep = step;
    if (step > 0.0)
        volSpinBox->setSingleStep(step);
}

void Knob::setDecimals(int decimals)
{
    volSpinBox->setDecimals(decimals);
    updateTip();
}

void Knob::setDefaultValue(double value)
{
    resetValue = value;
    updateTip();
}

void Knob::updateTip()
{
    // The default is shown the way the edit would show it; for example, 0 with one decimal and
    // suffix "dB" reads "0.0 dB".
    const QString reset = QString::number(resetValue, 'f', volSpinBox->decimals()) + QLatin1Char(' ')
        + volSpinBox->suffix().trimmed();
    setToolTip(TypedNumber::rangeText(minimum, maximum, volSpinBox->decimals(), volSpinBox->suffix())
               + QLatin1Char('\n') + tr("Drag up or down to turn, with Shift finely; double-click: %1").arg(reset));
}

double Knob::angleOf(double v) const
{
    // An empty range has no dial to turn.
    if (maximum <= minimum)
        return 0.0;
    // The mapping is linear: with a range of -40 to 6, the value 0 lies 40/46 of the way along, at
    // about 234.8 degrees.
    return dialDegrees / (maximum - minimum) * (v - minimum);
}

void Knob::setValue(double v)
{
    if (std::isnan(v))
        return;
    // Taken before the value changes, so the repaint below happens only when the dial or the
    // all-lit state would look different.
    const double shownBefore = angleOf(currentValue);
    const bool fullBefore = currentValue > maximum - kFullScaleTolerance;

    currentValue = v;
    if (minimum > maximum)
        maximum = minimum;
    if (v < minimum)
        currentValue = minimum;
    if (maximum < currentValue)
        currentValue = maximum;
    angle = angleOf(currentValue);

    // Emitted on every accepted call, even when the clamped value did not change.
    emit valueChanged(currentValue);

    // The tolerance lets the edit's one-decimal rounding stand without writing it back again.
    if (std::fabs(volSpinBox->value() - currentValue) > kShownTolerance)
        volSpinBox->setValue(currentValue);

    if (angleOf(currentValue) != shownBefore || (currentValue > maximum - kFullScaleTolerance) != fullBefore)
        update();
}

void Knob::setRange(double min, double max)
{
    const double oldMinimum = minimum;
    const double oldMaximum = maximum;
    const double oldValue = currentValue;
    minimum = min;
    maximum = max < min ? min : max;
    updateTip();
    currentValue = std::clamp(currentValue, minimum, maximum);
    if (maximum != oldMaximum || currentValue != oldValue)
        emit valueChanged(currentValue);
    // The dial position depends on the range too, signal or not.
    if (minimum != oldMinimum || maximum != oldMaximum || currentValue != oldValue)
        update();
}

void Knob::mousePressEvent(QMouseEvent *event)
{
    // Taking the press is what makes the following drag come to the knob; the
    // press itself changes nothing.
    event->accept();
    if (event->button() != Qt::LeftButton || dragging)
        return;
    dragging = true;
    dragFine = event->modifiers().testFlag(Qt::ShiftModifier);
    anchorY = event->position().toPoint().y();
    anchorValue = currentValue;
    emit gestureStarted();
}

void Knob::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    if (!dragging || !(event->buttons() & Qt::LeftButton))
        return;
    const int y = event->position().toPoint().y();
    const bool fine = event->modifiers().testFlag(Qt::ShiftModifier);
    // Changing Shift mid-drag re-anchors and skips this move, so the value continues from where it
    // stands at the new speed.
    if (fine != dragFine) {
        dragFine = fine;
        anchorY = y;
        anchorValue = currentValue;
        return;
    }
    // The whole range takes scaledHeight(230) pixels, ten times that with Shift, and max(1, …)
    // avoids a zero divisor. For example, with -40 to 6 at ratio 1, 23 pixels up gives 4.6 dB, or
    // 0.46 with Shift, which snapping turns into 0.5.
    const double fullSweep = std::max(1, Look::scaledHeight(dragPixels)) * (fine ? fineFactor : 1);
    // Measured from the anchor rather than the last position, so the snapping on each move never
    // accumulates rounding.
    turnTo(anchorValue + (anchorY - y) * (maximum - minimum) / fullSweep);
}

void Knob::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() == Qt::LeftButton)
        endDrag();
}

void Knob::endDrag()
{
    if (!dragging)
        return;
    dragging = false;
    emit gestureEnded();
}

void Knob::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    // The double-click's own press opened a drag; the reset is a step by itself.
    endDrag();
    emit gestureStarted();
    turnTo(resetValue);
    emit gestureEnded();
}

void Knob::wheelEvent(QWheelEvent *event)
{
    event->accept();
    // Shift turns a wheel into a sideways one on some systems.
    const QPoint delta = event->angleDelta();
    // Deltas add up across events, so a device sending 40 per event moves one notch every third
    // event. Integer division truncates toward zero, so a partial notch in either direction stays
    // in the remainder.
    wheelRemainder += delta.y() != 0 ? delta.y() : delta.x();
    const int notches = wheelRemainder / QWheelEvent::DefaultDeltasPerStep;
    if (notches == 0)
        return;
    wheelRemainder -= notches * QWheelEvent::DefaultDeltasPerStep;
    // Ctrl makes each notch ten steps; without a positive step, a notch moves the value by 1.
    const int steps = notches * (event->modifiers().testFlag(Qt::ControlModifier) ? 10 : 1);
    turnTo(currentValue + steps * (singleStep > 0.0 ? singleStep : 1.0));
}

double Knob::snapped(double v) const
{
    // For example, step 0.1 turns 0.46 into 0.5. The second rounding to the edit's decimals
    // removes floating residue such as the 0.30000000000000004 that 0.1 × 3 gives.
    if (singleStep > 0.0)
        v = singleStep * std::round(v / singleStep);
    const double scale = std::pow(10.0, volSpinBox->decimals());
    v = std::round(v * scale) / scale;
    // The upper bound is never below the lower one, as std::clamp requires.
    return std::clamp(v, minimum, std::max(minimum, maximum));
}

void Knob::turnTo(double v)
{
    if (std::isnan(v) || maximum <= minimum)
        return;
    const double target = snapped(v);
    // Within half the shown tolerance nothing moves and no valueChanged is sent.
    if (std::fabs(target - currentValue) < kShownTolerance / 2)
        return;
    setValue(target);
}

void Knob::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    const int w = width();
    const int h = height();
    // For example, at 60 by 60 pixels and ratio 1 this gives centre (29, 29), radius 29 and face
    // radius 24.
    centre = QPoint((w - 2) / 2, (h - 2) / 2);
    radius = (std::min(w, h) - 1) / 2;
    innerRadius = int(radius - 5 * Look::verticalRatio());

    QFont font = Look::baseFont();
    font.setPixelSize(std::max(1, Look::scaledFont(12)));
    volSpinBox->setEditFont(font);
    const QSize boxSize(Look::scaledWidth(48), Look::scaledHeight(20));
    volSpinBox->resize(boxSize);
    volSpinBox->move(centre - QPoint(boxSize.width() / 2, boxSize.height() / 2));
    volSpinBox->raise();
    update();
}

void Knob::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::EnabledChange)
        face.invalidate();
    if (event->type() == QEvent::LanguageChange)
        updateTip();
    // A disabled widget receives no mouse release, so a drag still open is closed here.
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        endDrag();
    QFrame::changeEvent(event);
}

void Knob::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    // A zero range or a face too small to draw leaves only the frame.
    if (maximum == minimum || innerRadius <= 0)
        return;

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(centre);

    const double shownAngle = angleOf(currentValue);
    const bool full = currentValue > maximum - kFullScaleTolerance;
    const int thickDot = int(5 * Look::verticalRatio());
    const int thinDot = int(2 * Look::verticalRatio());
    for (int k = 0; k < dotCount; ++k) {
        // At 234.8 degrees, dots 0 to 21 are lit (21 × 10.8 = 226.8) and dot 22, at 237.6, is not.
        const bool lit = kDotSpacingDegrees * k < shownAngle || full;
        // Odd-numbered dots are thick and even ones thin, alternating around the scale.
        QPen pen(lit ? activeColor : inactiveColor, (k % 2) ? thickDot : thinDot, Qt::SolidLine, Qt::RoundCap);
        painter.save();
        painter.rotate(kFirstDotDegrees + kDotSpacingDegrees * k);
        painter.setPen(pen);
        // Each dot is drawn at the left end of the radius after rotating the painter, so one point
        // serves every position.
        painter.drawPoint(-innerRadius, 0);
        painter.restore();
    }

    // The face turns by the value's angle, so the picture's pointer follows the dial from its
    // lower-left start.
    painter.rotate(shownAngle);
    const QRect faceRect(-innerRadius, -innerRadius, 2 * innerRadius, 2 * innerRadius);
    const QPixmap &picture = face.at(faceRect.size(), devicePixelRatioF());
    if (!picture.isNull())
        painter.drawPixmap(faceRect, picture);
}
