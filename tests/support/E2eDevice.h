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
        // As the service runs on a device: as "nobody" (through setpriv, root only), with a data
        // directory of its own (-d, dataPath()) and the rest, the serial-number file's folder
        // included, root's and read-only to it.
        bool unprivileged = false;
    };

    E2eDevice(const QString& name, const QString& program, const QString& simulator);
    ~E2eDevice();
    E2eDevice(const E2eDevice&) = delete;
    E2eDevice& operator=(const E2eDevice&) = delete;

    bool start(const Options& options);
    bool start() { return start(Options()); }

    QString path(const QString& file) const;
    // Where the program keeps its data: the -d directory, or beside its copy without one.
    QString dataPath(const QString& file) const;
    // Ends the program as its service manager would (SIGTERM) and starts it again.
    bool restart();
    BrokerFixture& broker() { return m_broker; }
    SimulatorProcess& sim() { return m_sim; }
    KestrelWindow& window() { return m_window; }
    QString errorString() const { return m_error; }

private:
    QString m_dir;
    QString m_dataDir;
    QString m_program;
    QStringList m_arguments;
    BrokerFixture m_broker;
    VirtualDisplay m_display;
    SimulatorProcess m_sim;
    KestrelWindow m_window;
    QString m_error;
};
