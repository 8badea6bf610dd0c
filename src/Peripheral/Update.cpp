#include "Peripheral/Update.h"
#include "Common/Logger.h"

namespace manager {

Update::Update(MqttClient& mqtt, const QString& base, QObject* parent) : ServiceProxy(mqtt, base, parent)
{
    Options options;
    options.logTag = "[Update] ";
    setOptions(options);
    m_checkTimer.setSingleShot(true);

    QObject::connect(&m_mqtt, &MqttClient::connected, this, &Update::refresh);
    QObject::connect(&m_mqtt, &MqttClient::disconnected, this, &Update::onMqttDisconnected);
    QObject::connect(&m_checkTimer, &QTimer::timeout, this, &Update::checkTimerExpired);

    const auto progress = [this](const QJsonObject& o, const QString& t) { onUpdateProgressReceived(o, t); };
    addRoute("/status", [this](const QJsonObject& o, const QString& t) { onStatusReceived(o, t); });
    addRoute("/update/software/status",
             [this](const QJsonObject& o, const QString& t) { onUpdateStatusReceived(o, t); });
    addRoute("/update/software/progress", progress);
    // The service has published progress under both spellings.
    addRoute("/update/software/progess", progress);
    subscribeRoutes();
}

void Update::refresh()
{
    requestGet("/status", true);
}

void Update::check()
{
    logInfo("Checking for updates");
    setStatus("Checking for updates");
    m_checkTimer.start(m_checkTimeout);
    m_mqtt.publish(QByteArray(), m_base + "/software/check", 0, false);
}

void Update::install()
{
    if (m_pending.isEmpty()) {
        logWarning("WARN: Cannot install. There are no pending versions");
        return;
    }
    logInfo("Installing pending update : " + clipped(m_pending));
    m_mqtt.publish(QByteArray(), m_base + "/update/software/install", 0, false);
}

void Update::settleStatus()
{
    setStatus(m_pending.isEmpty() ? "No pending updates" : "Ready to install");
}

void Update::checkTimerExpired()
{
    settleStatus();
}

void Update::onMqttDisconnected()
{
    setStatus("Disconnected");
}

void Update::onStatusReceived(const QJsonObject& object, const QString&)
{
    const QJsonValue software = object.value("update").toObject().value("software");
    if (software.isString()) {
        setCurrent(software.toString());
    } else if (software.isObject()) {
        setCurrent(software.toObject().value("current").toString());
        setPending(software.toObject().value("pending").toString());
    }
    settleStatus();
    setProgressMessage("Idle");
    setProgressPercent(0);
}

void Update::onUpdateStatusReceived(const QJsonObject& object, const QString&)
{
    setCurrent(object.value("current").toString());
    setPending(object.value("pending").toString());
}

void Update::onUpdateProgressReceived(const QJsonObject& object, const QString&)
{
    setProgressMessage(object.value("message").toString());
    setProgressPercent(object.value("progress").toInt());
    setPending(object.value("version").toString());
    m_checkTimer.stop();
    // Download progress texts carry a '/'; any other text belongs to the installation.
    setStatus(m_progressMessage.contains('/') ? "Downloading" : "Installing");
}

void Update::setStatus(const QString& status)
{
    if (status != m_status) {
        m_status = status;
        emit statusChanged();
    }
}

void Update::setCurrent(const QString& current)
{
    if (current != m_current) {
        m_current = current;
        emit currentChanged();
    }
}

void Update::setPending(const QString& pending)
{
    if (pending != m_pending) {
        m_pending = pending;
        emit pendingChanged();
    }
}

void Update::setProgressMessage(const QString& message)
{
    if (message != m_progressMessage) {
        m_progressMessage = message;
        emit progressMessageChanged();
    }
}

void Update::setProgressPercent(int percent)
{
    if (percent != m_progressPercent) {
        m_progressPercent = percent;
        emit progressPercentChanged();
    }
}

} // namespace manager
