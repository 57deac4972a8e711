// Window and panel backgrounds. The style sheets draw these unscaled from
// their top-left corner, so each keeps its lighting in the part a panel of
// design size shows (about a third of the picture) and stays a plain texture
// beyond it, where only large windows reach.

#include "paintkit.h"
#include "pictures.h"

using namespace kit;

namespace {

// Light falling from above onto a panel of the given design height.
void panelLight(QPainter &p, int w, int h, int designHeight)
{
    QLinearGradient light(0, 0, 0, designHeight * 1.2);
    light.setColorAt(0, QColor(255, 255, 255, 30));
    light.setColorAt(0.35, QColor(255, 255, 255, 8));
    light.setColorAt(1, QColor(0, 0, 0, 50));
    p.fillRect(QRect(0, 0, w, h), light);
}

// The edge every panel shows against the brushed window: a light top and
// left rim and a dark line just inside it.
void panelRim(QPainter &p, int w, int h)
{
    p.setPen(QPen(QColor(255, 255, 255, 46), 1));
    p.drawLine(QPointF(0.5, 0.5), QPointF(w, 0.5));
    p.drawLine(QPointF(0.5, 0.5), QPointF(0.5, h));
    p.setPen(QPen(QColor(0, 0, 0, 120), 1));
    p.drawLine(QPointF(1.5, 1.5), QPointF(w, 1.5));
    p.drawLine(QPointF(1.5, 1.5), QPointF(1.5, h));
}

} // namespace

QImage paintBackground(int w, int h)
{
    QImage image = canvas(w, h);
    brushedMetal(image, image.rect(), QColor(40, 41, 45), 7, 0x5eed0001);
    QPainter p;
    beginPainter(p, image);
    // A broad sheen across the window's design area, as from a strip light.
    QLinearGradient sheen(QPointF(0, 900), QPointF(1300, -200));
    sheen.setColorAt(0.0, QColor(255, 255, 255, 0));
    sheen.setColorAt(0.42, QColor(255, 255, 255, 14));
    sheen.setColorAt(0.5, QColor(255, 255, 255, 22));
    sheen.setColorAt(0.58, QColor(255, 255, 255, 14));
    sheen.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.fillRect(image.rect(), sheen);
    // Darker towards the bottom, where the channel strips sit.
    QLinearGradient depth(0, 0, 0, 760);
    depth.setColorAt(0, QColor(0, 0, 0, 0));
    depth.setColorAt(1, QColor(0, 0, 0, 70));
    p.fillRect(QRect(0, 0, w, 760), depth);
    p.fillRect(QRect(0, 760, w, h - 760), QColor(0, 0, 0, 70));
    return image;
}

QImage paintBackgroundTop(int w, int h)
{
    // The caption bar is a brushed aluminium strip: the caption's own texts
    // are dark (the title keeps the palette's text colour, the debug mark is
    // black), so the bar is the one light surface of the skin.
    QImage image = canvas(w, h);
    brushedMetal(image, image.rect(), QColor(192, 194, 199), 7, 0x5eed0002);
    QPainter p;
    beginPainter(p, image);
    const int bar = 32; // the bar's design height, plus a little
    QLinearGradient face(0, 0, 0, bar);
    face.setColorAt(0, QColor(255, 255, 255, 90));
    face.setColorAt(0.45, QColor(255, 255, 255, 10));
    face.setColorAt(1, QColor(0, 0, 0, 45));
    p.fillRect(QRect(0, 0, w, bar), face);
    QLinearGradient beyond(0, bar, 0, h);
    beyond.setColorAt(0, QColor(0, 0, 0, 45));
    beyond.setColorAt(1, QColor(0, 0, 0, 90));
    p.fillRect(QRect(0, bar, w, h - bar), beyond);
    p.fillRect(QRect(0, 0, w, 1), QColor(255, 255, 255, 160));
    return image;
}

QImage paintBackgroundCar(int w, int h)
{
    QImage image = canvas(w, h);
    carbonWeave(image, image.rect(), QColor(22, 23, 26), 6, 9, 0x5eed0003);
    QPainter p;
    beginPainter(p, image);
    panelLight(p, w, h, 413);
    // A pool of light behind the car of the speaker locator.
    QRadialGradient pool(QPointF(118, 230), 170);
    pool.setColorAt(0, QColor(255, 255, 255, 22));
    pool.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(image.rect(), pool);
    // Darker header band under the logo.
    QLinearGradient header(0, 0, 0, 40);
    header.setColorAt(0, QColor(0, 0, 0, 90));
    header.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(QRect(0, 0, w, 40), header);
    panelRim(p, w, h);
    return image;
}

QImage paintBackgroundChannel(int w, int h)
{
    QImage image = canvas(w, h);
    carbonWeave(image, image.rect(), QColor(21, 22, 25), 5, 8, 0x5eed0004);
    QPainter p;
    beginPainter(p, image);
    panelLight(p, w, h, 262);
    // The knob sits in a soft spot light near the top of the strip.
    QRadialGradient spot(QPointF(50, 75), 80);
    spot.setColorAt(0, QColor(255, 255, 255, 20));
    spot.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(image.rect(), spot);
    panelRim(p, w, h);
    return image;
}

QImage paintBackgroundEq(int w, int h)
{
    QImage image = canvas(w, h);
    carbonWeave(image, image.rect(), QColor(22, 23, 26), 6, 9, 0x5eed0005);
    QPainter p;
    beginPainter(p, image);
    panelLight(p, w, h, 199);
    QRadialGradient glow(QPointF(40, 20), 260);
    glow.setColorAt(0, QColor(255, 255, 255, 16));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(image.rect(), glow);
    panelRim(p, w, h);
    return image;
}
