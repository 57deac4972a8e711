#include "paintkit.h"

#include <QFontDatabase>
#include <QRandomGenerator>
#include <QtMath>

namespace kit {

QImage canvas(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

void beginPainter(QPainter &painter, QImage &image)
{
    painter.begin(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::TextAntialiasing);
}

static int clampByte(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

void brushedMetal(QImage &image, const QRect &area, QColor base, int strength, quint32 seed)
{
    // Long horizontal streaks: each row carries its own grain level, broken
    // into runs of a few hundred pixels. Runs of equal pixels keep the PNG
    // small even for the window-sized background.
    QRandomGenerator rng(seed);
    const QRect r = area.intersected(image.rect());
    double rowLevel = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        rowLevel = rowLevel * 0.55 + (rng.bounded(2 * strength + 1) - strength) * 0.45;
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        int x = r.left();
        while (x <= r.right()) {
            const int run = 60 + int(rng.bounded(520));
            const int streak = int(rng.bounded(2 * strength + 1)) - strength;
            const int level = int(rowLevel) + streak / 2;
            const int end = qMin(r.right(), x + run);
            const QRgb px = qRgba(clampByte(base.red() + level), clampByte(base.green() + level),
                                  clampByte(base.blue() + level + 1), 255);
            for (; x <= end; ++x)
                line[x] = px;
        }
    }
}

void carbonWeave(QImage &image, const QRect &area, QColor base, int cell, int strength, quint32 seed)
{
    // A 2/2 twill: every tow floats over two cells, across in one place and
    // along in the next, stepping one cell per row so the floats form the
    // diagonal steps of woven carbon. Each float is lit like a flat cylinder.
    QRandomGenerator rng(seed);
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        const int cy = y / cell;
        const double fy = double(y % cell) / cell;
        for (int x = r.left(); x <= r.right(); ++x) {
            const int cx = x / cell;
            const double fx = double(x % cell) / cell;
            const int phase = (cx + cy) % 4;
            const bool across = phase < 2;
            const double t = across ? fy : fx;                               // across the tow
            const double along = across ? (phase + fx) / 2 : (phase - 2 + fy) / 2; // along its float
            double shade = 0.75 * qSin(t * M_PI) + 0.25 * qSin(along * M_PI);
            if (!across)
                shade *= 0.7;                                               // the other direction catches less light
            int level = int((shade - 0.45) * 2.0 * strength);
            if (t < 0.07 || t > 0.93 || along < 0.03 || along > 0.97)
                level -= strength / 2;                                      // gaps between tows
            level += int(rng.bounded(3)) - 1;                               // fibre grain
            line[x] = qRgba(clampByte(base.red() + level), clampByte(base.green() + level),
                            clampByte(base.blue() + level + 2), 255);
        }
    }
}

QPen linePen(QColor color, qreal width)
{
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

QPainterPath insetRoundRect(const QRectF &rect, qreal inset, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect.adjusted(inset, inset, -inset, -inset), radius, radius);
    return path;
}

QImage outlineFrame(int width, int height, qreal radius, qreal stroke, QColor color)
{
    QImage image = canvas(width, height);
    QPainter p;
    beginPainter(p, image);
    const QRectF all(0, 0, width, height);
    const QPainterPath body = insetRoundRect(all, stroke / 2 + 0.5, radius);
    // Smoked glass inside, so red or white text reads on any background.
    QLinearGradient fill(0, 0, 0, height);
    fill.setColorAt(0, QColor(255, 255, 255, 26));
    fill.setColorAt(0.5, QColor(0, 0, 0, 70));
    fill.setColorAt(1, QColor(0, 0, 0, 110));
    p.fillPath(body, fill);
    p.setPen(QPen(color, stroke));
    p.drawPath(body);
    // A faint inner highlight on the upper edge.
    p.setPen(QPen(QColor(255, 255, 255, 40), 1.2));
    p.drawPath(insetRoundRect(all, stroke + 1.5, qMax<qreal>(0, radius - stroke)));
    return image;
}

QImage litFrame(int width, int height, qreal radius)
{
    QImage image = canvas(width, height);
    QPainter p;
    beginPainter(p, image);
    const QRectF all(0, 0, width, height);
    const QPainterPath body = insetRoundRect(all, 1.0, radius);
    QLinearGradient fill(0, 0, 0, height);
    fill.setColorAt(0, kRedLight);
    fill.setColorAt(0.48, kRed);
    fill.setColorAt(1, kRedDark);
    p.fillPath(body, fill);
    // Glossy top half.
    QPainterPath gloss = insetRoundRect(QRectF(0, 0, width, height * 0.55), 3.0, qMax<qreal>(0, radius - 2));
    QLinearGradient shine(0, 0, 0, height * 0.55);
    shine.setColorAt(0, QColor(255, 255, 255, 70));
    shine.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillPath(gloss, shine);
    p.setPen(QPen(QColor(255, 140, 130, 200), 2.0));
    p.drawPath(body);
    return image;
}

void softShadow(QPainter &painter, const QPainterPath &shape, QPointF offset, qreal spread, int alpha)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    const int steps = 8;
    for (int i = steps; i >= 1; --i) {
        const qreal grow = spread * i / steps;
        QPainterPathStroker stroker;
        stroker.setWidth(grow * 2);
        stroker.setJoinStyle(Qt::RoundJoin);
        QPainterPath halo = stroker.createStroke(shape).united(shape);
        painter.setBrush(QColor(0, 0, 0, alpha / steps));
        painter.drawPath(halo.translated(offset));
    }
    painter.restore();
}

QFont displayFont(int pixelSize, int weight, bool condensed)
{
    // A geometric sans for the wordmark when present, else a plain sans.
    static const QStringList families = {QStringLiteral("URW Gothic"), QStringLiteral("Nimbus Sans"),
                                         QStringLiteral("DejaVu Sans")};
    // Fontconfig may list a family once per foundry ("URW Gothic [urw]");
    // any of them will do, a named foundry before an unknown one.
    QString family = families.last();
    const QStringList installed = QFontDatabase::families();
    bool found = false;
    for (const QString &f : families) {
        for (const QString &name : installed) {
            if (name == f || (name.startsWith(f + QStringLiteral(" [")) && !name.contains(QStringLiteral("UKWN")))) {
                family = name;
                found = true;
                break;
            }
        }
        if (found)
            break;
    }
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    if (condensed)
        font.setStretch(QFont::Condensed);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

} // namespace kit
