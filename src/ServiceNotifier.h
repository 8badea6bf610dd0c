#pragma once

#include <QMetaObject>
#include <QObject>
#include <QTimer>

class QQmlApplicationEngine;

namespace manager {

// Tells systemd (a Type=notify unit) when the screen is up and that the GUI thread still runs:
// READY=1 once the window has drawn its first frame, then WATCHDOG=1 from a timer of the GUI thread
// at a quarter of the unit's WatchdogSec. A blocked event loop stops the pings and systemd restarts
// the program. Without NOTIFY_SOCKET (run by hand) nothing is sent. A first frame later than
// kLateFrameMsec after construction is logged once as a warning.
class ServiceNotifier : public QObject
{
    Q_OBJECT
public:
    // Far above a normal start (under a second to the first frame), far below the unit's
    // TimeoutStartSec: the journal says what held the screen back before systemd gives up.
    static constexpr int kLateFrameMsec = 20000;

    explicit ServiceNotifier(QObject* parent = nullptr);

    // Watches the first window the engine makes; called before the engine loads it, whose first
    // frame may come as soon as it shows.
    void watch(QQmlApplicationEngine& engine);

private:
    void onFrameSwapped();
    void ping();

    QTimer m_pingTimer; // interval 0 when the unit asks for no pings
    QTimer m_lateFrameTimer;
    QMetaObject::Connection m_frameSwapped;
    bool m_ready = false;
};

} // namespace manager
