#pragma once

#include <QImage>
#include <QQuickImageProvider>
#include <QString>

// Pictures named by a path in the settings (the screen saver's), shown through
// "image://picture/<path>": only a regular file is ever opened, checked before and again after the
// open, and read whole off the GUI thread (the Image asks asynchronously). A FIFO or a device
// named there would otherwise block whoever opens it, and with it the screen. A picture is decoded
// only once its header has shown it no larger than kMaxSide on either side: a small file may
// decode to gigabytes, and the screen saver is built at start.
class LocalPicture : public QQuickImageProvider
{
public:
    static constexpr const char* kName = "picture";
    // Larger files are not read: no picture of a 480 x 800 screen comes near.
    static constexpr qint64 kMaxBytes = 16 * 1024 * 1024;
    // Larger pictures are not decoded: 64 MB at four bytes a pixel.
    static constexpr int kMaxSide = 4096;

    LocalPicture();

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    // The source an Image is given for a setting: a file's path (or "file:" URL) through this
    // provider, anything else (a resource) as it is.
    static QString source(const QString& setting);
    // The local path a setting names (an absolute path or a "file:" URL); empty for anything else.
    static QString localPath(const QString& setting);
    // Why the file at path is no picture to read (missing, not a regular file, too large); empty
    // when it may be read. Looks at the file without opening it.
    static QString fileRefusal(const QString& path);
    // Why the picture at path would not be shown: fileRefusal(), then what its header says (a
    // format whose size is not known before decoding, too many pixels). Decodes nothing.
    static QString refusal(const QString& path);
    // The picture at path, fitted into requestedSize when that is valid; a null image and the
    // reason in error when it is refused or cannot be decoded.
    static QImage read(const QString& path, const QSize& requestedSize, QString* error);
};
