/*
 * Writes one line to Qt's info, warning or critical log, prefixed with the shared tag and left
 * unquoted.
 */
#include "GUIManagerLog.h"

#include <QDebug>

namespace guimanagerlog {

void info(const QString& text)
{
    qInfo().noquote() << "[GUIManager] " + text;
}

void warn(const QString& text)
{
    qWarning().noquote() << "[GUIManager] " + text;
}

void critical(const QString& text)
{
    qCritical().noquote() << "[GUIManager] " + text;
}

} // namespace guimanagerlog
