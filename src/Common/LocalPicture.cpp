#include "Common/LocalPicture.h"

#include "Common/Logger.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QImageReader>
#include <QUrl>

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

QImage LocalPicture::read(const QString& path, const QSize& requestedSize, QString* error)
{
    // Looked at before the open: opening a FIFO waits for a writer, opening a device may act on it.
    *error = fileRefusal(path);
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
    if (!error->isEmpty())
        return {};

    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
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
