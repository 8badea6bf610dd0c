/*
 * Simulates the validator service under its base topic. It answers info, status and config get
 * requests, applies config/set requests, and publishes scan results and card events when the
 * simulator asks. Status combines one status word with the live state of the card reader and
 * barcode services, whose reportNeeded signals cause a fresh status publication. Configuration is
 * held as text and republished after every set request, even when some fields were rejected.
 */
#include "ValidatorService.h"

#include <QDebug>
#include <QJsonDocument>

#include <cmath>

namespace sim {

namespace {

// A whole number carried as a JSON number or as decimal text; false when it is neither.
bool readInteger(const QJsonValue& value, qint64& out)
{
    // A double must be whole and at most 1e15 in magnitude before the cast: 8080.0 passes and 80.5
    // fails. Text is trimmed and must parse completely, so " 443 " passes and "443x" fails.
    // Booleans, null, arrays and objects fail.
    if (value.isDouble()) {
        const double number = value.toDouble();
        if (std::floor(number) != number || std::fabs(number) > 1e15)
            return false;
        out = qint64(number);
        return true;
    }
    if (value.isString()) {
        bool ok = false;
        out = value.toString().trimmed().toLongLong(&ok);
        return ok;
    }
    return false;
}

} // namespace

ValidatorService::ValidatorService(manager::MqttClient& mqtt, manager::MqttClient& rfidMqtt,
                                   manager::MqttClient& barcodeMqtt, QObject* parent)
    : SimulatedService(mqtt, QStringLiteral("tessel/zuv"), parent), m_rfid(rfidMqtt), m_barcode(barcodeMqtt)
{
    addGetRoute("/info", [this] { publishInfo(); });
    addGetRoute("/status", [this] { publishStatus(); });
    addGetRoute("/config", [this] { publishConfig(); });
    addRoute(m_base + "/config/set", [this](const QJsonObject& request) { onConfigSet(request); });

    connect(&m_rfid, &CardReaderService::reportNeeded, this, [this] { publishStatus(); });
    connect(&m_barcode, &BarcodeService::reportNeeded, this, [this] { publishStatus(); });
}

const QStringList& ValidatorService::statusWords()
{
    static const QStringList words{"online",  "degraded", "out-of-service", "init",
                                   "offline", "updating", "no-ntp"};
    return words;
}

bool ValidatorService::setStatus(const QString& status)
{
    // An unknown word changes nothing and publishes nothing; a known word republishes the status
    // even when it is unchanged.
    if (!statusWords().contains(status))
        return false;
    if (m_status != status) {
        m_status = status;
        qInfo().noquote() << "[Sim] Validator status : " + status;
    }
    publishStatus();
    return true;
}

void ValidatorService::publishAll()
{
    // The reader and barcode topics go out before the validator's own.
    m_rfid.publishAll();
    m_barcode.publishAll();
    publishInfo();
    publishStatus();
    publishConfig();
}

void ValidatorService::publishInfo()
{
    publish(m_base + "/info",
            {{"device", QJsonObject{{"rfid", m_rfid.infoJson()}, {"barcode", m_barcode.infoJson()}}},
             {"service", QJsonObject{{"version", "3.4.1"}}}});
}

void ValidatorService::publishStatus(bool quiet)
{
    publish(m_base + "/status", statusJson(), quiet);
}

QJsonObject ValidatorService::statusJson() const
{
    // Each status word is what the service reports in that condition: "degraded" has lost the
    // on-board unit, "out-of-service" has no route, "offline" is the service itself down,
    // "updating" has the card reader loading firmware, "no-ntp" has an unsynchronised clock.
    const bool hasRoute = m_status != "out-of-service";
    // The "updating" word overrides the reader: hasRfid becomes false and the reader's state
    // becomes Updating, whatever the reader reports.
    const bool updating = m_status == "updating";
    const QJsonObject state{{"init", m_status == "init"},     {"hasRfid", m_rfid.active() && !updating},
                            {"hasNtp", m_status != "no-ntp"}, {"hasRoute", hasRoute},
                            {"hasQr", m_barcode.active()},    {"hasObu", m_status != "degraded"}};
    QJsonObject rfid = m_rfid.statusJson();
    if (updating)
        rfid.insert("state", int(CardReaderService::Updating));
    // The service flag is false only for "offline"; the axis name is empty while the status is
    // "out-of-service".
    return {{"service", m_status != "offline"},
            {"device", QJsonObject{{"rfid", rfid}, {"barcode", m_barcode.statusJson()}}},
            {"obu", QJsonObject{{"vehicleUuid", m_vehicle}}},
            {"route", QJsonObject{{"axisName", hasRoute ? m_route : QString()}}},
            {"state", state}};
}

void ValidatorService::publishConfig()
{
    publish(m_base + "/config",
            {{"zuv", QJsonObject{{"obu_host", m_obuHost},
                                 {"obu_username", m_obuUsername},
                                 {"obu_password", m_obuPassword},
                                 {"obu_port", m_obuPort}}},
             {"validator", QJsonObject{{"passbackTime", m_passbackTime}, {"qr_passback", m_qrPassback}}}});
}

void ValidatorService::onConfigSet(const QJsonObject& request)
{
    // The user interface sends numbers and a boolean; older tools send text. Both are taken,
    // and the configuration is published back in the service's own text form.
    const QJsonObject zuv = request.value("zuv").toObject();
    const QJsonObject validator = request.value("validator").toObject();
    QStringList rejected;

    // Non-string values for these fields are ignored without being listed as rejected. Only the
    // host is trimmed.
    if (zuv.value("obu_host").isString())
        m_obuHost = zuv.value("obu_host").toString().trimmed();
    if (zuv.value("obu_username").isString())
        m_obuUsername = zuv.value("obu_username").toString();
    if (zuv.value("obu_password").isString())
        m_obuPassword = zuv.value("obu_password").toString();
    if (zuv.contains("obu_port")) {
        qint64 port = 0;
        // 1883 is stored as "1883", while 0 or any negative value stores an empty port; a port
        // above 65535 or a non-integer is rejected and the old value kept.
        if (!readInteger(zuv.value("obu_port"), port) || port > 65535)
            rejected << "obu_port";
        else
            m_obuPort = port > 0 ? QString::number(port) : QString(); // -1: no port in the URL
    }
    if (validator.contains("passbackTime")) {
        qint64 seconds = 0;
        // Accepts 0..86400 seconds and stores it as text.
        if (!readInteger(validator.value("passbackTime"), seconds) || seconds < 0 || seconds > 86400)
            rejected << "passbackTime";
        else
            m_passbackTime = QString::number(seconds);
    }
    if (validator.contains("qr_passback")) {
        const QJsonValue flag = validator.value("qr_passback");
        // Only a JSON boolean or the exact text "true" or "false" is accepted; "TRUE" is rejected.
        if (flag.isBool())
            m_qrPassback = flag.toBool() ? "true" : "false";
        else if (flag.isString() && (flag.toString() == "true" || flag.toString() == "false"))
            m_qrPassback = flag.toString();
        else
            rejected << "qr_passback";
    }
    // Rejected fields keep their previous values, while valid fields of the same request are
    // already applied.
    if (!rejected.isEmpty())
        qWarning().noquote() << "[Sim] WARN: Validator config: ignored invalid " + rejected.join(", ");
    // The password is a secret: never in the log.
    const QString obu = (m_obuUsername.isEmpty() ? QString() : m_obuUsername + "@") + m_obuHost +
                        (m_obuPort.isEmpty() ? QString() : ":" + m_obuPort);
    qInfo().noquote() << QString("[Sim] Validator config : OBU %1, passback %2 sec(s), QR passback %3")
                             .arg(obu, m_passbackTime, m_qrPassback);
    publishConfig();
}

void ValidatorService::publishCardResult(const QJsonObject& transaction)
{
    publish(m_base + "/rfid/scanned", {{"transaction", transaction}});
}

void ValidatorService::publishBarcodeResult(const QJsonObject& transaction)
{
    publish(m_base + "/barcode/scanned", {{"transaction", transaction}});
}

void ValidatorService::publishRetry()
{
    publish(m_base + "/rfid/retry", QJsonObject());
}

void ValidatorService::publishCardRemoved()
{
    publish(m_base + "/rfid/removed", QJsonObject());
}

void ValidatorService::publishMaintenanceBarcode(const QJsonObject& content)
{
    publish(m_base + "/barcode/maintenance/scanned", content);
}

QByteArray ValidatorService::serviceDownPayload()
{
    // Builds the same indented JSON that publishServiceDown() sends, as raw bytes for callers that
    // publish it themselves.
    return QJsonDocument(QJsonObject{{"service", false}}).toJson(QJsonDocument::Indented);
}

void ValidatorService::publishServiceDown()
{
    publish(m_base + "/status", QJsonObject{{"service", false}});
}

} // namespace sim
