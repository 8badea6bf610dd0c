#pragma once

#include <QString>
#include <QStringList>

namespace manager {

// Removes what a crash during an atomic save (QSaveFile, QSettings) may leave beside the file: a
// temporary "<name>.XXXXXX" with the new content, possibly a secret. Only regular files of that
// exact pattern are touched. Returns the paths removed.
QStringList removeStaleSaveFiles(const QString& filename);

// The same for every file in `directory` whose name matches `wildcard` ("TestReport_*.txt"): for
// files saved under a new name each time.
QStringList removeStaleSaveFiles(const QString& directory, const QString& wildcard);

// Removes the lock files that the settings class's locking leaves when it is killed:
// "<name>.lock" and the "<name>.lock.rmlock..." chain that each killed stale-lock removal grows by
// one. Only empty locks and locks naming this machine and a process that is gone, or this very
// process (a restart that got the same number), are removed; anything else is left alone. Returns
// the paths removed.
QStringList removeStaleLockFiles(const QString& filename);

} // namespace manager
