#pragma once

#include "support/BrokerFixture.h"
#include "support/KestrelWindow.h"
#include "support/SimulatorProcess.h"
#include "support/VirtualDisplay.h"

#include <QString>

// One end-to-end case's whole device: its own directory (under the build tree, kept for a look
// after a failure), a copy of the program there (so its event log "events.ini" is the case's own),
// a private broker, a private X server, kestrel-sim as the device services and the program's window.
//
//     E2eDevice device("startup");
//     QVERIFY2(device.start(), qPrintable(device.errorString()));
//     QVERIFY2(device.window().waitForScreen("ScanScreens", 0), qPrintable(device.window().errorString()));
class E2eDevice
{
public:
    struct Options
    {
        // Empty: the device has no serial number yet (the file does not exist).
        QString serialNumber = QStringLiteral("K12345678");
        QString locale = QStringLiteral("en_IE");
        int shutdownDelaySec = 60;
    };

    E2eDevice(const QString& name, const QString& program, const QString& simulator);
    ~E2eDevice();
    E2eDevice(const E2eDevice&) = delete;
    E2eDevice& operator=(const E2eDevice&) = delete;

    bool start(const Options& options);
    bool start() { return start(Options()); }

    QString path(const QString& file) const;
    BrokerFixture& broker() { return m_broker; }
    SimulatorProcess& sim() { return m_sim; }
    KestrelWindow& window() { return m_window; }
    QString errorString() const { return m_error; }

private:
    QString m_dir;
    QString m_program;
    BrokerFixture m_broker;
    VirtualDisplay m_display;
    SimulatorProcess m_sim;
    KestrelWindow m_window;
    QString m_error;
};
