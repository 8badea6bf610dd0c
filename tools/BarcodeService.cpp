/*
 * Simulates the barcode reader service under the "tessel/barcode" topic tree, keeping two flags:
 * m_enabled set by enable and disable requests, and m_active set by the board's power switch. The
 * reader counts as enabled only when both flags are true. statusJson builds the status from those
 * flags, and infoJson adds fixed identification for the validator service to embed. Requests that
 * change a flag log the change, publish a fresh status and emit reportNeeded. Scanned codes go out
 * as raw text on the barcode topic.
 */
#include "BarcodeService.h"

#include <QDebug>

namespace sim {

BarcodeService::BarcodeService(manager::MqttClient& mqtt, QObject* parent)
    : SimulatedService(mqtt, QStringLiteral("tessel/barcode"), parent)
{
    addRoute(m_base + "/enable", [this](const QJsonObject&) { setEnabled(true); });
    addRoute(m_base + "/disable", [this](const QJsonObject&) { setEnabled(false); });
    // addGetRoute is given only the suffix, while addRoute above is given the full topic built
    // from m_base.
    addGetRoute("/info", [this] { publishInfo(); });
    addGetRoute("/status", [this] { publishStatus(); });
}

void BarcodeService::publishAll()
{
    publishInfo();
    publishStatus();
}

void BarcodeService::publishInfo()
{
    publish(m_base + "/info",
            {{"device", QJsonObject{{"firmware", "1.9.3"}, {"manufacturer", "Tessel"}, {"model", "QR-200"}}},
             {"service", QJsonObject{{"version", "1.3.0"}, {"type", "qr"}}}});
}

void BarcodeService::publishStatus(bool quiet)
{
    publish(m_base + "/status", {{"service", true}, {"device", statusJson()}}, quiet);
}

void BarcodeService::setEnabled(bool enabled)
{
    if (m_enabled != enabled) {
        m_enabled = enabled;
        qInfo().noquote() << "[Sim] Barcode reader " + QString(enabled ? "enabled" : "disabled");
    }
    // The status is published and reportNeeded is emitted even when the request repeats the
    // current value, so every enable or disable request gets an answer.
    publishStatus();
    emit reportNeeded();
}

void BarcodeService::setActive(bool active)
{
    // Unlike setEnabled, an unchanged power state returns at once without publishing or
    // signalling.
    if (m_active == active)
        return;
    m_active = active;
    qInfo().noquote() << "[Sim] Barcode reader " + QString(active ? "powered on" : "powered off");
    publishStatus();
    emit reportNeeded();
}

QJsonObject BarcodeService::infoJson() const
{
    // Starting from statusJson puts the active and enabled flags in the validator's info next to
    // the identification, which matches the device block of publishInfo.
    QJsonObject json = statusJson();
    json.insert("firmware", "1.9.3");
    json.insert("manufacturer", "Tessel");
    json.insert("model", "QR-200");
    return json;
}

QJsonObject BarcodeService::statusJson() const
{
    // A powered-off reader reads nothing, whatever was requested.
    return {{"active", m_active}, {"enabled", enabled()}};
}

void BarcodeService::publishScanned(const QString& data)
{
    publish(m_base + "/barcode", {{"data", data}});
}

} // namespace sim
