#include "Common/StaleFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>

#include <cerrno>
#include <csignal>

namespace manager {

namespace {

// The temporary name is the file's name, a dot and six letters or digits.
QStringList removeMatching(const QDir& dir, const QString& nameFilter, const QRegularExpression& pattern)
{
    QStringList removed;
    const QFileInfoList entries = dir.entryInfoList({nameFilter}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink() || !pattern.match(entry.fileName()).hasMatch())
            continue;
        if (QFile::remove(entry.absoluteFilePath()))
            removed << entry.absoluteFilePath();
    }
    return removed;
}

bool processRunning(qint64 pid)
{
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

// The lock's lines: owner pid, application, host name, then (newer Qt) machine id and boot id.
bool lockIsStale(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = file.read(4096).split('\n');
    // Empty: killed between creating the lock and writing its owner into it. The settings class
    // would wait for such a lock to age (30 s) on the next save, the window frozen meanwhile.
    if (lines.value(0).isEmpty() && lines.size() <= 1)
        return true;
    bool ok = false;
    const qint64 pid = lines.value(0).toLongLong(&ok);
    if (!ok || pid <= 0)
        return false; // not a lock we know
    const QString host = QString::fromUtf8(lines.value(2));
    if (!host.isEmpty() && host != QSysInfo::machineHostName())
        return false;
    const QByteArray boot = lines.value(4);
    if (!boot.isEmpty() && boot != QSysInfo::bootUniqueId())
        return true; // written before the last start of the machine: a power cut
    return pid == QCoreApplication::applicationPid() || !processRunning(pid);
}

} // namespace

QStringList removeStaleSaveFiles(const QString& filename)
{
    const QFileInfo target(filename);
    return removeMatching(
        target.absoluteDir(), target.fileName() + ".??????",
        QRegularExpression("^" + QRegularExpression::escape(target.fileName()) + "\\.[A-Za-z0-9]{6}$"));
}

QStringList removeStaleSaveFiles(const QString& directory, const QString& wildcard)
{
    QString names = QRegularExpression::wildcardToRegularExpression(wildcard);
    // "\A(?:...)\z": the temporary suffix goes inside the anchors.
    names.chop(2);
    return removeMatching(QDir(directory), wildcard + ".??????",
                          QRegularExpression(names + "\\.[A-Za-z0-9]{6}\\z"));
}

QStringList removeStaleLockFiles(const QString& filename)
{
    const QFileInfo target(filename);
    const QRegularExpression pattern("^" + QRegularExpression::escape(target.fileName()) +
                                     "\\.lock(\\.rmlock)*$");
    QStringList removed;
    const QFileInfoList entries = target.absoluteDir().entryInfoList(
        {target.fileName() + ".lock*"}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink() || !pattern.match(entry.fileName()).hasMatch())
            continue;
        if (!lockIsStale(entry.absoluteFilePath()))
            continue;
        if (QFile::remove(entry.absoluteFilePath()))
            removed << entry.absoluteFilePath();
    }
    return removed;
}

} // namespace manager
