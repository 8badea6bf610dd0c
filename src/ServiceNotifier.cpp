#include "ServiceNotifier.h"

#include <QDebug>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <climits>
#include <systemd/sd-daemon.h>

namespace manager {

namespace {

const QString kTag = QStringLiteral("[ServiceNotifier] ");

} // namespace

ServiceNotifier::ServiceNotifier(QObject* parent) : QObject(parent)
{
    uint64_t usec = 0;
    if (sd_watchdog_enabled(0, &usec) > 0 && usec >= 4000) {
        // A quarter, on time to the millisecond: a ping delayed by a busy moment still comes well
        // before systemd's limit.
        m_pingTimer.setTimerType(Qt::PreciseTimer);
        m_pingTimer.setInterval(int(qMin<uint64_t>(usec / 4000, INT_MAX)));
        connect(&m_pingTimer, &QTimer::timeout, this, &ServiceNotifier::ping);
    } else {
        m_pingTimer.setInterval(0);
    }
    m_lateFrameTimer.setSingleShot(true);
    connect(&m_lateFrameTimer, &QTimer::timeout, this, [] {
        qWarning().noquote() << kTag + "WARN: No frame drawn " + QString::number(kLateFrameMsec / 1000) +
                                    " s after start";
    });
    m_lateFrameTimer.start(kLateFrameMsec);
}

void ServiceNotifier::watch(QQmlApplicationEngine& engine)
{
    connect(&engine, &QQmlApplicationEngine::objectCreated, this, [this](QObject* object) {
        auto* window = qobject_cast<QQuickWindow*>(object);
        if (!window || m_frameSwapped || m_ready)
            return;
        // Emitted on the render thread where there is one: queued, the answer comes from the GUI
        // thread.
        m_frameSwapped = connect(window, &QQuickWindow::frameSwapped, this, &ServiceNotifier::onFrameSwapped,
                                 Qt::QueuedConnection);
    });
}

void ServiceNotifier::onFrameSwapped()
{
    if (m_ready)
        return;
    m_ready = true;
    m_lateFrameTimer.stop();
    disconnect(m_frameSwapped);
    if (qEnvironmentVariableIsEmpty("NOTIFY_SOCKET"))
        return;
    // Logged before READY=1, so that the journal shows the frame before systemd's "Started".
    if (m_pingTimer.interval() > 0)
        qInfo().noquote() << kTag + "First frame drawn; watchdog pings every " +
                                 QString::number(m_pingTimer.interval()) + " ms";
    else
        qInfo().noquote() << kTag + "First frame drawn";
    sd_notify(0, "READY=1");
    if (m_pingTimer.interval() > 0)
        m_pingTimer.start();
}

void ServiceNotifier::ping()
{
    sd_notify(0, "WATCHDOG=1");
}

} // namespace manager
