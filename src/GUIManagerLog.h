#pragma once

#include <QString>

// GUIManager, DeviceId and RemoteInterface write under one tag: peers and tests read these lines
// as they stood before the two were split out of GUIManager.
namespace guimanagerlog {

void info(const QString& text);
void warn(const QString& text);
void critical(const QString& text);

} // namespace guimanagerlog
