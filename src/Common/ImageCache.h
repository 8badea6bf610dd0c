#pragma once

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QQuickImageProvider>
#include <QStringList>
#include <QWaitCondition>

#include <atomic>
#include <memory>

class QThread;

// Resource images decoded once and kept, for pictures shown over and over (the idle animation's
// frames): "image://cached/qml/images/NFC/3.png" is ":/qml/images/NFC/3.png". Qt's own cache
// keeps only about 2 MB of images not on screen, so each step of the animation would otherwise
// decode a PNG again. Kept premultiplied, the form a texture is made from, so that showing one
// converts nothing.
class ImageCache : public QQuickImageProvider
{
public:
    static constexpr const char* kName = "cached";

    ImageCache();
    ~ImageCache() override;

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    // Decodes these pictures (ids as in requestImage, at the size they are stored in) on a worker
    // thread, in this order, while the window loads: the window then finds them decoded instead of
    // decoding them on the GUI thread before its first frame. A request for one being decoded waits
    // for it; one not yet started is decoded by the request itself.
    void warm(const QStringList& ids);

    // How many decoded images are kept.
    int count() const;
    // The pictures (":/" paths) asked for that were never given to warm(). Read by the test that
    // keeps the first-frame list in step with the window; kept in the shipped program on purpose,
    // so that the test judges the build that ships: it is noted on a miss only (a hit does no
    // bookkeeping) and holds at most one entry per picture of the bundle.
    QStringList requestedNotWarmed() const;

private:
    struct Decoded
    {
        QSize stored;
        QImage image;
        QString error;
    };
    static Decoded decode(const QString& path, const QSize& requestedSize);
    static QSize shownSize(const QSize& stored, const QSize& requestedSize);
    static QString key(const QString& path, const QSize& size);
    void keep(const QString& path, const Decoded& decoded);
    void warmAll();

    mutable QMutex m_mutex;
    QWaitCondition m_warmed;
    QHash<QString, QImage> m_images;     // by key(): path and the size shown
    QHash<QString, QSize> m_storedSizes; // by path
    QStringList m_warmQueue;             // paths the worker has not started
    QString m_warming;                   // the path the worker decodes now
    QStringList m_warmList;              // every path ever given to warm()
    QStringList m_requestedNotWarmed;
    bool m_workerRunning = false;
    std::atomic<bool> m_stop{false};
    std::unique_ptr<QThread> m_worker;
};
