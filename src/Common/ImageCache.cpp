#include "ImageCache.h"

#include <QDebug>
#include <QFileInfo>
#include <QImageReader>
#include <QMutexLocker>

ImageCache::ImageCache() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage ImageCache::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    // Only resources: the prefix keeps any id inside them.
    const QString path = ":/" + id;
    const QString key =
        path + '@' + QString::number(requestedSize.width()) + 'x' + QString::number(requestedSize.height());
    QMutexLocker lock(&m_mutex);
    auto found = m_images.constFind(key);
    if (found == m_images.constEnd()) {
        // Read as its suffix says, not probed: probing loads every image-format plug-in (SVG's
        // brings the widgets library), which costs the first frame.
        QImageReader reader(path, QFileInfo(path).suffix().toLatin1());
        reader.setAutoDetectImageFormat(false);
        QSize scaled = reader.size();
        if (requestedSize.isValid() && scaled.isValid())
            scaled.scale(requestedSize, Qt::KeepAspectRatio);
        if (scaled.isValid() && scaled != reader.size())
            reader.setScaledSize(scaled);
        QImage image = reader.read();
        if (image.isNull()) {
            qWarning().noquote() << "[ImageCache] WARN: Could not read image : " + path + " : " +
                                        reader.errorString();
            return QImage();
        }
        if (image.hasAlphaChannel())
            image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        found = m_images.insert(key, image);
    }
    if (size)
        *size = found->size();
    return *found;
}

int ImageCache::count() const
{
    QMutexLocker lock(&m_mutex);
    return m_images.size();
}
