/*
 * Writes files so that a power cut leaves the old content or the new: saveWhole commits through
 * QSaveFile, then syncParentDirectory flushes the directory holding the rename.
 */
#include "Common/FileSync.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace manager {

bool syncParentDirectory(const QString& filename)
{
    const QByteArray dir = QFile::encodeName(QFileInfo(filename).absolutePath());
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int rc;
    // A signal interrupting fsync (EINTR) retries it; any other error ends the loop and yields
    // false.
    do {
        rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    ::close(fd);
    return rc == 0;
}

QString saveWhole(const QString& path, const QByteArray& data, bool inPlaceFallback, bool ownerOnly)
{
    QSaveFile file(path);
    file.setDirectWriteFallback(inPlaceFallback);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // The temporary file is owner-only until committed; this keeps it so after the rename.
    if (ownerOnly && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        // Cancelling drops the temporary file, leaving the old file untouched.
        file.cancelWriting();
        return file.errorString();
    }
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return file.errorString();
    }
    if (!file.commit())
        return file.errorString();
    // Its result is not checked: the data is committed already, so success is returned either way.
    syncParentDirectory(path);
    return {};
}

} // namespace manager
