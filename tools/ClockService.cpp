#include "ClockService.h"

#include <QDebug>

namespace sim {

// Simulates the NTP clock service under "tessel/device/clock/ntp". Config changes and sync
// requests call resync, which publishes synced false at once and starts a 2-second single-shot
// timer. On timeout the clock counts as synced only if it is enabled and has a non-empty server,
// and the status is published again. Starting the timer again while it runs restarts the
// countdown, so a burst of requests ends in one completion.
ClockService::ClockService(manager::MqttClient& mqtt, QObject* parent)
    : SimulatedService(mqtt, QStringLiteral("tessel/device/clock/ntp"), parent)
{
    addGetRoute("/status", [this] { publishStatus(); });
    addGetRoute("/config", [this] { publishConfig(); });
    addRoute(m_base + "/config/set", [this](const QJsonObject& request) { onConfigSet(request); });
    addRoute(m_base + "/sync", [this](const QJsonObject&) { resync(); });

    m_syncTimer.setSingleShot(true);
    m_syncTimer.setInterval(2000);
    connect(&m_syncTimer, &QTimer::timeout, this, [this] {
        // For example, enabled with a server that is empty after trimming stays not synchronised.
        m_synced = m_enabled && !m_server.isEmpty();
        qInfo().noquote() << "[Sim] NTP " + QString(m_synced ? "synchronised" : "not synchronised");
        publishStatus();
    });
}

void ClockService::publishAll()
{
    publishStatus();
    publishConfig();
}

void ClockService::publishStatus()
{
    publish(m_base + "/status", {{"enabled", m_enabled}, {"synced", m_synced}});
}

void ClockService::publishConfig()
{
    publish(m_base + "/config", {{"enabled", m_enabled}, {"server", m_server}});
}

void ClockService::onConfigSet(const QJsonObject& request)
{
    // Only fields of the right type are applied; the others are kept without a warning.
    if (request.value("enabled").isBool())
        m_enabled = request.value("enabled").toBool();
    if (request.value("server").isString())
        m_server = request.value("server").toString().trimmed();
    qInfo().noquote() << "[Sim] NTP " + QString(m_enabled ? "enabled" : "disabled") + ", server " + m_server;
    publishConfig();
    // Every config request triggers a resync, even one that changed nothing.
    resync();
}

void ClockService::resync()
{
    m_synced = false;
    publishStatus();
    m_syncTimer.start();
}

} // namespace sim
