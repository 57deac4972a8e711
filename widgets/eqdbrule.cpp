/*
 * Draws the EQ label column into a cached pixmap, built in paintEvent whenever the cache is empty
 * or the device pixel ratio differs, and copied on each paint. Resizes, window-ratio changes and
 * font, style, palette, enable or language changes empty the cache. The scale image comes from
 * ScaledPicture, which falls back to drawFallbackScale.
 */
#include "widgets/eqdbrule.h"

#include <QEvent>
#include <QPainter>

#include "widgets/look.h"

namespace {
// Stand-in for unit.png: tick marks down the gain range.
void drawFallbackScale(QPainter &painter, const QRect &rect)
{
    painter.setPen(QPen(QColor(200, 200, 200), 1.0));
    const int ticks = 10;
    for (int i = 0; i <= ticks; ++i) {
        // Ticks run from the top edge to the bottom edge: for a height of 101 they fall ten pixels
        // apart, at 0.5, 10.5 … 100.5.
        const double y = rect.top() + 0.5 + (rect.height() - 1) * double(i) / ticks;
        // Ticks 0, 5 and 10 are half the width long; the rest are a quarter of it.
        const double length = (i % 5 == 0) ? rect.width() * 0.5 : rect.width() * 0.25;
        painter.drawLine(QPointF(rect.right() + 0.5 - length, y), QPointF(rect.right() + 0.5, y));
    }
}
}

EQdBRule::EQdBRule(QWidget *parent)
    : QFrame(parent)
    , scale(QStringLiteral(":/Resource/PNG/unit.png"), drawFallbackScale)
{
    // The rows follow the vertical ratio, which can change without a resize.
    if (Look *manager = Look::instance()) {
        connect(manager, &Look::windowRatioChanged, this, [this] {
            drawn = QPixmap();
            update();
        });
    }
}

void EQdBRule::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    drawn = QPixmap();
}

void EQdBRule::changeEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::EnabledChange:
    case QEvent::StyleChange:
    case QEvent::PaletteChange:
    case QEvent::LanguageChange:
        drawn = QPixmap();
        scale.invalidate();
        update();
        break;
    default:
        break;
    }
    QFrame::changeEvent(event);
}

void EQdBRule::render(QPainter &painter)
{
    const int w = width();
    const int h = height();
    // Uses the same row steps as EQSlider::layoutChildren, so each label sits level with its edit:
    // with 16 and 4 the rows start at 0, 19, 38 and 57, and the scale at 84.
    const int g = Look::scaledHeight(16);
    const int s = Look::scaledHeight(4);
    painter.setPen(Qt::white);
    painter.setFont(font());
    painter.drawText(QRect(0, 0, w, g), 0, tr("band"));
    const int rightCentred = Qt::AlignRight | Qt::AlignVCenter;
    painter.drawText(QRect(0, g + s - 1, w, g), rightCentred, tr("Freq"));
    painter.drawText(QRect(0, 2 * g + 2 * s - 2, w, g), rightCentred, QStringLiteral("Q"));
    painter.drawText(QRect(0, 3 * g + 3 * s - 3, w, g), rightCentred, QStringLiteral("dB"));
    const QRect scaleRect(0, 4 * g + 6 * s - 4, w, h - 4 * g - 7 * s + 3);
    const QPixmap &picture = scale.at(scaleRect.size(), painter.device()->devicePixelRatioF());
    if (!picture.isNull())
        painter.drawPixmap(scaleRect.topLeft(), picture);
}

void EQdBRule::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    if (width() <= 0 || height() <= 0)
        return;
    const qreal ratio = devicePixelRatioF();
    // A move to a screen with another ratio also triggers a redraw, so the text stays sharp.
    if (drawn.isNull() || drawn.devicePixelRatio() != ratio) {
        drawn = QPixmap(size() * ratio);
        drawn.setDevicePixelRatio(ratio);
        drawn.fill(Qt::transparent);
        QPainter cache(&drawn);
        cache.setRenderHint(QPainter::SmoothPixmapTransform);
        cache.setRenderHint(QPainter::TextAntialiasing);
        render(cache);
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, drawn);
}
