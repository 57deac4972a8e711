/*
 * Keeps a value inside a range and maps it linearly onto the groove's height, with the minimum at
 * the bottom. resizeEvent lays out the groove, track and handle rectangles and the units-per-pixel
 * scale. placeHandle uses that scale to turn the value into a handle position, and drags use it to
 * turn a position back into a value. Focus changes only which handle picture paintEvent draws.
 */
#include "widgets/slider.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "widgets/look.h"

namespace {
constexpr int kVeilAlpha = 100;

// Stand-ins for the handle pictures: a rounded cap with a grip line.
void drawHandle(QPainter &painter, const QRect &rect, const QColor &body)
{
    const QRectF cap = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(QColor(20, 20, 20), 1.0));
    painter.setBrush(body);
    painter.drawRoundedRect(cap, cap.width() / 5, cap.width() / 5);
    painter.setPen(QPen(QColor(235, 235, 235), std::max(1.0, cap.height() / 12)));
    painter.drawLine(QPointF(cap.left() + 2, cap.center().y()), QPointF(cap.right() - 2, cap.center().y()));
}

// Stand-in for a missing track picture: a dark groove with a light edge.
void drawTrack(QPainter &painter, const QRect &rect)
{
    const QRectF groove = QRectF(rect).adjusted(rect.width() * 0.25, 0, -rect.width() * 0.25, 0);
    painter.setPen(QPen(QColor(90, 90, 96), 1.0));
    painter.setBrush(QColor(12, 12, 14));
    painter.drawRoundedRect(groove, groove.width() / 2, groove.width() / 2);
}
}

Slider::Slider(QWidget *parent)
    : QFrame(parent)
    , handleBlack(QStringLiteral(":/Resource/PNG/handleBlack.png"),
                  [](QPainter &p, const QRect &r) { drawHandle(p, r, QColor(60, 60, 64)); })
    , handleRed(QStringLiteral(":/Resource/PNG/handleRed.png"),
                [](QPainter &p, const QRect &r) { drawHandle(p, r, QColor(200, 30, 30)); })
    , handlePixmap(&handleBlack)
    , trackPixmap(QString(), drawTrack)
{
    setFocusPolicy(Qt::StrongFocus);
}

void Slider::setSingleStep(double step)
{
    singleStep = step;
}

void Slider::setTrackPixmap(const QPixmap &pixmap)
{
    trackPixmap.setSource(pixmap);
    update();
}

void Slider::updateUnitsPerPixel()
{
    // A groove of zero height keeps the old scale, so nothing divides by zero before the first
    // real resize.
    if (grooveRect.height() > 0)
        unitsPerPixel = (maximum - minimum) / grooveRect.height();
}

void Slider::placeHandle()
{
    if (handleRect.isEmpty())
        return;
    // An empty range leaves the handle at the bottom of the groove.
    const double rise = unitsPerPixel > 0.0 ? (currentValue - minimum) / unitsPerPixel : 0.0;
    // With range 0…100 and a groove 194 pixels high ending at 196, the value 50 rises 97 pixels,
    // so y = 100 and an 18-pixel handle's top is 91.
    const int y = int(grooveRect.bottom() - rise + 1);
    handleRect.moveTop(y - handleRect.height() / 2);
}

void Slider::setValue(double v)
{
    // NaN is refused outright, since std::clamp would pass it through and every later comparison
    // with it would be false.
    if (v == currentValue || std::isnan(v))
        return;
    currentValue = std::clamp(v, minimum, std::max(minimum, maximum));
    emit valueChanged(currentValue);
    const QRect before = handleRect;
    placeHandle();
    if (handleRect != before)
        update();
}

void Slider::setRange(double min, double max)
{
    if (min == minimum && max == maximum)
        return;
    minimum = min;
    maximum = std::max(min, max);
    // The scale follows at once, so that the handle lands where the new range
    // puts it even before the next resize.
    updateUnitsPerPixel();
    // The current value is pulled into the new range here without emitting valueChanged.
    if (currentValue < minimum)
        currentValue = minimum;
    else if (currentValue > maximum)
        currentValue = maximum;
    placeHandle();
    update();
}

void Slider::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    const int w = width();
    const int h = height();
    const int hs = Look::scaledWidth(14);
    // With hs = 14 and a height of 200, the groove is inset by hs / 4 = 3 at each end and runs
    // from y = 3 to y = 196.
    const QRect groove(QPoint(0, hs / 4), QPoint(w - 1, h - 1 - hs / 4));
    // A widget too small for a groove keeps its previous geometry rather than a groove of no
    // height.
    if (groove.height() <= 0)
        return;
    grooveRect = groove;
    updateUnitsPerPixel();

    const int g2 = Look::scaledWidth(2);
    // Places the handle horizontally after a gap of g2; with w = 30, g2 = 2 and hs = 14, x0 = 8.
    const int x0 = (w - g2 - hs) / 2 + g2 - 1;
    handleRect = QRect(x0, 0, hs, int(1.3 * hs));
    const int trackWidth = Look::scaledWidth(9);
    // The track is centred under the handle: with the handle spanning 8…21 and a track 9 wide, it
    // starts at x = 10.
    trackRect = QRect((handleRect.left() + handleRect.right()) / 2 - trackWidth / 2, grooveRect.top(),
                      trackWidth, grooveRect.height());
    placeHandle();
    update();
}

void Slider::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::StyleChange) {
        handleBlack.invalidate();
        handleRed.invalidate();
        trackPixmap.invalidate();
    }
    if (event->type() == QEvent::EnabledChange)
        update();
    QFrame::changeEvent(event);
}

void Slider::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal ratio = devicePixelRatioF();
    // Each ScaledPicture already carries the device pixel ratio, so drawing at the top-left fills
    // the logical rectangle without scaling during paint.
    const QPixmap &track = trackPixmap.at(trackRect.size(), ratio);
    if (!track.isNull())
        painter.drawPixmap(trackRect.topLeft(), track);
    const QPixmap &handle = handlePixmap->at(handleRect.size(), ratio);
    if (!handle.isNull())
        painter.drawPixmap(handleRect.topLeft(), handle);
    if (!isEnabled())
        painter.fillRect(rect(), QColor(0, 0, 0, kVeilAlpha));
}

void Slider::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (handleRect.contains(pos)) {
        pressed = true;
        // Keeping the grab point's offset from the handle centre stops the handle from jumping
        // under the cursor when the drag begins.
        pressOffset = pos - handleRect.center();
    }
    event->accept();
}

void Slider::mouseReleaseEvent(QMouseEvent *event)
{
    pressed = false;
    pressOffset = QPoint(0, 0);
    event->accept();
}

void Slider::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    if (!pressed)
        return;
    const int y = event->position().toPoint().y() - pressOffset.y();
    // Reverses placeHandle: the pixels above the groove bottom times the scale, then clamped into
    // the range.
    double v = minimum + (grooveRect.bottom() - y) * unitsPerPixel;
    v = std::clamp(v, minimum, std::max(minimum, maximum));
    if (v == currentValue)
        return;
    currentValue = v;
    const QRect before = handleRect;
    placeHandle();
    if (handleRect != before)
        update();
    emit valueChanged(v);
}

void Slider::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_PageUp:
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        // Keys go through setValue, so stepping past either end stops at the bound.
        setValue(currentValue + singleStep);
        break;
    case Qt::Key_Down:
    case Qt::Key_PageDown:
    case Qt::Key_Minus:
        setValue(currentValue - singleStep);
        break;
    default:
        break;
    }
    event->accept();
}

void Slider::focusInEvent(QFocusEvent *event)
{
    handlePixmap = &handleRed;
    update();
    QFrame::focusInEvent(event);
}

void Slider::focusOutEvent(QFocusEvent *event)
{
    handlePixmap = &handleBlack;
    update();
    QFrame::focusOutEvent(event);
}
