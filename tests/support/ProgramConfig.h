#pragma once

// The configuration file a test hands the real program: its broker's port and a device-id file
// in the test's own directory.

#include <QDir>
#include <QFile>
#include <QString>

inline bool writeProgramConfig(const QDir& dir, quint16 brokerPort)
{
    QFile file(dir.filePath("gui.conf"));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray text = QString("[mqtt]\nport=%1\n[gui]\ndeviceId=%2\n")
                                .arg(brokerPort)
                                .arg(dir.filePath("serialnumber"))
                                .toUtf8();
    return file.write(text) == text.size();
}
