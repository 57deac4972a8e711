#include "widgets/skinbackground.h"

#include <QImageReader>
#include <QPainter>

SkinBackground::SkinBackground(const QString &picturePath)
    : path(picturePath)
{
    fullSize = QImageReader(path).size();
}

void SkinBackground::paint(QPainter &painter, const QRect &area)
{
    if (area.isEmpty() || fullSize.isEmpty())
        return;
    const QSize needed = area.size().boundedTo(fullSize);
    if (part.size() != needed) {
        // The reader decodes the picture and keeps only this rectangle; the
        // full-size image is gone when read() returns.
        QImageReader reader(path);
        reader.setClipRect(QRect(QPoint(0, 0), needed));
        part = QPixmap::fromImage(reader.read());
        if (part.isNull()) {
            fullSize = QSize(); // unreadable: do not try again on every paint
            return;
        }
    }
    // Beyond the picture (a window larger than it) the picture repeats, as
    // with the style sheets' background-repeat.
    painter.drawTiledPixmap(area, part);
}
