#pragma once

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QQuickImageProvider>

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

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    // How many decoded images are kept.
    int count() const;

private:
    mutable QMutex m_mutex;
    QHash<QString, QImage> m_images;
};
