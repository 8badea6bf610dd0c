/*
 * Tracks the installed and pending software versions that the device service reports and turns its
 * status and progress messages into one status text for the screens. Each broker connection
 * triggers refresh, which asks for "/status". Each disconnection sets the status to
 * "Disconnected". A check publishes its request and starts a single-shot timer: a progress message
 * stops the timer, and if none comes the timer settles the status from the pending version. Every
 * property changes only through a setter that emits its signal only when the value really changes.
 */
#include "Peripheral/Update.h"
#include "Common/Logger.h"

namespace manager {

namespace {
// What this proxy writes itself; the screens translate them (context "manager::Update"). The
// service's own progress messages are shown as they come.
const char* const kDisconnected = QT_TRANSLATE_NOOP("manager::Update", "Disconnected");
const char* const kChecking = QT_TRANSLATE_NOOP("manager::Update", "Checking for updates");
const char* const kReady = QT_TRANSLATE_NOOP("manager::Update", "Ready to install");
const char* const kNoPending = QT_TRANSLATE_NOOP("manager::Update", "No pending updates");
const char* const kDownloading = QT_TRANSLATE_NOOP("manager::Update", "Downloading");
const char* const kInstalling = QT_TRANSLATE_NOOP("manager::Update", "Installing");
const char* const kIdle = QT_TRANSLATE_NOOP("manager::Update", "Idle");
} // namespace

// Built once, on the first call, in the order the constants are declared.
const QStringList& Update::ownTexts()
{
    static const QStringList texts{kDisconnected, kChecking,   kReady, kNoPending,
                                   kDownloading,  kInstalling, kIdle};
    return texts;
}

Update::Update(MqttClient& mqtt, const QString& base, QObject* parent) : ServiceProxy(mqtt, base, parent)
{
    Options options;
    options.logTag = "[Update] ";
    setOptions(options);
    // A check expires only once. A new check restarts the timer from zero.
    m_checkTimer.setSingleShot(true);

    // Each broker connection asks for the status again, so versions and status are rebuilt after
    // every reconnect.
    QObject::connect(&m_mqtt, &MqttClient::connected, this, &Update::refresh);
    QObject::connect(&m_mqtt, &MqttClient::disconnected, this, &Update::onMqttDisconnected);
    QObject::connect(&m_checkTimer, &QTimer::timeout, this, &Update::checkTimerExpired);

    // One handler is shared by both progress spellings, so either topic updates the same
    // properties.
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
    // Publishes base + "/status/get" with an empty payload. The reply arrives through the
    // "/status" route.
    requestGet("/status", true);
}

void Update::check()
{
    logInfo("Checking for updates");
    setStatus(kChecking);
    // The timer starts whatever publish returns. Without a progress message within m_checkTimeout
    // ms (5000 unless changed), checkTimerExpired settles the status.
    m_checkTimer.start(m_checkTimeout);
    m_mqtt.publish(QByteArray(), m_base + "/software/check", 0, false);
}

void Update::install()
{
    // Installing needs a known pending version. The "Installing" status itself comes only from
    // later progress messages.
    if (m_pending.isEmpty()) {
        logWarning("WARN: Cannot install. There are no pending versions");
        return;
    }
    logInfo("Installing pending update : " + clipped(m_pending));
    m_mqtt.publish(QByteArray(), m_base + "/update/software/install", 0, false);
}

void Update::settleStatus()
{
    // An empty pending version gives "No pending updates"; any other value gives "Ready to
    // install".
    setStatus(m_pending.isEmpty() ? kNoPending : kReady);
}

void Update::checkTimerExpired()
{
    settleStatus();
}

void Update::onMqttDisconnected()
{
    setStatus(kDisconnected);
}

void Update::onStatusReceived(const QJsonObject& object, const QString&)
{
    // "update.software" is either a plain string, which sets only the current version and keeps
    // the pending one, or an object with "current" and "pending". Keys missing from the object
    // read as empty strings, which clears them. Any other type changes neither.
    const QJsonValue software = object.value("update").toObject().value("software");
    if (software.isString()) {
        setCurrent(software.toString());
    } else if (software.isObject()) {
        setCurrent(software.toObject().value("current").toString());
        setPending(software.toObject().value("pending").toString());
    }
    settleStatus();
    // A status message ends any progress shown, so the progress returns to "Idle" at 0 percent.
    setProgressMessage(kIdle);
    setProgressPercent(0);
}

void Update::onUpdateStatusReceived(const QJsonObject& object, const QString&)
{
    // Missing keys read as empty strings. A message without "pending" clears the pending version,
    // so the next settle gives "No pending updates".
    setCurrent(object.value("current").toString());
    setPending(object.value("pending").toString());
}

void Update::onUpdateProgressReceived(const QJsonObject& object, const QString&)
{
    setProgressMessage(object.value("message").toString());
    // A missing or non-numeric "progress" reads as 0.
    setProgressPercent(object.value("progress").toInt());
    setPending(object.value("version").toString());
    // Without this stop, a check timer still running would later settle the status and overwrite
    // "Downloading" or "Installing".
    m_checkTimer.stop();
    // Download progress texts carry a '/'; any other text belongs to the installation.
    setStatus(m_progressMessage.contains('/') ? kDownloading : kInstalling);
}

void Update::setStatus(const QString& status)
{
    // Every setter compares first, so a repeated identical message emits nothing.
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
