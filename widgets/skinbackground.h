#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

class QPainter;
class QRect;

// A skin background drawn as the style sheets draw a background image (from
// the top-left corner at the picture's own scale, repeated beyond its
// edges), holding only the part of the picture the widget shows. The
// window's pictures are painted large enough for a maximised window on a
// big screen, while a window of normal size shows a small part of them; the
// style sheet engine would keep each whole picture in memory, and a picture
// too big for the pixmap cache once for every state it draws the widget in.
class SkinBackground
{
public:
    explicit SkinBackground(const QString &path);

    // Fills `area` (a widget's rectangle, top-left at the origin) with the
    // picture; loads the part it needs when the area's size has changed.
    void paint(QPainter &painter, const QRect &area);

    QSize pictureSize() const { return fullSize; }
    // The part held now (empty before the first paint).
    QSize heldSize() const { return part.size(); }

private:
    QString path;
    QSize fullSize;
    QPixmap part;
};
