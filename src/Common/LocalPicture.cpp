#include "Common/LocalPicture.h"

#include "Common/Logger.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QImageReader>
#include <QUrl>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString whyNotReadable(const struct stat& info)
{
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("not a regular file");
    if (info.st_size > LocalPicture::kMaxBytes)
        return QString("larger than %1 bytes").arg(LocalPicture::kMaxBytes);
    return {};
}

// The file at path, whole; empty and the reason in error when it is refused.
QByteArray readWhole(const QString& path, QString* error)
{
    // Looked at before the open: opening a FIFO waits for a writer, opening a device may act on it.
    *error = LocalPicture::fileRefusal(path);
    if (!error->isEmpty())
        return {};
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return {};
    }
    // And after: the name may have been given to something else in between.
    struct stat info = {};
    if (::fstat(fd, &info) != 0)
        *error = QString::fromLocal8Bit(std::strerror(errno));
    else
        *error = whyNotReadable(info);
    QByteArray data;
    if (error->isEmpty()) {
        data.resize(int(info.st_size));
        qint64 total = 0;
        while (total < data.size()) {
            const ssize_t n = ::read(fd, data.data() + total, size_t(data.size() - total));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            total += n;
        }
        data.truncate(int(total));
    }
    ::close(fd);
    return data;
}

// Why the picture reader reads from (data) is not decoded, from its header alone. Only formats
// whose header gives the size they decode to are read: an ICO's directory may name 256 x 256 for
// an entry that decodes far larger, and an SVGZ must be inflated whole before its size is known.
QString headerRefusal(QImageReader& reader, const QByteArray& data)
{
    static const QList<QByteArray> formats{"png", "jpeg", "bmp", "gif", "svg",
                                           "pbm", "pgm",  "ppm", "xbm", "xpm"};
    if (!formats.contains(reader.format()))
        return QStringLiteral("not a PNG, JPEG, BMP, GIF, SVG, PBM, PGM, PPM, XBM or XPM picture");
    QSize size = reader.size();
    // A GIF's frames are drawn on its logical screen, which is what is allocated; the reader gives
    // the frame's size.
    if (reader.format() == "gif" && data.size() >= 10) {
        const auto* header = reinterpret_cast<const uchar*>(data.constData());
        size = size.expandedTo(
            QSize(qFromLittleEndian<quint16>(header + 6), qFromLittleEndian<quint16>(header + 8)));
    }
    if (!size.isValid())
        return QStringLiteral("its size cannot be read");
    if (size.width() > LocalPicture::kMaxSide || size.height() > LocalPicture::kMaxSide)
        return QString("%1 x %2 pixels, more than %3 x %3")
            .arg(size.width())
            .arg(size.height())
            .arg(LocalPicture::kMaxSide);
    return {};
}

} // namespace

LocalPicture::LocalPicture() : QQuickImageProvider(QQuickImageProvider::Image) {}

QString LocalPicture::localPath(const QString& setting)
{
    if (setting.startsWith('/'))
        return setting;
    const QUrl url(setting);
    if (url.isLocalFile() && url.toLocalFile().startsWith('/'))
        return url.toLocalFile();
    return {};
}

QString LocalPicture::source(const QString& setting)
{
    const QString path = localPath(setting);
    if (path.isEmpty())
        return setting;
    // Every byte but "/" percent-encoded, so that "#", "?" or "%" in a name stay in the id.
    return QStringLiteral("image://%1%2").arg(kName, QString::fromLatin1(QUrl::toPercentEncoding(path, "/")));
}

QString LocalPicture::fileRefusal(const QString& path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return whyNotReadable(info);
}

QString LocalPicture::refusal(const QString& path)
{
    QString error;
    QByteArray data = readWhole(path, &error);
    if (!error.isEmpty())
        return error;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return headerRefusal(reader, data);
}

QImage LocalPicture::read(const QString& path, const QSize& requestedSize, QString* error)
{
    QByteArray data = readWhole(path, error);
    if (!error->isEmpty())
        return {};
    // Checked on the bytes that are decoded: the file may have been replaced since it was set.
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    *error = headerRefusal(reader, data);
    if (!error->isEmpty())
        return {};
    QSize shown = reader.size();
    if (requestedSize.isValid() && shown.isValid()) {
        shown.scale(requestedSize, Qt::KeepAspectRatio);
        reader.setScaledSize(shown);
    }
    const QImage image = reader.read();
    if (image.isNull())
        *error = reader.errorString();
    return image;
}

QImage LocalPicture::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    const QString path = '/' + QUrl::fromPercentEncoding(id.toUtf8());
    QString error;
    const QImage image = read(path, requestedSize, &error);
    if (image.isNull()) {
        qWarning().noquote() << "[LocalPicture] WARN: Picture not shown : " + manager::clipped(path) + " : " +
                                    error;
        return {};
    }
    if (size)
        *size = image.size();
    return image;
}
