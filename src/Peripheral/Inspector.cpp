/*
 * Proxies the system service: routes for info, status, audio and three statistics topics feed
 * properties, and each broker connect asks again for audio and statistics. Volume, playback and
 * power requests go out as messages. Reboot and shutdown first emit their started signal and
 * publish only after the power-request delay. A scheduled shutdown calls systemShutdown when its
 * single-shot timer fires, and abortShutdown cancels it.
 */
#include "Peripheral/Inspector.h"
#include "Common/Logger.h"

namespace manager {

Inspector::Inspector(MqttClient& mqtt, const QString& base, QObject* parent)
    : ServiceProxy(mqtt, base, parent)
{
    Options options;
    options.logTag = "[Inspector] ";
    options.emptyPayloadAsObject = true;
    setOptions(options);
    // Single-shot, so one scheduled countdown leads to at most one shutdown request.
    m_shutdownTimer.setSingleShot(true);
    QObject::connect(&m_shutdownTimer, &QTimer::timeout, this, &Inspector::systemShutdown);
    QObject::connect(&m_mqtt, &MqttClient::connected, this, &Inspector::refresh);
    subscribe();
}

void Inspector::subscribe()
{
    addRoute("/info", [this](const QJsonObject& o, const QString& t) { onInfoReceived(o, t); });
    addRoute("/status", [this](const QJsonObject& o, const QString& t) { onStatusReceived(o, t); });
    addRoute("/audio", [this](const QJsonObject& o, const QString& t) { onAudioReceived(o, t); });
    // The three statistics routes share one handler, each naming its own map and change signal.
    addRoute("/stats/cpu", [this](const QJsonObject& o, const QString&) {
        onStatsReceived(m_cpu, o, &Inspector::cpuChanged);
    });
    addRoute("/stats/memory", [this](const QJsonObject& o, const QString&) {
        onStatsReceived(m_memory, o, &Inspector::memoryChanged);
    });
    addRoute("/stats/disk", [this](const QJsonObject& o, const QString&) {
        onStatsReceived(m_disks, o, &Inspector::disksChanged);
    });
    subscribeRoutes();
}

void Inspector::refresh()
{
    logInfo("Refreshing data");
    requestGet("/audio");
    requestGet("/stats/memory");
    requestGet("/stats/disk");
    requestGet("/stats/cpu");
}

void Inspector::monitor(int msec)
{
    startMonitor(msec);
}

void Inspector::setStatus(const QString& status)
{
    if (status == m_status)
        return;
    m_status = status;
    logInfo("Status changed : " + clipped(status));
    emit statusChanged();
}

void Inspector::onStatusReceived(const QJsonObject& object, const QString& topic)
{
    logInfo("Processing status topic " + clipped(topic));
    // A missing service flag reads as false and so shows as offline.
    setStatus(object.value("service").toBool() ? "online" : "offline");
}

void Inspector::onInfoReceived(const QJsonObject& object, const QString& topic)
{
    logInfo("Processing info topic " + clipped(topic));
    // Only the version key is written, other keys of the map stay, and infoChanged is emitted
    // after every info message even when the version is unchanged.
    m_info.insert("version", object.value("service").toObject().value("version").toString());
    emit infoChanged();
}

void Inspector::onAudioReceived(const QJsonObject& object, const QString&)
{
    // A missing volume reads as 0.
    const int volume = object.value("internal").toObject().value("volume").toInt();
    // A report equal to the stored volume emits nothing.
    if (volume == audioVolume())
        return;
    m_audio.insert("internal", volume);
    emit audioVolumeChanged();
}

// The statistics are kept as the service reports them.
void Inspector::onStatsReceived(QVariantMap& stats, const QJsonObject& object, void (Inspector::*changed)())
{
    // The whole object replaces the map; a report equal to the last one is not signalled.
    const QVariantMap map = object.toVariantMap();
    if (map == stats)
        return;
    stats = map;
    emit(this->*changed)();
}

void Inspector::setAudioVolume(int value)
{
    logInfo(QString("Setting 'internal' audio volume : %1%").arg(value));
    // The stored volume is not touched here; the property changes only when the service reports
    // the new value on /audio.
    publishJson("/audio/set", QJsonObject{{"internal", QJsonObject{{"volume", value}}}});
}

void Inspector::audioPlay(const QString& file)
{
    logInfo("Playing audio file (card='internal') : " + clipped(file));
    publishJson("/audio/play", QJsonObject{{"device", "internal"}, {"filepath", file}});
}

void Inspector::systemReboot()
{
    logInfo("Requesting System reboot");
    emit systemRebootStarted();
    // Each call starts its own delayed publish, so two quick calls send two requests; the delay
    // lets the started signal reach the screen first.
    QTimer::singleShot(m_powerRequestDelay, this, [this] {
        m_mqtt.publish(QByteArray(), m_base + "/power/reboot/request/1", 0, false);
    });
}

void Inspector::systemShutdown()
{
    logInfo("Requesting System shutdown");
    emit systemShutdownStarted();
    QTimer::singleShot(m_powerRequestDelay, this, [this] {
        m_mqtt.publish(QByteArray(), m_base + "/power/shutdown/request/1", 0, false);
    });
}

void Inspector::scheduleShutdown(int sec)
{
    logInfo(QString("Scheduling System shutdown in : %1 sec(s)").arg(sec));
    // Starting an active timer restarts it, so a second schedule replaces the first countdown; 30
    // sec gives a 30000 msec timer.
    m_shutdownTimer.start(sec * 1000);
}

void Inspector::abortShutdown()
{
    logInfo("Aborting System shutdown");
    m_shutdownTimer.stop();
}

} // namespace manager
