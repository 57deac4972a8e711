// Pictures the value controls draw and the frames of the style sheets.

#include <QRandomGenerator>
#include <QtMath>

#include "paintkit.h"
#include "pictures.h"

using namespace kit;

QImage paintKnob(int w, int h)
{
    // The knob turns with its value, 0 degrees at the minimum, where the
    // dial points to the lower left; the indicator is painted there. The
    // scale dots are drawn around the picture's edge, so the cap leaves a
    // margin for them.
    QImage image = canvas(w, h);
    QPainter p;
    beginPainter(p, image);
    const QPointF c(w / 2.0, h / 2.0);
    const qreal R = qMin(w, h) * 0.40;

    QPainterPath outline;
    outline.addEllipse(c, R, R);
    softShadow(p, outline, QPointF(0, R * 0.05), R * 0.12, 150);

    // Knurled skirt.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(16, 16, 18));
    p.drawEllipse(c, R, R);
    const int ridges = 96;
    for (int i = 0; i < ridges; ++i) {
        const qreal a = 2 * M_PI * i / ridges;
        const QPointF dir(qCos(a), qSin(a));
        // Lit from above: ridges on the upper half catch more light.
        const int light = 40 + int(40 * qMax<qreal>(0, -dir.y()));
        p.setPen(QPen(QColor(255, 255, 255, light), 1.3));
        p.drawLine(c + dir * (R - 8.5), c + dir * (R - 1));
    }
    // Chamfer between skirt and cap.
    const qreal chamfer = R - 9;
    QLinearGradient bevel(c.x(), c.y() - chamfer, c.x(), c.y() + chamfer);
    bevel.setColorAt(0, QColor(150, 152, 158));
    bevel.setColorAt(0.5, QColor(52, 53, 57));
    bevel.setColorAt(1, QColor(10, 10, 12));
    p.setPen(Qt::NoPen);
    p.setBrush(bevel);
    p.drawEllipse(c, chamfer, chamfer);

    // Spun aluminium cap: a conical sheen plus fine concentric lathe rings.
    const qreal face = R - 13;
    QConicalGradient spun(c, 90);
    const QColor dark(44, 45, 49), mid(86, 88, 94), bright(150, 152, 160);
    spun.setColorAt(0.00, bright);
    spun.setColorAt(0.12, mid);
    spun.setColorAt(0.25, dark);
    spun.setColorAt(0.38, mid);
    spun.setColorAt(0.50, bright);
    spun.setColorAt(0.62, mid);
    spun.setColorAt(0.75, dark);
    spun.setColorAt(0.88, mid);
    spun.setColorAt(1.00, bright);
    p.setBrush(spun);
    p.drawEllipse(c, face, face);
    QRandomGenerator rng(0x6b6e6f62);
    p.setBrush(Qt::NoBrush);
    for (qreal r = 2; r < face; r += 1.6) {
        const int a = int(rng.bounded(22));
        p.setPen(QPen(rng.bounded(2) ? QColor(255, 255, 255, a) : QColor(0, 0, 0, a), 0.8));
        p.drawEllipse(c, r, r);
    }
    // Dome light and a dark rim on the cap.
    QRadialGradient dome(c - QPointF(face * 0.35, face * 0.45), face * 1.3);
    dome.setColorAt(0, QColor(255, 255, 255, 40));
    dome.setColorAt(0.6, QColor(255, 255, 255, 0));
    dome.setColorAt(1, QColor(0, 0, 0, 90));
    p.setPen(Qt::NoPen);
    p.setBrush(dome);
    p.drawEllipse(c, face, face);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 0, 0, 150), 1.5));
    p.drawEllipse(c, face, face);

    // Indicator: a white line toward the lower left, with a faint glow.
    const QPointF dir(-M_SQRT1_2, M_SQRT1_2);
    const QPointF from = c + dir * (face * 0.58);
    const QPointF to = c + dir * (R - 3);
    p.setPen(linePen(QColor(255, 255, 255, 60), 11));
    p.drawLine(from, to);
    p.setPen(linePen(QColor(0, 0, 0, 160), 8));
    p.drawLine(from + QPointF(0.8, 1.2), to + QPointF(0.8, 1.2));
    p.setPen(linePen(kWhite, 5.5));
    p.drawLine(from, to);
    return image;
}

QImage paintLineEdit(int w, int h)
{
    QImage image = canvas(w, h);
    QPainter p;
    beginPainter(p, image);
    const QRectF all(0, 0, w, h);
    const QPainterPath body = insetRoundRect(all, 1.0, 8);
    QLinearGradient well(0, 0, 0, h);
    well.setColorAt(0, QColor(0, 0, 0, 230));
    well.setColorAt(0.35, QColor(6, 6, 8, 200));
    well.setColorAt(1, QColor(18, 18, 20, 190));
    p.fillPath(body, well);
    p.setPen(QPen(QColor(255, 255, 255, 80), 1.6));
    p.drawPath(body);
    // Light catching the lower lip of the recess.
    p.setPen(QPen(QColor(255, 255, 255, 38), 1.2));
    p.drawLine(QPointF(10, h - 3.5), QPointF(w - 10, h - 3.5));
    return image;
}

QImage paintTrack(int w, int h)
{
    // Slot of the EQ gain fader, with 6 dB ticks from +12 at the top to
    // -18 at the bottom (the picture spans exactly the fader's range).
    QImage image = canvas(w, h);
    QPainter p;
    beginPainter(p, image);
    const qreal slotW = w * 0.44;
    const QRectF slot((w - slotW) / 2, 1, slotW, h - 2);
    QPainterPath path;
    path.addRoundedRect(slot, slotW / 2, slotW / 2);
    QLinearGradient across(slot.left(), 0, slot.right(), 0);
    across.setColorAt(0, QColor(0, 0, 0));
    across.setColorAt(0.6, QColor(14, 14, 16));
    across.setColorAt(1, QColor(40, 40, 44));
    p.fillPath(path, across);
    p.setPen(QPen(QColor(255, 255, 255, 50), 1.0));
    p.drawPath(path);
    for (int i = 0; i <= 5; ++i) {
        const qreal y = 2 + (h - 4) * i / 5.0;
        const bool zero = i == 2;
        p.setPen(linePen(QColor(255, 255, 255, zero ? 210 : 110), zero ? 2.2 : 1.6));
        p.drawLine(QPointF(0.5, y), QPointF(slot.left() - 2, y));
        p.drawLine(QPointF(slot.right() + 2, y), QPointF(w - 0.5, y));
    }
    return image;
}

static QImage faderCap(int w, int h, QColor line, QColor rim)
{
    QImage image = canvas(w, h);
    QPainter p;
    beginPainter(p, image);
    const QRectF all(0, 0, w, h);
    const QPainterPath body = insetRoundRect(all, 2.5, 7);
    softShadow(p, insetRoundRect(all, 5, 7), QPointF(0, 1.5), 2.5, 120);
    QLinearGradient metal(0, 0, 0, h);
    metal.setColorAt(0, QColor(92, 93, 98));
    metal.setColorAt(0.12, QColor(48, 49, 53));
    metal.setColorAt(0.5, QColor(24, 24, 27));
    metal.setColorAt(0.88, QColor(12, 12, 14));
    metal.setColorAt(1, QColor(40, 40, 44));
    p.fillPath(body, metal);
    // Grip grooves above and below the centre line.
    for (int i = 1; i <= 3; ++i) {
        for (int s : {-1, 1}) {
            const qreal y = h / 2.0 + s * (h * 0.12 * i);
            p.setPen(QPen(QColor(0, 0, 0, 170), 1.6));
            p.drawLine(QPointF(w * 0.2, y), QPointF(w * 0.8, y));
            p.setPen(QPen(QColor(255, 255, 255, 36), 1.0));
            p.drawLine(QPointF(w * 0.2, y + 1.4), QPointF(w * 0.8, y + 1.4));
        }
    }
    p.setPen(QPen(rim, 2.0));
    p.drawPath(body);
    // The centre line marks the value.
    p.setPen(linePen(line, h * 0.1));
    p.drawLine(QPointF(w * 0.12, h / 2.0), QPointF(w * 0.88, h / 2.0));
    return image;
}

QImage paintHandleBlack(int w, int h)
{
    return faderCap(w, h, kWhite, QColor(0, 0, 0, 220));
}

QImage paintHandleRed(int w, int h)
{
    // The focused fader: red line and a red rim.
    return faderCap(w, h, kRedLight, kRed);
}

QImage paintUnitScale(int w, int h)
{
    // dB labels for the fader column; +12 at the top edge, -18 at the bottom,
    // in step with the ticks of the fader track.
    QImage image = canvas(w, h);
    QPainter p;
    beginPainter(p, image);
    const qreal top = 10, bottom = h - 10;
    QFont font = displayFont(21, QFont::DemiBold, true);
    font.setFamily(QStringLiteral("DejaVu Sans"));
    p.setFont(font);
    const int labels[] = {12, 6, 0, -6, -12, -18};
    for (int i = 0; i <= 10; ++i) {
        const qreal y = top + (bottom - top) * i / 10.0;
        const bool major = i % 2 == 0;
        p.setPen(linePen(QColor(255, 255, 255, major ? 200 : 90), major ? 2.4 : 1.6));
        p.drawLine(QPointF(w - (major ? 16 : 10), y), QPointF(w - 2, y));
        if (major) {
            const int dB = labels[i / 2];
            const QString text = dB > 0 ? QStringLiteral("+%1").arg(dB) : QString::number(dB);
            p.setPen(dB == 0 ? kWhite : QColor(205, 205, 205));
            p.drawText(QRectF(0, y - 14, w - 20, 28), Qt::AlignRight | Qt::AlignVCenter, text);
        }
    }
    return image;
}

QImage paintEllipseWhite(int w, int h)
{
    return outlineFrame(w, h, (h - 4) / 2.0, 3.4, kWhite);
}

QImage paintEllipseRed(int w, int h)
{
    return litFrame(w, h, (h - 2) / 2.0);
}

QImage paintWhiteFrame(int w, int h)
{
    return outlineFrame(w, h, 10, 3.2, QColor(245, 245, 245, 235));
}

QImage paintRedFrame(int w, int h)
{
    return litFrame(w, h, 10);
}

QImage paintThinWhiteFrame(int w, int h)
{
    return outlineFrame(w, h, 8, 2.6, QColor(245, 245, 245, 210));
}
