#include "ServiceNotifier.h"

#include <QDebug>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QThread>

#include <climits>
#include <systemd/sd-daemon.h>

namespace manager {

namespace {

const QString kTag = QStringLiteral("[ServiceNotifier] ");

} // namespace

ServiceNotifier::ServiceNotifier(QObject* parent) : QObject(parent)
{
    uint64_t usec = 0;
    if (sd_watchdog_enabled(0, &usec) > 0 && usec >= 2000) {
        m_pingTimer.setInterval(int(qMin<uint64_t>(usec / 2000, INT_MAX)));
        connect(&m_pingTimer, &QTimer::timeout, this, &ServiceNotifier::ping);
    } else {
        m_pingTimer.setInterval(0);
    }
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
    disconnect(m_frameSwapped);
    if (qEnvironmentVariableIsEmpty("NOTIFY_SOCKET"))
        return;
    sd_notify(0, "READY=1");
    if (m_pingTimer.interval() > 0) {
        qInfo().noquote() << kTag + "First frame drawn; watchdog pings every " +
                                 QString::number(m_pingTimer.interval()) + " ms";
        m_pingTimer.start();
    } else {
        qInfo().noquote() << kTag + "First frame drawn";
    }
    freezeForTest();
}

void ServiceNotifier::ping()
{
    sd_notify(0, "WATCHDOG=1");
}

void ServiceNotifier::freezeForTest()
{
    const QStringList times = qEnvironmentVariable("KESTREL_TEST_FREEZE").split(':');
    bool afterOk = false;
    bool forOk = false;
    const int after = times.value(0).toInt(&afterOk);
    const int duration = times.value(1).toInt(&forOk);
    if (times.size() != 2 || !afterOk || !forOk || after < 0 || duration <= 0 || duration > 60000)
        return;
    QTimer::singleShot(after, this, [duration] {
        qWarning().noquote() << kTag + "WARN: Blocking the GUI thread for " + QString::number(duration) +
                                    " ms (KESTREL_TEST_FREEZE)";
        QThread::msleep(ulong(duration));
        qWarning().noquote() << kTag + "WARN: GUI thread free again";
    });
}

} // namespace manager
