#pragma once

#include <QString>

namespace manager {

// Flushes the directory entry of `filename` to the disk: after an atomic save (temporary file,
// fsync, rename) the rename itself lives in the directory, and a power cut before the directory
// reaches the disk would bring the old file back. False when the directory could not be synced.
bool syncParentDirectory(const QString& filename);

} // namespace manager
