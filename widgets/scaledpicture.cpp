/*
 * Keeps one scaled copy of a picture for the last logical size and pixel ratio asked for, and
 * rebuilds it only when either changes. Pictures loaded from a path are also shared through
 * QPixmapCache under the path plus the device-pixel size. With no picture, the fallback painter
 * draws into a transparent pixmap instead.
 */
#include "widgets/scaledpicture.h"

#include <QPainter>
#include <QPixmapCache>

ScaledPicture::ScaledPicture(const QString &path, Fallback fallback)
    : fallback(std::move(fallback))
{
    setPath(path);
}

void ScaledPicture::setSource(const QPixmap &pixmap)
{
    source = pixmap;
    // A pixmap given directly has no path to name it, so it must not reuse the previous path's
    // cache entry.
    sharedKey.clear();
    invalidate();
}

void ScaledPicture::setPath(const QString &path)
{
    setSource(path.isEmpty() ? QPixmap() : QPixmap(path));
    // Every control drawing the same resource at the same size shares one
    // scaled copy.
    sharedKey = source.isNull() ? QString() : path;
}

void ScaledPicture::invalidate()
{
    scaled = QPixmap();
    scaledSize = QSize();
    scaledRatio = 0.0;
}

const QPixmap &ScaledPicture::at(const QSize &size, qreal pixelRatio)
{
    if (size == scaledSize && pixelRatio == scaledRatio)
        return scaled;
    scaledSize = size;
    scaledRatio = pixelRatio;
    scaled = QPixmap();
    if (size.isEmpty() || pixelRatio <= 0.0)
        return scaled;

    // At a ratio of 1.5, a 14×18 logical size needs 21×27 device pixels, and the cache key ends in
    // "@21x27".
    const QSize devicePixels = (QSizeF(size) * pixelRatio).toSize();
    if (!source.isNull()) {
        const QString key = sharedKey.isEmpty()
            ? QString()
            : QStringLiteral("%1@%2x%3").arg(sharedKey).arg(devicePixels.width()).arg(devicePixels.height());
        if (!key.isEmpty() && QPixmapCache::find(key, &scaled)) {
            scaled.setDevicePixelRatio(pixelRatio);
            return scaled;
        }
        scaled = source.scaled(devicePixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        scaled.setDevicePixelRatio(pixelRatio);
        if (!key.isEmpty())
            QPixmapCache::insert(key, scaled);
    } else if (fallback) {
        scaled = QPixmap(devicePixels);
        scaled.setDevicePixelRatio(pixelRatio);
        scaled.fill(Qt::transparent);
        QPainter painter(&scaled);
        painter.setRenderHint(QPainter::Antialiasing);
        fallback(painter, QRect(QPoint(0, 0), size));
    }
    return scaled;
}
