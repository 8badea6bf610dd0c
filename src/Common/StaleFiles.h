#pragma once

#include <QString>
#include <QStringList>

namespace manager {

// Removes what a crash during an atomic save (QSaveFile, QSettings) may leave beside the file: a
// temporary "<name>.XXXXXX" with the new content, possibly a secret. Only regular files of that
// exact pattern are touched. Returns the paths removed.
QStringList removeStaleSaveFiles(const QString& filename);

} // namespace manager
