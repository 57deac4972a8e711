// The brand emblem, the wordmark, the start picture, the car of the speaker
// locator and its speaker symbols.

#include <QtMath>

#include "paintkit.h"
#include "pictures.h"

using namespace kit;

namespace {

// The emblem: a dial with a red 270-degree arc and a white pointer, the
// product's knob reduced to a sign.
void drawEmblem(QPainter &p, QPointF c, qreal r)
{
    // Saves and restores the painter state, so the pen, brush and clip the emblem sets never leak
    // into the caller's later drawing.
    p.save();
    QPainterPath disc;
    disc.addEllipse(c, r, r);
    // The focus of the radial gradient sits up and to the left of the centre, and its radius is
    // 1.4r, so the disc gets darker towards its lower right.
    QRadialGradient face(c - QPointF(r * 0.3, r * 0.4), r * 1.4);
    face.setColorAt(0, QColor(62, 64, 70));
    face.setColorAt(1, QColor(10, 10, 12));
    p.fillPath(disc, face);
    // The arc pen is centred on 0.74r and is 0.24r wide, so the red band covers radii 0.62r to
    // 0.86r and stays clear of both the pointer and the disc edge.
    const qreal ring = r * 0.74;
    const qreal width = r * 0.24;
    // Qt counts conical angles counterclockwise from three o'clock, so the gradient's seam lies at
    // 225°, where the arc starts. Stops 0 and 1 have the same colour, so the seam does not show.
    QConicalGradient glow(c, 225);
    glow.setColorAt(0, kRedLight);
    glow.setColorAt(0.75, kRed);
    glow.setColorAt(1, kRedLight);
    QPen arcPen(QBrush(glow), width);
    // Flat caps end the band square at the arc's exact start and end angles; round caps would
    // stretch it past 270°.
    arcPen.setCapStyle(Qt::FlatCap);
    p.setPen(arcPen);
    p.setBrush(Qt::NoBrush);
    const QRectF box(c.x() - ring, c.y() - ring, 2 * ring, 2 * ring);
    // drawArc takes sixteenths of a degree, and a negative span runs clockwise. The arc starts at
    // the lower left (225°), passes over the top and ends at the lower right (-45°), leaving the
    // bottom quarter open.
    p.drawArc(box, 225 * 16, -270 * 16);
    // The pointer at about two thirds of the travel.
    const qreal a = qDegreesToRadians(-15.0);
    // The sine is negated because screen y grows downward, so a = -15° points right and a little
    // below the horizontal.
    const QPointF dir(qCos(a), -qSin(a));
    p.setPen(linePen(kWhite, r * 0.15));
    // The stroke runs from 0.18r to 0.58r. The hub dot of radius 0.12r is drawn next and covers
    // the pointer's inner end.
    p.drawLine(c + dir * (r * 0.18), c + dir * (r * 0.58));
    p.setPen(Qt::NoPen);
    p.setBrush(kWhite);
    p.drawEllipse(c, r * 0.12, r * 0.12);
    p.setBrush(Qt::NoBrush);
    // The pen is kept at 1 pixel or more, so small emblems still get a visible rim. It is drawn
    // 0.01r inside the disc edge, so the highlight stays within the disc.
    p.setPen(QPen(QColor(255, 255, 255, 70), qMax<qreal>(1.0, r * 0.02)));
    p.drawEllipse(c, r - r * 0.01, r - r * 0.01);
    p.restore();
}

// Text as a path, scaled to fill a box while keeping its proportions.
QPainterPath fittedText(const QString &text, const QFont &font, const QRectF &box, Qt::Alignment align)
{
    QPainterPath path;
    // addText puts the baseline at y = 0, so the bounding box has a negative top. The last
    // translate below removes that offset before the path is scaled.
    path.addText(0, 0, font, text);
    const QRectF b = path.boundingRect();
    // The smaller of the two ratios is used, so the text fits both sides of the box. For example,
    // an 800 × 200 path in a 400 × 50 box gives s = min(0.5, 0.25) = 0.25, and the text fills the
    // height but only half the width.
    const qreal s = qMin(box.width() / b.width(), box.height() / b.height());
    QTransform t;
    qreal x = box.left();
    if (align & Qt::AlignHCenter)
        x = box.center().x() - b.width() * s / 2;
    else if (align & Qt::AlignRight)
        x = box.right() - b.width() * s;
    // QTransform applies these steps to a point in the reverse order of the calls: it moves the
    // box's top left corner to the origin, scales by s, then places the result. The text is always
    // centred vertically. Horizontally it goes left, centre or right by align, and left is used
    // when neither flag is set.
    t.translate(x, box.center().y() - b.height() * s / 2);
    t.scale(s, s);
    t.translate(-b.left(), -b.top());
    return t.map(path);
}

QFont spacedFont(int pixelSize, int weight, qreal spacing)
{
    // Absolute spacing adds that many pixels after each character, before fittedText scales the
    // whole path.
    QFont font = displayFont(pixelSize, weight);
    font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return font;
}

} // namespace

QImage paintApplicationIcon(int w, int h)
{
    QImage image = canvas(w, h);
    QPainter p;
    beginPainter(p, image);
    // The tile is inset by 4% of the picture on each side, so the soft shadow has room. Its corner
    // radius is 20% of the width.
    const QRectF tile(w * 0.04, h * 0.04, w * 0.92, h * 0.92);
    QPainterPath shape;
    shape.addRoundedRect(tile, w * 0.2, w * 0.2);
    softShadow(p, shape, QPointF(0, h * 0.01), w * 0.02, 120);
    QLinearGradient body(0, tile.top(), 0, tile.bottom());
    body.setColorAt(0, QColor(58, 60, 66));
    body.setColorAt(0.5, QColor(26, 27, 30));
    body.setColorAt(1, QColor(12, 12, 14));
    p.fillPath(shape, body);
    p.setPen(QPen(QColor(255, 255, 255, 60), w * 0.008));
    p.drawPath(shape);
    // The emblem radius is 0.38 of the tile width, so the dial spans 76% of the tile.
    drawEmblem(p, tile.center(), tile.width() * 0.38);
    return image;
}

QImage paintLogo(int w, int h)
{
    QImage image = canvas(w, h);
    QPainter p;
    beginPainter(p, image);
    // The emblem's radius is 46% of the height, and it is centred 2 pixels in from the left edge,
    // so the disc ends at x = 2r + 2.
    const qreal r = h * 0.46;
    drawEmblem(p, QPointF(r + 2, h / 2.0), r);
    // This leaves a 20-pixel gap after the disc. The wordmark box spans from 8% to 64% of the
    // height.
    const qreal left = 2 * r + 22;
    const QPainterPath word = fittedText(QStringLiteral("CORVINTA"), spacedFont(80, QFont::DemiBold, 10),
                                         QRectF(left, h * 0.08, w - left - 4, h * 0.56), Qt::AlignLeft);
    p.fillPath(word, kWhite);
    const QRectF wordBox = word.boundingRect();
    // The subtitle box takes the left edge and width of the wordmark as actually drawn. It is
    // fitted by the smaller ratio, so it may come out narrower than the wordmark, but it always
    // starts flush under it.
    const QPainterPath sub = fittedText(QStringLiteral("AUDIO  ·  DSP LINK"), spacedFont(40, QFont::Medium, 12),
                                        QRectF(wordBox.left(), h * 0.74, wordBox.width(), h * 0.2),
                                        Qt::AlignLeft);
    p.fillPath(sub, kRedLight);
    return image;
}

QImage paintLogin(int w, int h)
{
    QImage image = canvas(w, h);
    brushedMetal(image, image.rect(), QColor(24, 24, 27), 4, 0x5eed0010);
    QPainter p;
    beginPainter(p, image);
    // Spot light from above and dark corners.
    QRadialGradient spot(QPointF(w / 2.0, h * 0.28), w * 0.62);
    spot.setColorAt(0, QColor(255, 255, 255, 34));
    spot.setColorAt(0.55, QColor(0, 0, 0, 30));
    spot.setColorAt(1, QColor(0, 0, 0, 170));
    p.fillRect(image.rect(), spot);

    // An analyser grid and a glowing response curve across the lower half.
    const QRectF plot(40, 300, w - 80, 140);
    for (int decade = 0; decade < 3; ++decade) {
        for (int k = 1; k <= 9; ++k) {
            // Each decade takes a third of the width, and each line sits at log10(k) within its
            // decade. For example, decade 1 and k = 2 give (1 + 0.301) / 3 ≈ 0.434 of the width.
            // The k = 1 lines mark the decade boundaries and are drawn brighter.
            const qreal x = plot.left() + plot.width() * (decade + std::log10(qreal(k))) / 3.0;
            p.setPen(QPen(QColor(255, 255, 255, k == 1 ? 26 : 10), 1));
            p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        }
    }
    for (int i = 0; i <= 4; ++i) {
        const qreal y = plot.top() + plot.height() * i / 4.0;
        // The middle line (i = 2) is brighter because it is the curve's zero level,
        // plot.center().y().
        p.setPen(QPen(QColor(255, 255, 255, i == 2 ? 24 : 10), 1));
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }
    // t runs from 0 to 1 across the plot. The terms are: a bell-shaped lift peaking at 0.9 near t
    // = 0.05, a Gaussian dip of -0.45 at t = 0.62, a logistic step up to 0.35 around t = 0.86, and
    // a steep cut of -1.2 that dies away within a few hundredths of t.
    auto response = [&](qreal t) {
        // Bass lift, a presence dip and an air shelf, as a tuned car would show.
        const qreal bass = 0.9 / (1 + std::pow((t - 0.05) / 0.16, 2));
        const qreal dip = -0.45 * std::exp(-std::pow((t - 0.62) / 0.07, 2));
        const qreal air = 0.35 / (1 + std::exp(-(t - 0.86) / 0.03));
        const qreal rolloff = -1.2 * std::exp(-t / 0.02);
        return bass + dip + air + rolloff;
    };
    QPainterPath curve;
    const int steps = 400;
    for (int i = 0; i <= steps; ++i) {
        const qreal t = qreal(i) / steps;
        // One unit of response moves the curve 0.42 of the plot height, 58.8 pixels for 140. At t
        // = 0, response ≈ 0.82 - 1.2 = -0.38, so the curve starts about 22 pixels below the zero
        // line.
        const QPointF pt(plot.left() + plot.width() * t, plot.center().y() - response(t) * plot.height() * 0.42);
        if (i == 0)
            curve.moveTo(pt);
        else
            curve.lineTo(pt);
    }
    // The copy of the curve is closed along the plot's bottom edge, so the red fill under it fades
    // from the top of the plot to nothing at the bottom.
    QPainterPath area = curve;
    area.lineTo(plot.bottomRight());
    area.lineTo(plot.bottomLeft());
    area.closeSubpath();
    QLinearGradient under(0, plot.top(), 0, plot.bottom());
    under.setColorAt(0, QColor(228, 24, 30, 70));
    under.setColorAt(1, QColor(228, 24, 30, 0));
    p.fillPath(area, under);
    for (qreal width : {14.0, 8.0, 4.0}) {
        // The alpha is 180 divided by the width, which gives 12, 22 and 45 for widths 14, 8 and 4.
        // Wider passes are fainter, so the layers build a halo around the line.
        p.setPen(linePen(QColor(255, 40, 40, int(90 / width * 2)), width));
        p.drawPath(curve);
    }
    // The narrow bright stroke is drawn last, on top of the glow.
    p.setPen(linePen(QColor(255, 120, 110), 2.2));
    p.drawPath(curve);

    // The brand, centred in the upper half.
    const qreal er = 56;
    const QPainterPath word = fittedText(QStringLiteral("CORVINTA"), spacedFont(90, QFont::DemiBold, 14),
                                         QRectF(0, 0, 420, 74), Qt::AlignLeft);
    // The wordmark is fitted at the origin first, so its real width is known. The group width
    // (emblem diameter, a 30-pixel gap, then the word) then sets x0, which centres the whole group
    // on the picture.
    const qreal total = 2 * er + 30 + word.boundingRect().width();
    const qreal x0 = (w - total) / 2;
    drawEmblem(p, QPointF(x0 + er, 150), er);
    // The shift puts the word's left edge 30 pixels after the emblem's disc and moves it down into
    // the emblem's band around y = 150.
    const QPainterPath placed = word.translated(x0 + 2 * er + 30 - word.boundingRect().left(), 150 - 46);
    p.fillPath(placed, kWhite);
    // The subtitle box uses the placed wordmark's left edge and width, so the two lines start at
    // the same x.
    const QPainterPath sub = fittedText(QStringLiteral("DSP  LINK"), spacedFont(40, QFont::Medium, 18),
                                        QRectF(placed.boundingRect().left(), 182, placed.boundingRect().width(), 24),
                                        Qt::AlignLeft);
    p.fillPath(sub, QColor(200, 200, 204));
    p.setPen(QPen(kRed, 3));
    // The red rule spans exactly the width of the centred group.
    p.drawLine(QPointF(x0, 232), QPointF(x0 + total, 232));

    // The enter button, exactly over the start panel's enter area.
    const QPointF c(422, 499);
    const qreal r = 28;
    // The halo reaches 2.2 times the button radius, about 62 pixels, and fades to transparent at
    // its edge.
    QRadialGradient halo(c, r * 2.2);
    halo.setColorAt(0, QColor(228, 24, 30, 120));
    halo.setColorAt(1, QColor(228, 24, 30, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(halo);
    p.drawEllipse(c, r * 2.2, r * 2.2);
    QRadialGradient face(c - QPointF(0, r * 0.5), r * 1.3);
    face.setColorAt(0, QColor(70, 72, 78));
    face.setColorAt(1, QColor(12, 12, 14));
    p.setBrush(face);
    p.drawEllipse(c, r, r);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kRedLight, 3.5));
    // The ring is 3.5 wide and centred 1.75 inside r, so its outer edge lies exactly on the
    // button's edge.
    p.drawEllipse(c, r - 1.75, r - 1.75);
    // Power sign.
    p.setPen(linePen(kWhite, 3.6));
    // The arc starts at 120° and runs 300° counterclockwise, leaving a 60° gap centred on twelve
    // o'clock. Its box is centred one pixel below c. The vertical stroke from -14 to -2 passes
    // through the gap.
    p.drawArc(QRectF(c.x() - 11, c.y() - 10, 22, 22), 120 * 16, 300 * 16);
    p.drawLine(c + QPointF(0, -14), c + QPointF(0, -2));
    // The hint box spans the full width, so AlignHCenter centres the text on the picture.
    const QPainterPath hint = fittedText(QStringLiteral("CLICK TO ENTER"), spacedFont(30, QFont::Medium, 10),
                                         QRectF(0, 541, w, 11), Qt::AlignHCenter);
    p.fillPath(hint, QColor(170, 170, 175));
    return image;
}

QImage paintCar(int w, int h)
{
    // A saloon from above, nose up, drawn in a 309 x 678 design frame.
    QImage image = canvas(w, h);
    QPainter p;
    beginPainter(p, image);
    // Every coordinate and pen width after this point is in design units. Any picture size
    // stretches the 309 × 678 frame to fit, even when the aspect ratio differs.
    p.scale(w / 309.0, h / 678.0);
    const qreal cx = 154.5;
    // The flip maps x to 2·cx − x, a mirror about the centre line. The union of the two halves
    // gives one closed outline.
    auto mirrored = [cx](const QPainterPath &half) {
        QTransform flip;
        flip.translate(2 * cx, 0);
        flip.scale(-1, 1);
        return half.united(flip.map(half));
    };

    // Tyres, under the body so only their outer edge shows.
    for (qreal y : {110.0, 498.0}) {
        for (int s : {-1, 1}) {
            QPainterPath tyre;
            // Each tyre is centred 128 units from the centre line and is 28 wide, so it reaches
            // 142, past the body's widest point at about 130. Only that outer strip stays visible
            // once the body is drawn over it.
            tyre.addRoundedRect(QRectF(cx + s * 128 - 14, y, 28, 86), 9, 9);
            p.fillPath(tyre, QColor(8, 8, 9));
            p.setPen(QPen(QColor(90, 90, 96), 1.5));
            p.drawPath(tyre);
        }
    }

    // Body outline, right half drawn and mirrored.
    QPainterPath half;
    half.moveTo(cx - 2, 9); // the halves overlap, so their union has no seam
    half.lineTo(cx, 9);
    half.cubicTo(cx + 70, 9, cx + 118, 18, cx + 124, 70);
    half.cubicTo(cx + 130, 120, cx + 130, 180, cx + 125, 228);
    half.lineTo(cx + 121, 300);
    half.lineTo(cx + 121, 452);
    half.cubicTo(cx + 128, 500, cx + 128, 570, cx + 124, 614);
    half.cubicTo(cx + 120, 655, cx + 80, 668, cx, 669);
    half.lineTo(cx - 2, 669);
    half.closeSubpath();
    QPainterPath body = mirrored(half);
    // The shadow goes down before the paint so that the body covers its inner part.
    softShadow(p, body, QPointF(0, 4), 8, 160);
    // The gradient is light along the centre line and dark at both flanks, which gives the body a
    // rounded look.
    QLinearGradient paint(cx - 125, 0, cx + 125, 0);
    paint.setColorAt(0, QColor(22, 22, 25));
    paint.setColorAt(0.18, QColor(64, 66, 72));
    paint.setColorAt(0.5, QColor(92, 94, 101));
    paint.setColorAt(0.82, QColor(64, 66, 72));
    paint.setColorAt(1, QColor(22, 22, 25));
    p.fillPath(body, paint);

    // Mirrors.
    for (int s : {-1, 1}) {
        QPainterPath mirror;
        // s mirrors each control point, so one set of numbers draws both mirrors.
        mirror.moveTo(cx + s * 118, 238);
        mirror.cubicTo(cx + s * 140, 236, cx + s * 148, 244, cx + s * 146, 252);
        mirror.cubicTo(cx + s * 140, 258, cx + s * 126, 258, cx + s * 118, 256);
        mirror.closeSubpath();
        p.fillPath(mirror, QColor(50, 52, 57));
        p.setPen(QPen(kWhite, 2.2));
        p.drawPath(mirror);
    }

    // Cabin seen through a glass roof: floor, seats and console.
    QPainterPath cabin;
    // The cabin floor is a dark rounded rectangle. The seats, steering wheel and console are drawn
    // on top of it.
    cabin.addRoundedRect(QRectF(cx - 103, 236, 206, 292), 24, 24);
    p.fillPath(cabin, QColor(14, 14, 16));
    // With the nose at the top, the cushion comes first, the back 50 units further down (towards
    // the rear), then the headrest. The headrest is 56% of the seat width.
    auto seat = [&](qreal x, qreal y, qreal width, bool driver) {
        QPainterPath cushion;
        cushion.addRoundedRect(QRectF(x - width / 2, y, width, 50), 12, 12);
        QPainterPath back;
        back.addRoundedRect(QRectF(x - width / 2 - 2, y + 50, width + 4, 24), 9, 9);
        QPainterPath rest;
        rest.addRoundedRect(QRectF(x - width * 0.28, y + 74, width * 0.56, 11), 5, 5);
        QLinearGradient leather(x - width / 2, 0, x + width / 2, 0);
        leather.setColorAt(0, QColor(34, 34, 37));
        leather.setColorAt(0.5, QColor(58, 58, 62));
        leather.setColorAt(1, QColor(34, 34, 37));
        // Every part gets the same leather gradient and the same light outline.
        for (const QPainterPath *part : {&cushion, &back, &rest}) {
            p.fillPath(*part, leather);
            p.setPen(QPen(QColor(255, 255, 255, 170), 1.6));
            p.drawPath(*part);
        }
        // Red stitching down the middle of the cushion.
        p.setPen(QPen(QColor(228, 24, 30, 200), 1.4, Qt::DashLine));
        p.drawLine(QPointF(x, y + 8), QPointF(x, y + 44));
        Q_UNUSED(driver);
    };
    // The front seats sit 52 units either side of the centre line and are 66 wide, which leaves a
    // gap for the console.
    seat(cx - 52, 272, 66, true);
    seat(cx + 52, 272, 66, false);
    // Steering wheel in front of the driver's seat, seen edge on.
    p.setPen(QPen(QColor(230, 230, 230), 3));
    p.setBrush(Qt::NoBrush);
    // The wheel is centred at cx − 52, in line with the left-hand seat's centre.
    p.drawRoundedRect(QRectF(cx - 76, 252, 48, 10), 5, 5);
    // Dashboard edge.
    p.setPen(QPen(QColor(255, 255, 255, 120), 1.6));
    p.drawLine(QPointF(cx - 96, 246), QPointF(cx + 96, 246));
    // Console.
    QPainterPath console;
    console.addRoundedRect(QRectF(cx - 11, 262, 22, 90), 6, 6);
    p.fillPath(console, QColor(40, 40, 44));
    p.setPen(QPen(QColor(255, 255, 255, 140), 1.4));
    p.drawPath(console);
    // Rear bench: three places.
    for (int i = -1; i <= 1; ++i)
        seat(cx + i * 64, 410, 60, false);

    // Glass: windscreen and rear window.
    auto glass = [&](const QPainterPath &pane, qreal top, qreal bottom, bool front) {
        // The tint is nearly opaque, so the cabin does not show through the glass.
        QLinearGradient tint(0, top, 0, bottom);
        tint.setColorAt(0, QColor(10, 14, 20, 235));
        tint.setColorAt(1, QColor(30, 36, 44, 235));
        p.fillPath(pane, tint);
        // One diagonal reflection streak.
        p.save();
        p.setClipPath(pane);
        QLinearGradient streak(QPointF(cx - 60, top), QPointF(cx + 10, bottom));
        streak.setColorAt(0.35, QColor(255, 255, 255, 0));
        streak.setColorAt(0.5, QColor(255, 255, 255, front ? 60 : 40));
        streak.setColorAt(0.65, QColor(255, 255, 255, 0));
        // The rectangle is wider than either pane, and the clip trims it to the pane. The streak's
        // gradient line runs diagonally from (cx − 60, top) to (cx + 10, bottom).
        p.fillRect(QRectF(cx - 130, top, 260, bottom - top), streak);
        p.restore();
        p.setPen(QPen(kWhite, 2.4));
        p.drawPath(pane);
    };
    QPainterPath screen;
    // The windscreen is a band between two curves. It narrows towards the nose, 184 units at the
    // top against 212 at the bottom, and spans y 150 to 236.
    screen.moveTo(cx - 92, 168);
    screen.quadTo(cx, 150, cx + 92, 168);
    screen.lineTo(cx + 106, 236);
    screen.quadTo(cx, 226, cx - 106, 236);
    screen.closeSubpath();
    glass(screen, 150, 236, true);
    QPainterPath rear;
    // The rear window mirrors the windscreen's shape: wide at y = 530 and narrower towards the
    // tail.
    rear.moveTo(cx - 104, 530);
    rear.quadTo(cx, 540, cx + 104, 530);
    rear.lineTo(cx + 92, 578);
    rear.quadTo(cx, 590, cx - 92, 578);
    rear.closeSubpath();
    glass(rear, 530, 590, false);

    // Doors: seams across the sills and handles, front and rear on each side.
    p.setPen(QPen(QColor(255, 255, 255, 200), 2));
    for (int s : {-1, 1}) {
        for (qreal y : {238.0, 392.0, 528.0})
            p.drawLine(QPointF(cx + s * 104, y), QPointF(cx + s * 122, y));
        // The vertical sill line joins the ends of the three door seams on each side.
        p.drawLine(QPointF(cx + s * 104, 238), QPointF(cx + s * 104, 528));
        for (qreal y : {338.0, 486.0}) {
            // A brush is set here so that drawRoundedRect fills the handles.
            p.setBrush(QColor(255, 255, 255, 200));
            p.drawRoundedRect(QRectF(cx + s * 113 - 2.5, y, 5, 16), 2.5, 2.5);
        }
        // The brush is cleared after each side's handles, so later strokes are not filled.
        p.setBrush(Qt::NoBrush);
    }

    // Bonnet creases and boot lid.
    p.setPen(QPen(QColor(255, 255, 255, 70), 1.6));
    for (int s : {-1, 1}) {
        QPainterPath crease;
        crease.moveTo(cx + s * 58, 30);
        crease.quadTo(cx + s * 70, 90, cx + s * 76, 160);
        p.drawPath(crease);
    }
    // A single line across the back marks the edge of the boot lid.
    p.drawLine(QPointF(cx - 92, 612), QPointF(cx + 92, 612));

    // Lights: white LED strips in front, red bars at the back.
    for (int s : {-1, 1}) {
        QPainterPath head;
        head.moveTo(cx + s * 62, 20);
        head.quadTo(cx + s * 100, 22, cx + s * 118, 46);
        // Each lamp is a wide faint stroke with a narrow bright stroke on top, which gives it a
        // glow.
        p.setPen(linePen(QColor(255, 255, 255, 90), 9));
        p.drawPath(head);
        p.setPen(linePen(QColor(255, 255, 255), 4));
        p.drawPath(head);
        QPainterPath tail;
        tail.moveTo(cx + s * 60, 660);
        tail.quadTo(cx + s * 100, 656, cx + s * 118, 634);
        p.setPen(linePen(QColor(255, 30, 30, 110), 10));
        p.drawPath(tail);
        p.setPen(linePen(kRedLight, 4.5));
        p.drawPath(tail);
    }

    // Crisp outline last.
    p.setBrush(Qt::NoBrush);
    // Drawing the outline last keeps the silhouette unbroken over the tyres, mirrors and lights.
    // The brush was cleared just before, so the body is not filled again.
    p.setPen(QPen(kWhite, 3));
    p.drawPath(body);
    return image;
}

static QImage speakerSymbol(int w, int h, bool woofer)
{
    QImage image = canvas(w, h);
    QPainter p;
    beginPainter(p, image);
    const QPointF c(w / 2.0, h / 2.0);
    // The 1.5 margin leaves room for the outline drawn last, whose 1.5-wide pen extends 0.75
    // outside R.
    const qreal R = qMin(w, h) / 2.0 - 1.5;
    QPainterPath outer;
    outer.addEllipse(c, R, R);
    // Frame: brushed ring with a red trim.
    QConicalGradient ring(c, 45);
    // The four stops alternate light and dark, so the frame shows two bright and two dark
    // quadrants, and the seam at 45° joins two equal colours.
    ring.setColorAt(0, QColor(200, 202, 208));
    ring.setColorAt(0.25, QColor(90, 92, 98));
    ring.setColorAt(0.5, QColor(200, 202, 208));
    ring.setColorAt(0.75, QColor(90, 92, 98));
    ring.setColorAt(1, QColor(200, 202, 208));
    p.fillPath(outer, ring);
    // The red trim is centred at 0.86R and is 0.07R wide.
    p.setPen(QPen(kRed, R * 0.07));
    p.drawEllipse(c, R * 0.86, R * 0.86);
    if (woofer) {
        // Rubber surround, cone and dust cap.
        QRadialGradient surround(c, R * 0.8);
        // The surround is solid dark inside 78% of its 0.8R radius. It lightens towards 90% and
        // darkens again at the edge, so it reads as a rolled ring.
        surround.setColorAt(0.78, QColor(10, 10, 11));
        surround.setColorAt(0.9, QColor(58, 58, 62));
        surround.setColorAt(1, QColor(10, 10, 11));
        p.setPen(Qt::NoPen);
        p.setBrush(surround);
        p.drawEllipse(c, R * 0.8, R * 0.8);
        // The cone covers the inside of the surround out to 0.64R and is darkest at its centre.
        QRadialGradient cone(c, R * 0.64);
        cone.setColorAt(0, QColor(12, 12, 14));
        cone.setColorAt(1, QColor(44, 44, 48));
        p.setBrush(cone);
        p.drawEllipse(c, R * 0.64, R * 0.64);
        // The dust cap's highlight is offset up and to the left. The gradient radius (0.3R) is a
        // little larger than the cap (0.27R), so the cap's edge never reaches the gradient's last
        // colour.
        QRadialGradient cap(c - QPointF(R * 0.1, R * 0.12), R * 0.3);
        cap.setColorAt(0, QColor(235, 235, 240));
        cap.setColorAt(1, QColor(90, 92, 98));
        p.setBrush(cap);
        p.drawEllipse(c, R * 0.27, R * 0.27);
    } else {
        // Tweeter: a bright dome under a fine grille.
        p.setPen(Qt::NoPen);
        // The tweeter's dark recess (0.78R) shows as a ring around the bright dome (0.56R).
        p.setBrush(QColor(14, 14, 16));
        p.drawEllipse(c, R * 0.78, R * 0.78);
        QRadialGradient dome(c - QPointF(R * 0.18, R * 0.2), R * 0.62);
        dome.setColorAt(0, QColor(255, 255, 255));
        dome.setColorAt(0.5, QColor(160, 162, 170));
        dome.setColorAt(1, QColor(40, 40, 44));
        p.setBrush(dome);
        p.drawEllipse(c, R * 0.56, R * 0.56);
    }
    p.setBrush(Qt::NoBrush);
    // The dark outline is drawn over the frame's edge after all fills.
    p.setPen(QPen(QColor(0, 0, 0, 180), 1.5));
    p.drawEllipse(c, R, R);
    return image;
}

QImage paintSpeakerSmall(int w, int h)
{
    // false selects the tweeter.
    return speakerSymbol(w, h, false);
}

QImage paintSpeakerBig(int w, int h)
{
    // true selects the woofer.
    return speakerSymbol(w, h, true);
}
