#pragma once

#include <QMetaObject>
#include <QObject>
#include <QTimer>

class QQmlApplicationEngine;

namespace manager {

// Tells systemd (a Type=notify unit) when the screen is up and that the GUI thread still runs:
// READY=1 once the window has drawn its first frame, then WATCHDOG=1 from a timer of the GUI thread
// at half the unit's WatchdogSec. A blocked event loop stops the pings and systemd restarts the
// program. Without NOTIFY_SOCKET (run by hand) nothing is sent.
//
// For the watchdog's test only: KESTREL_TEST_FREEZE="AFTER:FOR" (milliseconds) blocks the GUI
// thread once, AFTER ms after READY=1, for FOR ms (at most a minute).
class ServiceNotifier : public QObject
{
    Q_OBJECT
public:
    explicit ServiceNotifier(QObject* parent = nullptr);

    // Watches the first window the engine makes; called before the engine loads it, whose first
    // frame may come as soon as it shows.
    void watch(QQmlApplicationEngine& engine);

private:
    void onFrameSwapped();
    void ping();
    void freezeForTest();

    QTimer m_pingTimer; // interval 0 when the unit asks for no pings
    QMetaObject::Connection m_frameSwapped;
    bool m_ready = false;
};

} // namespace manager
