// Loops one of the program's own file writers until it is killed, for tst_powercuts:
//
//   powercut_writer config|events|deviceid|report|login <dir>
//
// Works in <dir> on gui.conf, events.ini, serialnumber, TestReport_*.txt or login.ini. Each write alternates
// between two versions (see the test for what they hold); "ready" on standard output once the
// first write is done, then it writes again until killed.
#include "Common/Config.h"
#include "Diagnostics.h"
#include "EventManager.h"
#include "GUIManager.h"
#include "Model/Event.h"

#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QJsonObject>

#include <cstdio>

namespace {

// Two full versions of the configuration keys the test reads back: one save writes them all.
QVariantMap configVersion(int i)
{
    const QString v = i % 2 ? QStringLiteral("b") : QStringLiteral("a");
    // A long text makes the file long enough to be torn; a user name has no rule beyond its length.
    return QVariantMap{
        {"gui/screenSaverBg", v + "-bg"},          {"gui/shutdownDelaySec", i % 2 ? 120 : 60},
        {"mqtt/username", QString(1000, v.at(0))}, {"topics/barcode", "x/" + v + "/barcode"},
        {"topics/board", "x/" + v + "/board"},
    };
}

void ready()
{
    std::printf("ready\n");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: powercut_writer config|events|deviceid|report|login <dir>\n");
        return 2;
    }
    const QString kind = QString::fromLocal8Bit(argv[1]);
    const QDir dir(QString::fromLocal8Bit(argv[2]));

    if (kind == "config") {
        Config config(dir.filePath("gui.conf"), GUIManager::Defaults);
        for (int i = 0;; ++i) {
            config.set(configVersion(i));
            if (i == 0)
                ready();
        }
    }

    Config config(dir.filePath("gui.conf"), GUIManager::Defaults);
    // Nothing listens on port 1: the manager's connection attempts stay harmless.
    config.addOverrides({{"mqtt/host", QStringLiteral("127.0.0.1")},
                         {"mqtt/port", 1},
                         {"gui/deviceId", dir.filePath("serialnumber")},
                         {"log/stderr", false},
                         {"log/syslog", false}});
    GUIManager manager(config, dir.filePath("events.ini"));
    if (kind == "events") {
        // Numbered on from what the log holds, so that the test can tell a lost or torn entry.
        int next = 0;
        for (const Event* event : manager.eventLog().events()) {
            if (event->name() == "Power cut test")
                next = event->description().mid(1).toInt() + 1;
        }
        for (int i = 0;; ++i) {
            manager.eventLog().push(new Event("General", "Power cut test", QString("e%1").arg(next++),
                                              QDateTime::currentDateTime()));
            if (i == 0)
                ready();
        }
    }
    if (kind == "deviceid") {
        for (int i = 0;; ++i) {
            manager.setDeviceId(i % 2 ? QStringLiteral("KST-BBBBBBBB-0002") : QStringLiteral("KST-A-1"));
            if (i == 0)
                ready();
        }
    }
    if (kind == "report") {
        Diagnostics* diagnostics = manager.diagnostics();
        diagnostics->setReportDir(dir.path());
        for (int i = 0;; ++i) {
            diagnostics->setBuzzer(i % 2 ? QStringLiteral("ERROR") : QStringLiteral("OK"));
            diagnostics->saveReport();
            if (i == 0)
                ready();
        }
    }
    if (kind == "login") {
        // Wrong PINs up to one short of a lock-out (counting those the last run left), then the
        // right one: every try rewrites the state.
        const QString pin = config.get("gui/settingsPin").toString();
        for (int i = 0;; ++i) {
            const bool last = manager.session().wrongPins() == SessionManager::WrongPinsAllowed - 1;
            manager.settingsLoginRequest(last ? pin : QStringLiteral("0000"));
            manager.settingsLogoutRequest();
            if (i == 0)
                ready();
        }
    }
    std::fprintf(stderr, "unknown writer: %s\n", argv[1]);
    return 2;
}
