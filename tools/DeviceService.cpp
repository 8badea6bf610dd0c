/*
 * Simulates the device service's software update. A check request starts a 1.5 s single-shot timer
 * whose timeout may offer m_release as the pending version and then publishes the update status.
 * An install request steps a 400 ms timer through five download messages and four install
 * messages, then makes the pending version the current one. m_installStep is the shared state: -1
 * while idle, otherwise the index of the next step to publish.
 */
#include "DeviceService.h"

#include <QDebug>

namespace sim {

namespace {

// Download progress is (step + 1) * 100 / 5, so the five messages read 20, 40, 60, 80 and 100
// percent.
const int kDownloadParts = 5;
// Install progress is part * 100 / 3, so the four messages read 0, 33, 66 and 100 percent.
const int kInstallSteps = 4;

} // namespace

DeviceService::DeviceService(manager::MqttClient& mqtt, QObject* parent)
    : SimulatedService(mqtt, QStringLiteral("tessel/device"), parent)
{
    addGetRoute("/status", [this] { publishStatus(); });
    addRoute(m_base + "/software/check", [this](const QJsonObject&) { onCheck(); });
    addRoute(m_base + "/update/software/install", [this](const QJsonObject&) { onInstall(); });

    // Starting a running single-shot timer restarts it, so several check requests within 1.5 s
    // produce one result.
    m_checkTimer.setSingleShot(true);
    m_checkTimer.setInterval(1500);
    connect(&m_checkTimer, &QTimer::timeout, this, [this] {
        // Nothing is offered during an installation, when a version is already pending, or when
        // the release is already installed.
        if (m_installStep < 0 && m_pending.isEmpty() && m_release != m_current)
            m_pending = m_release;
        qInfo().noquote() << "[Sim] Update check : " +
                                 (m_pending.isEmpty() ? QStringLiteral("up to date") : "found " + m_pending);
        publish(m_base + "/update/software/status", {{"current", m_current}, {"pending", m_pending}});
    });
    m_installTimer.setInterval(400);
    connect(&m_installTimer, &QTimer::timeout, this, &DeviceService::onInstallStep);
}

void DeviceService::publishAll()
{
    publishStatus();
}

void DeviceService::publishStatus()
{
    const QJsonObject software{{"current", m_current}, {"pending", m_pending}};
    publish(m_base + "/status", {{"service", true}, {"update", QJsonObject{{"software", software}}}});
}

void DeviceService::onCheck()
{
    m_checkTimer.start();
}

void DeviceService::onInstall()
{
    if (m_installStep >= 0) {
        qWarning().noquote() << "[Sim] WARN: Installation already running";
        return;
    }
    if (m_pending.isEmpty()) {
        qWarning().noquote() << "[Sim] WARN: Nothing to install";
        publishStatus();
        return;
    }
    qInfo().noquote() << "[Sim] Installing " + m_pending;
    // Step 0 is published at once rather than on the first 400 ms tick.
    m_installStep = 0;
    m_installTimer.start();
    onInstallStep();
}

void DeviceService::onInstallStep()
{
    // The post-increment leaves `step` as the index being published now and m_installStep as the
    // next one.
    const int step = m_installStep++;
    if (step < kDownloadParts) {
        // Download texts carry "n/m"; installation texts carry no slash.
        publishProgress(QString("Downloading package %1/%2").arg(step + 1).arg(kDownloadParts),
                        (step + 1) * 100 / kDownloadParts);
    } else if (step < kDownloadParts + kInstallSteps) {
        const int part = step - kDownloadParts;
        publishProgress(QStringLiteral("Installing"), part * 100 / (kInstallSteps - 1));
    } else {
        // Step 9 is the tenth call: the immediate one plus nine ticks, about 3.6 s after the
        // request.
        m_installTimer.stop();
        m_installStep = -1;
        // m_pending only ever comes from m_release here, so afterwards a check finds nothing new.
        m_current = m_pending;
        m_pending.clear();
        qInfo().noquote() << "[Sim] Installed " + m_current;
        publishStatus();
    }
}

void DeviceService::publishProgress(const QString& message, int percent)
{
    // m_pending is cleared only after the last step, so every progress message names the version
    // being installed.
    publish(m_base + "/update/software/progress",
            {{"message", message}, {"progress", percent}, {"version", m_pending}});
}

} // namespace sim
