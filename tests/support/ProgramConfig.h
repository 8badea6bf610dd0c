#pragma once

// The configuration file a test hands the real program: its broker's port and a device-id file
// in the test's own directory.

#include "Common/Config.h"
#include "support/BrokerFixture.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QVariantMap>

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

// The same for a program made in the test's own process: `config` (on `dir`'s gui.conf) speaks to
// the test's broker, logs nothing and reads the device id from `dir`; a non-empty `serialNumber`
// is written there first (an empty one leaves a new device without the file).
inline bool configureInProcess(Config& config, const QDir& dir, const BrokerFixture& broker,
                               const QByteArray& serialNumber)
{
    if (!serialNumber.isEmpty()) {
        QFile serial(dir.filePath("serialnumber"));
        if (!serial.open(QIODevice::WriteOnly) || serial.write(serialNumber) != serialNumber.size())
            return false;
    }
    config.addOverrides({{"mqtt/host", broker.host()},
                         {"mqtt/port", int(broker.port())},
                         {"log/stderr", false},
                         {"log/syslog", false}});
    config.set("gui/deviceId", dir.filePath("serialnumber"));
    return true;
}

// The overrides that start the program in the test's own process (Startup::start): its files in
// `dir`, the device id read from there, the test's broker, and no log.
inline QVariantMap inProcessOverrides(const QDir& dir, const BrokerFixture& broker)
{
    return {{"dataDir", dir.path()},      {"gui/deviceId", dir.filePath("serialnumber")},
            {"mqtt/host", broker.host()}, {"mqtt/port", int(broker.port())},
            {"log/stderr", false},        {"log/syslog", false}};
}
