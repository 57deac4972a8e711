// Line icons: one stroke weight per size class, round ends, white for the
// normal state and the signal red for alarm states (muted, locked).

#include <QtMath>

#include "paintkit.h"
#include "pictures.h"

using namespace kit;

namespace {

// A crisp shadow under a white line icon, so it still reads on a light button.
void strokeWithShadow(QPainter &p, const QPainterPath &path, QColor color, qreal width, int shadowAlpha = 150)
{
    // Any alpha of 0 or below skips the shadow, so callers pass 0 for a plain stroke.
    if (shadowAlpha > 0) {
        // The shadow is 3 units wider than the line, so about 1.5 units of dark show on each side
        // under the coloured stroke.
        p.setPen(linePen(QColor(0, 0, 0, shadowAlpha), width + 3));
        p.drawPath(path);
    }
    p.setPen(linePen(color, width));
    p.drawPath(path);
}

QPainterPath speakerPath(qreal x, qreal cy, qreal scale)
{
    // A loudspeaker seen from the side: magnet block and cone.
    QPainterPath path;
    // x is the left edge and cy the vertical centre. The magnet block is 12 × 18 units, and the
    // cone flares to 48 units tall at 28 units from x, all multiplied by scale.
    path.moveTo(x, cy - 9 * scale);
    path.lineTo(x + 12 * scale, cy - 9 * scale);
    path.lineTo(x + 28 * scale, cy - 24 * scale);
    path.lineTo(x + 28 * scale, cy + 24 * scale);
    path.lineTo(x + 12 * scale, cy + 9 * scale);
    path.lineTo(x, cy + 9 * scale);
    path.closeSubpath();
    return path;
}

QImage lockIcon(int w, int h, bool closed, QColor color)
{
    QImage image = canvas(w, h);
    QPainter p;
    beginPainter(p, image);
    const qreal stroke = 5;
    // The body starts at 44% of the height and is half the height tall, 8 pixels in from each
    // side.
    const QRectF body(8, h * 0.44, w - 16, h * 0.50);
    // Shackle: closed it drops into the body on both sides; open, its right
    // leg is lifted clear and the whole loop swings up.
    const qreal sx = body.left() + 9, ex = body.right() - 9;
    // The legs stand 9 pixels inside the body's sides, and r is half the distance between them, so
    // the arc is a semicircle joining the legs' tops.
    const qreal r = (ex - sx) / 2;
    QPainterPath shackle;
    if (closed) {
        const qreal top = body.top() - 24;
        shackle.moveTo(sx, body.top());
        shackle.lineTo(sx, top + r);
        // A start of 180° with a sweep of -180° runs from the left leg clockwise over the top to
        // the right leg.
        shackle.arcTo(QRectF(sx, top, 2 * r, 2 * r), 180, -180);
        shackle.lineTo(ex, body.top());
    } else {
        const qreal top = body.top() - 32;
        shackle.moveTo(sx, body.top());
        shackle.lineTo(sx, top + r);
        shackle.arcTo(QRectF(sx, top, 2 * r, 2 * r), 180, -180);
        // The right leg stops 7 units below the arc, not at the body. With w = 60, r = 13, so it
        // ends at body.top() − 12, clear of the body.
        shackle.lineTo(ex, top + r + 7);
    }
    // The shackle is stroked before the body, so the body's fill and outline cover the legs where
    // they enter it.
    p.setPen(linePen(QColor(0, 0, 0, 140), stroke + 3));
    p.drawPath(shackle);
    p.setPen(linePen(color, stroke));
    p.drawPath(shackle);
    QPainterPath box;
    box.addRoundedRect(body, 7, 7);
    QColor fill = color;
    // The closed lock gets a denser fill, alpha 70 against 30.
    fill.setAlpha(closed ? 70 : 30);
    p.fillPath(box, fill);
    strokeWithShadow(p, box, color, stroke, 140);
    // Keyhole.
    const QPointF k(body.center().x(), body.center().y() - 3);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(k, 4.5, 4.5);
    p.setPen(linePen(color, 4));
    p.drawLine(k, k + QPointF(0, 11));
    return image;
}

// Caption glyphs are engraved into the aluminium caption bar: dark graphite
// with a light lip below. The same glyph then reads on the dialogs' light
// grey close button and on the red and grey hover faces.
const QColor kEngraved(34, 35, 39);

void engrave(QPainter &p, const QPainterPath &path, qreal width)
{
    // The light copy is drawn first, 1.4 lower and 1 wider. The dark glyph then covers all of it
    // except a thin lip along the lower edge.
    p.setPen(linePen(QColor(255, 255, 255, 150), width + 1));
    p.drawPath(path.translated(0, 1.4));
    p.setPen(linePen(kEngraved, width));
    p.drawPath(path);
}

QImage closeGlyph(int w, int h, QColor color, int shadowAlpha)
{
    QImage image = canvas(w, h);
    QPainter p;
    beginPainter(p, image);
    // Each arm of the cross reaches 0.19 of the height from the centre, so the cross's size
    // follows the height only.
    const qreal s = h * 0.19;
    const QPointF c(w / 2.0, h / 2.0);
    QPainterPath x;
    x.moveTo(c + QPointF(-s, -s));
    x.lineTo(c + QPointF(s, s));
    x.moveTo(c + QPointF(s, -s));
    x.lineTo(c + QPointF(-s, s));
    // A negative shadowAlpha selects the engraved style, and color is not used. Otherwise color is
    // stroked with a shadow of that alpha, and 0 gives no shadow.
    if (shadowAlpha < 0)
        engrave(p, x, 4.6);
    else
        strokeWithShadow(p, x, color, 4.6, shadowAlpha);
    return image;
}

QImage trashIcon(int w, int h, QColor color, QColor ring)
{
    // The scene box's delete button: its style sheet gives it a border image,
    // which replaces the drawn border, so the ring that matches the "Write"
    // and "Read" buttons beside it is part of the picture.
    QImage image = canvas(w, h);
    QPainter p;
    beginPainter(p, image);
    // The ring's width is 9% of the picture width.
    const qreal ringWidth = w * 0.09;
    p.setPen(QPen(ring, ringWidth));
    p.setBrush(QColor(0, 0, 0, 90));
    // The ellipse is inset by half the pen width plus half a pixel, so the whole ring stays inside
    // the picture.
    p.drawEllipse(QRectF(0, 0, w, h).adjusted(ringWidth / 2 + 0.5, ringWidth / 2 + 0.5, -ringWidth / 2 - 0.5,
                                                -ringWidth / 2 - 0.5));
    // The can, drawn on a 35-unit grid around the centre, a little enlarged.
    p.translate(w / 2.0, h / 2.0);
    p.scale(1.15, 1.15);
    // These three steps scale the can by 1.15 about the picture's centre and shift it 0.6 units
    // down before the scale, about 0.7 pixels in the picture.
    p.translate(-w / 2.0, -h / 2.0 + 0.6);
    // u is one unit of the 35-unit grid. Each moveTo starts a new open stroke, so the lid, handle,
    // can and ribs are not joined.
    const qreal u = w / 35.0;
    QPainterPath path;
    path.moveTo(10 * u, 12 * u);
    path.lineTo(25 * u, 12 * u);                 // lid
    path.moveTo(15 * u, 12 * u);
    path.lineTo(15.5 * u, 9.5 * u);
    path.lineTo(19.5 * u, 9.5 * u);
    path.lineTo(20 * u, 12 * u);                 // handle
    path.moveTo(11.8 * u, 14.5 * u);
    path.lineTo(12.8 * u, 26 * u);
    path.lineTo(22.2 * u, 26 * u);
    path.lineTo(23.2 * u, 14.5 * u);             // can
    path.moveTo(15.8 * u, 16.5 * u);
    path.lineTo(16 * u, 23 * u);
    path.moveTo(19.2 * u, 16.5 * u);
    path.lineTo(19 * u, 23 * u);                 // ribs
    // The pen width is in grid units too, so it grows with the picture and with the 1.15 scale.
    p.setPen(linePen(color, 2.0 * u));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    return image;
}

} // namespace

QImage paintFileIcon(int w, int h)
{
    QImage image = canvas(w, h);
    QPainter p;
    beginPainter(p, image);
    // The folded corner takes 11 pixels off the page's top right. The other three corners are
    // rounded with a 4-pixel quadratic curve.
    const qreal fold = 11;
    const QRectF page(4, 3, w - 8, h - 6);
    QPainterPath outline;
    outline.moveTo(page.left() + 4, page.top());
    outline.lineTo(page.right() - fold, page.top());
    outline.lineTo(page.right(), page.top() + fold);
    outline.lineTo(page.right(), page.bottom() - 4);
    outline.quadTo(page.right(), page.bottom(), page.right() - 4, page.bottom());
    outline.lineTo(page.left() + 4, page.bottom());
    outline.quadTo(page.left(), page.bottom(), page.left(), page.bottom() - 4);
    outline.lineTo(page.left(), page.top() + 4);
    outline.quadTo(page.left(), page.top(), page.left() + 4, page.top());
    // The corner path draws the fold's two inner edges, which meet at (right − 11, top + 11).
    QPainterPath corner;
    corner.moveTo(page.right() - fold, page.top());
    corner.lineTo(page.right() - fold, page.top() + fold);
    corner.lineTo(page.right(), page.top() + fold);
    QPainterPath lines;
    for (int i = 0; i < 3; ++i) {
        // The three text lines start 20 pixels below the page's top and are 7 apart. The last one
        // stops 13 pixels short of the right edge instead of 7.
        const qreal y = page.top() + 20 + i * 7;
        lines.moveTo(page.left() + 7, y);
        lines.lineTo(page.right() - (i == 2 ? 13 : 7), y);
    }
    // A shadow alpha of 0 strokes these in plain white.
    strokeWithShadow(p, outline, kWhite, 3.0, 0);
    strokeWithShadow(p, corner, kWhite, 3.0, 0);
    p.setPen(linePen(kRed, 2.6));
    p.drawPath(lines);
    return image;
}

QImage paintSettingIcon(int w, int h)
{
    QImage image = canvas(w, h);
    QPainter p;
    beginPainter(p, image);
    const QPointF c(w / 2.0, h / 2.0);
    const int teeth = 8;
    const qreal outer = w * 0.44, inner = w * 0.33;
    QPainterPath gear;
    for (int i = 0; i < teeth; ++i) {
        const qreal a0 = 2 * M_PI * i / teeth;
        // half is π/8, half of the 45° given to each tooth.
        const qreal half = M_PI / teeth;
        // Each tooth: a flat top a bit narrower than its root.
        const qreal pts[4][2] = {{a0 - half * 0.62, inner}, {a0 - half * 0.38, outer},
                                 {a0 + half * 0.38, outer}, {a0 + half * 0.62, inner}};
        for (int k = 0; k < 4; ++k) {
            const QPointF pt = c + QPointF(qCos(pts[k][0]), qSin(pts[k][0])) * pts[k][1];
            if (i == 0 && k == 0)
                gear.moveTo(pt);
            else
                gear.lineTo(pt);
        }
        // This line crosses the gap to the next tooth's first root point. For the last tooth that
        // point is the very first one, so closeSubpath adds no extra edge.
        const qreal nextRoot = a0 + 2 * half - half * 0.62;
        gear.lineTo(c + QPointF(qCos(nextRoot), qSin(nextRoot)) * inner);
    }
    gear.closeSubpath();
    strokeWithShadow(p, gear, kWhite, 3.0, 0);
    p.setPen(linePen(kRed, 3.0));
    // The red hole's radius is 12% of the width.
    p.drawEllipse(c, w * 0.12, w * 0.12);
    return image;
}

QImage paintSaveIcon(int w, int h)
{
    // Memory: a floppy with its shutter and label.
    QImage image = canvas(w, h);
    QPainter p;
    beginPainter(p, image);
    // The disk is inset 5 pixels at the sides and 4 at the top and bottom. Its top right corner is
    // cut by 8 pixels, and the other corners are rounded with 4-pixel curves.
    const QRectF disk(5, 4, w - 10, h - 8);
    QPainterPath body;
    body.moveTo(disk.left() + 4, disk.top());
    body.lineTo(disk.right() - 8, disk.top());
    body.lineTo(disk.right(), disk.top() + 8);
    body.lineTo(disk.right(), disk.bottom() - 4);
    body.quadTo(disk.right(), disk.bottom(), disk.right() - 4, disk.bottom());
    body.lineTo(disk.left() + 4, disk.bottom());
    body.quadTo(disk.left(), disk.bottom(), disk.left(), disk.bottom() - 4);
    body.lineTo(disk.left(), disk.top() + 4);
    body.quadTo(disk.left(), disk.top(), disk.left() + 4, disk.top());
    QPainterPath shutter;
    // The shutter hangs from the disk's top edge and is 11 pixels tall, 9 pixels in from the left
    // and 13 from the right.
    shutter.addRect(QRectF(disk.left() + 9, disk.top(), disk.width() - 22, 11));
    QPainterPath label;
    // The label runs from 21 pixels below the top down to the disk's bottom edge, 7 pixels in from
    // each side.
    label.addRoundedRect(QRectF(disk.left() + 7, disk.top() + 21, disk.width() - 14, disk.height() - 21), 2, 2);
    strokeWithShadow(p, body, kWhite, 3.0, 0);
    strokeWithShadow(p, shutter, kWhite, 2.6, 0);
    p.setPen(linePen(kRed, 2.6));
    p.drawPath(label);
    return image;
}

QImage paintWindowMin(int w, int h)
{
    QImage image = canvas(w, h);
    QPainter p;
    beginPainter(p, image);
    QPainterPath line;
    // The dash is 24 pixels long and sits 6 pixels below the centre, in line with the bottom edge
    // of the other caption glyphs.
    line.moveTo(w / 2.0 - 12, h / 2.0 + 6);
    line.lineTo(w / 2.0 + 12, h / 2.0 + 6);
    engrave(p, line, 4.6);
    return image;
}

QImage paintWindowMax(int w, int h)
{
    QImage image = canvas(w, h);
    QPainter p;
    beginPainter(p, image);
    QPainterPath box;
    // The box is 24 × 20 and centred, with the same width as the minimise dash.
    box.addRoundedRect(QRectF(w / 2.0 - 12, h / 2.0 - 10, 24, 20), 2.5, 2.5);
    engrave(p, box, 4.0);
    return image;
}

QImage paintWindowClose(int w, int h)
{
    // -1 selects the engraved style, so the colour passed here is not used.
    return closeGlyph(w, h, kEngraved, -1);
}

QImage paintWindowCloseWhite(int w, int h)
{
    // 0 gives a plain white cross without any shadow.
    return closeGlyph(w, h, QColor(255, 255, 255), 0);
}

QImage paintSoundOn(int w, int h)
{
    QImage image = canvas(w, h);
    QPainter p;
    beginPainter(p, image);
    const qreal cy = h / 2.0;
    // At a height of 75, one design unit is one pixel.
    const qreal s = h / 75.0;
    QPainterPath speaker = speakerPath(8, cy, s);
    QColor fill = kWhite;
    fill.setAlpha(40);
    p.fillPath(speaker, fill);
    strokeWithShadow(p, speaker, kWhite, 5, 120);
    QPainterPath waves;
    // The waves are centred 2 units in front of the cone's mouth, which is at 28 units.
    const QPointF c(8 + 30 * s, cy);
    for (int i = 1; i <= 3; ++i) {
        // The radii are 20, 31 and 42 units. Each arc starts at 42° and sweeps 84° clockwise, so
        // it is symmetric about the horizontal.
        const qreal r = (9 + 11 * i) * s;
        QRectF arc(c.x() - r, c.y() - r, 2 * r, 2 * r);
        // arcMoveTo starts a new subpath at each arc's start, so no line joins the three waves.
        waves.arcMoveTo(arc, 42);
        waves.arcTo(arc, 42, -84);
    }
    // Keep the outer wave inside the picture.
    waves.translate(-2, 0);
    strokeWithShadow(p, waves, kWhite, 5, 120);
    return image;
}

QImage paintSoundOff(int w, int h)
{
    QImage image = canvas(w, h);
    QPainter p;
    beginPainter(p, image);
    const qreal cy = h / 2.0;
    // The scale differs slightly from the one for sound on (76 against 75), so the speaker comes
    // out a little smaller.
    const qreal s = h / 76.0;
    QPainterPath speaker = speakerPath(8, cy, s);
    QColor fill = kRed;
    fill.setAlpha(60);
    p.fillPath(speaker, fill);
    strokeWithShadow(p, speaker, kRedLight, 5, 120);
    // The cross is 22 × 22 and centred 20 pixels in from the right edge.
    const QPointF c(w - 20, cy);
    QPainterPath cross;
    cross.moveTo(c + QPointF(-11, -11));
    cross.lineTo(c + QPointF(11, 11));
    cross.moveTo(c + QPointF(11, -11));
    cross.lineTo(c + QPointF(-11, 11));
    strokeWithShadow(p, cross, kRedLight, 5.5, 120);
    return image;
}

QImage paintLockOpen(int w, int h)
{
    return lockIcon(w, h, false, kWhite);
}

QImage paintLockClosed(int w, int h)
{
    return lockIcon(w, h, true, kRedLight);
}

QImage paintTriangle(int w, int h)
{
    QImage image = canvas(w, h);
    QPainter p;
    beginPainter(p, image);
    QPainterPath tri;
    // The triangle points down. Its base is at 36% of the height and its apex at 70%, and it is
    // both filled and stroked in white.
    tri.moveTo(w * 0.22, h * 0.36);
    tri.lineTo(w * 0.78, h * 0.36);
    tri.lineTo(w * 0.5, h * 0.70);
    tri.closeSubpath();
    QPen pen = linePen(kWhite, 2.4);
    p.setPen(pen);
    p.setBrush(kWhite);
    p.drawPath(tri);
    return image;
}

QImage paintDelete(int w, int h)
{
    // The enabled delete button has a white can inside an orange ring.
    return trashIcon(w, h, kWhite, kOrange);
}

QImage paintDeleteDisabled(int w, int h)
{
    // The disabled delete button has a grey can inside a black ring.
    return trashIcon(w, h, QColor(110, 110, 110), QColor(0, 0, 0));
}
