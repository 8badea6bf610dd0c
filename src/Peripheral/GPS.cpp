/*
 * Turns the GPS service's info, status and data messages into three records and hands each record,
 * whole, to listeners after every message. The constructor subscribes to everything under the base
 * with one wildcard instead of route by route. enable and disable publish empty messages to their
 * own topics. Parse failures log the raw payload.
 */
#include "Peripheral/GPS.h"

namespace manager {

namespace {

// Telemetry values arrive as numeric texts; plain JSON numbers are taken as well. Anything else
// reads as 0.
double number(const QJsonValue& value)
{
    if (value.isDouble())
        return value.toDouble();
    bool ok = false;
    // A text such as "12.5" gives 12.5; an empty or non-numeric text, a bool, null or a missing
    // key all give 0, so a real zero cannot be told from a missing value.
    const double result = value.toString().toDouble(&ok);
    return ok ? result : 0.0;
}

} // namespace

GPSManager::GPSManager(MqttClient& mqtt, const QString& base, QObject* parent)
    : ServiceProxy(mqtt, base, parent)
{
    // Registering the record types lets them be carried in QVariant and in queued signal
    // connections.
    qRegisterMetaType<manager::GPSManager::Info>();
    qRegisterMetaType<manager::GPSManager::Status>();
    qRegisterMetaType<manager::GPSManager::Telemetry>();

    Options options;
    options.rawPayloadOnParseError = true;
    setOptions(options);
    addRoute("/info", [this](const QJsonObject& o, const QString& t) { onInfoReceived(o, t); });
    addRoute("/status", [this](const QJsonObject& o, const QString& t) { onStatusReceived(o, t); });
    addRoute("/data", [this](const QJsonObject& o, const QString& t) { onTelemetryReceived(o, t); });
    // One wildcard subscription covers all three routes; messages under the base that match no
    // route are dropped by the proxy without being parsed.
    m_mqtt.subscribe(m_base + "/#", 0);
}

bool GPSManager::enable()
{
    // Empty payload, QoS 0, not retained; the result is the client's publish result.
    return m_mqtt.publish(QByteArray(), m_base + "/enable", 0, false);
}

bool GPSManager::disable()
{
    return m_mqtt.publish(QByteArray(), m_base + "/disable", 0, false);
}

void GPSManager::onInfoReceived(const QJsonObject& object, const QString&)
{
    const QJsonObject device = object.value("device").toObject();
    const QJsonObject service = object.value("service").toObject();
    m_info.firmware = device.value("firmware").toString();
    m_info.manufacturer = device.value("manufacturer").toString();
    m_info.model = device.value("model").toString();
    m_info.imei = device.value("imei").toString();
    m_info.assisted = device.value("assisted").toBool();
    m_info.type = service.value("type").toString();
    m_info.version = service.value("version").toString();
    emit infoChanged(m_info);
}

void GPSManager::onStatusReceived(const QJsonObject& object, const QString&)
{
    // A missing service flag also counts as offline. Only state, fix and error are overwritten
    // then, so simulation keeps its last value.
    if (!object.value("service").toBool()) {
        m_status.state = -1;
        m_status.fix = 0;
        m_status.error = QStringLiteral("Manager is offline");
        emit statusChanged(m_status);
        return;
    }
    const QJsonObject device = object.value("device").toObject();
    m_status.fix = device.value("fix").toInt();
    m_status.state = device.value("state").toInt();
    m_status.error = device.value("error").toString();
    m_status.simulation = device.value("simulation").toBool();
    emit statusChanged(m_status);
}

void GPSManager::onTelemetryReceived(const QJsonObject& object, const QString&)
{
    // Every message overwrites all nine values, so a key left out reads as 0 rather than keeping
    // its old value; the timestamp is not set here.
    m_telemetry.latitude = number(object.value("latitude"));
    m_telemetry.longitude = number(object.value("longitude"));
    m_telemetry.altitude = number(object.value("altitude"));
    m_telemetry.direction = number(object.value("direction"));
    m_telemetry.groundSpeed = number(object.value("groundSpeed"));
    m_telemetry.verticalSpeed = number(object.value("verticalSpeed"));
    m_telemetry.verticalAccuracy = number(object.value("verticalAccuracy"));
    m_telemetry.horizontalAccuracy = number(object.value("horizontalAccuracy"));
    m_telemetry.magneticVariation = number(object.value("magneticVariation"));
    emit telemetryChanged(m_telemetry);
}

} // namespace manager
