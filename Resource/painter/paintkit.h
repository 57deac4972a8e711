#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

// The skin's shared colours and drawing helpers. Every picture is painted
// from these, so the whole set keeps one palette and one stroke language.
namespace kit {

// Palette: graphite surfaces, white line work, one signal red.
inline const QColor kRed(228, 24, 30);
inline const QColor kRedLight(255, 84, 70);
inline const QColor kRedDark(140, 8, 12);
inline const QColor kWhite(242, 242, 242);
inline const QColor kGrey(150, 150, 150);
inline const QColor kGraphite(28, 29, 32);
inline const QColor kOrange(252, 89, 1);
inline const QColor kCyan(38, 188, 213);

// A transparent canvas to paint on (premultiplied for fast painting).
QImage canvas(int width, int height);
// Starts a painter with antialiasing and smooth scaling switched on.
void beginPainter(QPainter &painter, QImage &image);

// Textures, written straight into the pixels of `image` within `area`.
// The random streams use fixed seeds so every run gives the same bytes.
void brushedMetal(QImage &image, const QRect &area, QColor base, int strength, quint32 seed);
void carbonWeave(QImage &image, const QRect &area, QColor base, int cell, int strength, quint32 seed);

// A white line pen with round ends, the stroke of every line icon.
QPen linePen(QColor color, qreal width);
// A rounded rectangle path inset by half a pen width so the stroke stays inside.
QPainterPath insetRoundRect(const QRectF &rect, qreal inset, qreal radius);

// Button frames of the style sheets: an outlined frame for the normal state
// and a lit red one for checked, pressed or hovered states.
QImage outlineFrame(int width, int height, qreal radius, qreal stroke, QColor color);
QImage litFrame(int width, int height, qreal radius);

// Soft shadow of an opaque shape, blurred by drawing it repeatedly.
void softShadow(QPainter &painter, const QPainterPath &shape, QPointF offset, qreal spread, int alpha);

// A font from the families the skin prefers, at a pixel size.
QFont displayFont(int pixelSize, int weight, bool condensed = false);

} // namespace kit
