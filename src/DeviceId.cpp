#include "DeviceId.h"

#include "Common/Config.h"
#include "Common/FileSync.h"
#include "Common/Logger.h"
#include "Common/StaleFiles.h"
#include "GUIManagerLog.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using guimanagerlog::critical;
using guimanagerlog::info;
using guimanagerlog::warn;
using manager::clipped;

DeviceId::DeviceId(Config& config, const QString& keptFile, QObject* parent)
    : QObject(parent), m_config(config), m_keptFile(keptFile)
{}

void DeviceId::start()
{
    // A save of the serial number cut short leaves its temporary file beside it.
    for (const QString& file : {m_config.get("gui/deviceId").toString(), m_keptFile})
        for (const QString& path : manager::removeStaleSaveFiles(file))
            warn("WARN: Removed a temporary file left by an interrupted save : " + clipped(path));
    load();
}

void DeviceId::load()
{
    QString path = m_config.get("gui/deviceId").toString();
    info("Loading device id from : " + clipped(path));
    QString error;
    QString id = read(path, &error);
    // The named file, when it has an id, wins over the kept copy. One without (missing, empty, or
    // one the service may not read, as a provisioning file of root's) leaves the kept copy in
    // force: else the first-start page would come back at every start.
    if (id.isEmpty() && QFileInfo::exists(m_keptFile)) {
        if (!error.isEmpty() && QFileInfo::exists(path))
            warn("WARN: Could not load device S/N from file : " + clipped(path) + " (" + error + ")");
        path = m_keptFile;
        info("Loading device id from : " + clipped(path));
        error.clear();
        id = read(path, &error);
    }
    if (!error.isEmpty()) {
        critical("ERROR: Could not load device S/N from file : " + clipped(path) + " (" + error + ")");
        return;
    }
    if (id.isEmpty())
        return;
    m_id = id;
    emit changed();
}

QString DeviceId::read(const QString& path, QString* error)
{
    // The path may come from the broker: a FIFO would block the event loop in open(), a device
    // would be read without end. Only a regular file is read, without blocking, and only its
    // first few KB.
    constexpr qint64 maxBytes = 4096;
    constexpr int maxLength = 64;
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return {};
    }
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        *error = QStringLiteral("not a regular file");
        return {};
    }
    QByteArray data(int(maxBytes), Qt::Uninitialized);
    qint64 total = 0;
    while (total < maxBytes) {
        const ssize_t n = ::read(fd, data.data() + total, size_t(maxBytes - total));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        total += n;
    }
    ::close(fd);
    data.truncate(int(total));

    // The first non-empty line; a line cut off by the size limit is no id.
    const QList<QByteArray> lines = data.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = QString::fromUtf8(lines.at(i)).trimmed();
        if (line.isEmpty())
            continue;
        const bool cut = i == lines.size() - 1 && total == maxBytes;
        const bool printable = std::all_of(line.cbegin(), line.cend(), [](QChar c) { return c.isPrint(); });
        if (cut || line.size() > maxLength || !printable || line.contains(QChar::ReplacementCharacter)) {
            *error = QString("no printable id of at most %1 characters on its first line").arg(maxLength);
            return {};
        }
        return line;
    }
    return {};
}

void DeviceId::save()
{
    const QString path = m_config.get("gui/deviceId").toString();
    info("Saving device id to : " + clipped(path));
    // Written aside and renamed over the old file, so a power cut leaves the old or the new
    // number; where the directory takes no temporary file, the file is written in place.
    const QString error = manager::saveWhole(path, m_id.toUtf8(), true);
    if (error.isEmpty())
        return;
    // The kept copy lives in the program's own directory: always written aside.
    const QString keptError = manager::saveWhole(m_keptFile, m_id.toUtf8());
    if (keptError.isEmpty()) {
        warn("WARN: Could not save device S/N to file : " + clipped(path) + " (" + error + ")");
        info("Device id kept in : " + clipped(m_keptFile));
        return;
    }
    critical("ERROR: Could not save device S/N to file : " + clipped(path) + " (" + error + ")");
    critical("ERROR: Could not keep device S/N in : " + clipped(m_keptFile) + " (" + keptError + ")");
    emit saveFailed(error);
}

void DeviceId::set(const QString& id)
{
    if (id == m_id)
        return;
    warn("Device ID changed : " + clipped(id));
    m_id = id;
    save();
    emit changed();
}

void DeviceId::saveRequest(const QString& id)
{
    info("Save Device Id request : " + clipped(id));
    set(id);
}
