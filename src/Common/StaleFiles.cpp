#include "Common/StaleFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace manager {

QStringList removeStaleSaveFiles(const QString& filename)
{
    const QFileInfo target(filename);
    // The temporary name is the file's name, a dot and six letters or digits.
    const QRegularExpression pattern("^" + QRegularExpression::escape(target.fileName()) +
                                     "\\.[A-Za-z0-9]{6}$");
    QStringList removed;
    const QFileInfoList entries = target.absoluteDir().entryInfoList(
        {target.fileName() + ".??????"}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink() || !pattern.match(entry.fileName()).hasMatch())
            continue;
        if (QFile::remove(entry.absoluteFilePath()))
            removed << entry.absoluteFilePath();
    }
    return removed;
}

} // namespace manager
