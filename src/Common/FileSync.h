#pragma once

#include <QByteArray>
#include <QString>

namespace manager {

// Flushes the directory entry of `filename` to the disk: after an atomic save (temporary file,
// fsync, rename) the rename itself lives in the directory, and a power cut before the directory
// reaches the disk would bring the old file back. False when the directory could not be synced.
bool syncParentDirectory(const QString& filename);

// Saves `data` whole: written beside `path`, synced, renamed over it and the directory synced,
// so that a power cut leaves the old file or the new one. With `inPlaceFallback`, where the
// directory takes no temporary file, the file is written in place instead. With `ownerOnly` the
// file is readable by its owner alone from the first byte (it holds a secret). Returns the error,
// empty on success.
QString saveWhole(const QString& path, const QByteArray& data, bool inPlaceFallback = false,
                  bool ownerOnly = false);

} // namespace manager
