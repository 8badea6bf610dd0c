#include "ImageCache.h"

#include <QDebug>
#include <QFileInfo>
#include <QImageReader>
#include <QMutexLocker>
#include <QThread>

ImageCache::ImageCache() : QQuickImageProvider(QQuickImageProvider::Image) {}

ImageCache::~ImageCache()
{
    if (m_worker) {
        m_stop = true;
        m_worker->wait();
    }
}

QImage ImageCache::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    // Only resources: the prefix keeps any id inside them.
    const QString path = ":/" + id;
    QMutexLocker lock(&m_mutex);
    while (m_warming == path)
        m_warmed.wait(&m_mutex);
    auto stored = m_storedSizes.constFind(path);
    auto found = stored == m_storedSizes.constEnd()
                     ? m_images.constEnd()
                     : m_images.constFind(key(path, shownSize(*stored, requestedSize)));
    if (found == m_images.constEnd()) {
        // Neither kept nor being decoded by the worker: decoded here, and taken off its list. Only a
        // miss is noted: a picture never warmed misses at its first request.
        m_warmQueue.removeAll(path);
        if (!m_warmList.contains(path) && !m_requestedNotWarmed.contains(path))
            m_requestedNotWarmed << path;
        lock.unlock();
        const Decoded decoded = decode(path, requestedSize);
        if (decoded.image.isNull()) {
            qWarning().noquote() << "[ImageCache] WARN: Could not read image : " + path + " : " +
                                        decoded.error;
            return QImage();
        }
        lock.relock();
        keep(path, decoded);
        found = m_images.constFind(key(path, decoded.image.size()));
    }
    if (size)
        *size = found->size();
    return *found;
}

void ImageCache::warm(const QStringList& ids)
{
    QMutexLocker lock(&m_mutex);
    for (const QString& id : ids) {
        m_warmQueue << ":/" + id;
        m_warmList << ":/" + id;
    }
    if (m_workerRunning || m_warmQueue.isEmpty())
        return;
    m_workerRunning = true;
    if (m_worker)
        m_worker->wait(); // it has left its loop already
    m_worker.reset(QThread::create([this] { warmAll(); }));
    m_worker->start();
}

void ImageCache::warmAll()
{
    QMutexLocker lock(&m_mutex);
    while (!m_warmQueue.isEmpty() && !m_stop) {
        const QString path = m_warmQueue.takeFirst();
        m_warming = path;
        lock.unlock();
        const Decoded decoded = decode(path, QSize());
        lock.relock();
        // A picture that cannot be read is left to the request, which says so.
        if (!decoded.image.isNull())
            keep(path, decoded);
        m_warming.clear();
        m_warmed.wakeAll();
    }
    m_workerRunning = false;
}

int ImageCache::count() const
{
    QMutexLocker lock(&m_mutex);
    return m_images.size();
}

QStringList ImageCache::requestedNotWarmed() const
{
    QMutexLocker lock(&m_mutex);
    return m_requestedNotWarmed;
}

ImageCache::Decoded ImageCache::decode(const QString& path, const QSize& requestedSize)
{
    Decoded decoded;
    // Read as its suffix says, not probed: probing loads every image-format plug-in (SVG's brings
    // the widgets library), which costs the first frame.
    QImageReader reader(path, QFileInfo(path).suffix().toLatin1());
    reader.setAutoDetectImageFormat(false);
    decoded.stored = reader.size();
    const QSize shown = shownSize(decoded.stored, requestedSize);
    if (shown.isValid() && shown != decoded.stored)
        reader.setScaledSize(shown);
    decoded.image = reader.read();
    if (decoded.image.isNull()) {
        decoded.error = reader.errorString();
        return decoded;
    }
    // Not scaled, so read at the size it is stored in.
    if (!decoded.stored.isValid())
        decoded.stored = decoded.image.size();
    if (decoded.image.hasAlphaChannel())
        decoded.image = decoded.image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return decoded;
}

// The size a request gets: the stored size fitted into the requested one, aspect kept.
QSize ImageCache::shownSize(const QSize& stored, const QSize& requestedSize)
{
    QSize shown = stored;
    if (requestedSize.isValid() && shown.isValid())
        shown.scale(requestedSize, Qt::KeepAspectRatio);
    return shown;
}

QString ImageCache::key(const QString& path, const QSize& size)
{
    return path + '@' + QString::number(size.width()) + 'x' + QString::number(size.height());
}

void ImageCache::keep(const QString& path, const Decoded& decoded)
{
    if (decoded.stored.isValid())
        m_storedSizes.insert(path, decoded.stored);
    const QString k = key(path, decoded.image.size());
    if (!m_images.contains(k))
        m_images.insert(k, decoded.image);
}
