/*
 * Mirrors a barcode service over MQTT. The constructor routes its /info, /status and /barcode
 * topics to handlers, which fill the info fields, reduce the status report to one status word and
 * emit each scan. enable and disable only publish requests; the status changes when the service
 * reports back.
 */
#include "Peripheral/Barcode.h"
#include "Common/Logger.h"

#include <QJsonValue>

namespace manager {

BarcodeManager::BarcodeManager(MqttClient& mqtt, const QString& base, QObject* parent)
    : ServiceProxy(mqtt, base, parent)
{
    Options options;
    options.rawPayloadOnParseError = true;
    setOptions(options);

    addRoute("/info", [this](const QJsonObject& json, const QString&) { onInfoReceived(json); });
    addRoute("/status", [this](const QJsonObject& json, const QString&) { onStatusReceived(json); });
    addEventRoute("/barcode", [this](const QJsonObject& json, const QString&) { onBarcodeReceived(json); });
    // One wildcard subscription for the whole service.
    m_mqtt.subscribe(m_base + "/#", 0);
}

bool BarcodeManager::enable()
{
    // Sends an empty payload at QoS 0, not retained; the result is whatever the client's publish
    // returns.
    return m_mqtt.publish(QByteArray(), m_base + "/enable", 0, false);
}

bool BarcodeManager::disable()
{
    return m_mqtt.publish(QByteArray(), m_base + "/disable", 0, false);
}

void BarcodeManager::onInfoReceived(const QJsonObject& json)
{
    const QJsonObject device = json.value("device").toObject();
    const QJsonObject service = json.value("service").toObject();
    m_info.firmware = device.value("firmware").toString();
    m_info.manufacturer = device.value("manufacturer").toString();
    m_info.model = device.value("model").toString();
    m_info.type = service.value("type").toString();
    m_info.version = service.value("version").toString();
}

void BarcodeManager::onStatusReceived(const QJsonObject& json)
{
    // A down service reads as offline and an inactive device as error; otherwise the status is
    // enabled or disabled. For example, {service:true, device:{active:true, enabled:false}} gives
    // disabled.
    if (!json.value("service").toBool()) {
        setStatus("offline");
        return;
    }
    const QJsonObject device = json.value("device").toObject();
    if (!device.value("active").toBool())
        setStatus("error");
    else
        setStatus(device.value("enabled").toBool() ? "enabled" : "disabled");
}

void BarcodeManager::onBarcodeReceived(const QJsonObject& json)
{
    // A scan without data emits an empty string.
    emit barcodeScanned(json.value("data").toString());
}

void BarcodeManager::setStatus(const QString& status)
{
    // Repeats are dropped, so statusChanged fires only on a change.
    if (status == m_status)
        return;
    logWarning("Barcode status is : " + clipped(status));
    m_status = status;
    emit statusChanged(status);
}

} // namespace manager
