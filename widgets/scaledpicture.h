#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>
#include <functional>

class QPainter;

// A skin picture kept ready at the size it is drawn at, so that painting only
// copies pixels and never rescales: the scaled copy is made again only when
// the drawn size or the screen's pixel ratio changes, or after invalidate().
// When the picture is missing from the resources, the fallback painter draws
// a stand-in of the same size instead.
class ScaledPicture
{
public:
    using Fallback = std::function<void(QPainter &, const QRect &)>;

    explicit ScaledPicture(const QString &path = QString(), Fallback fallback = nullptr);

    void setSource(const QPixmap &pixmap);
    void setPath(const QString &path);
    bool hasSource() const { return !source.isNull(); }

    // The picture at the given logical size; a null pixmap for an empty size
    // or when there is neither a picture nor a fallback.
    const QPixmap &at(const QSize &size, qreal pixelRatio);
    void invalidate();

private:
    QPixmap source;
    QString sharedKey;
    Fallback fallback;
    QPixmap scaled;
    QSize scaledSize;
    qreal scaledRatio = 0.0;
};
