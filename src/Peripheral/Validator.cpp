/*
 * Proxies the validator service. Info, status and config messages under the base update the reader
 * models, version, vehicle, route, the status with its reason, and the configuration. Event
 * topics, plus the card found and removed topics of the RFID service outside the base, become
 * signals. Enabling or disabling a reader goes through want, which records the wish, and ask,
 * which lets the reader's ReaderRequests decide against the last reported flag and the elapsed
 * clock. ask publishes the enable or disable topic, or arms the reader's single-shot retry timer
 * to ask again. noteReports feeds each info or status report into the requests, and a
 * disconnection resets them.
 */
#include "Peripheral/Validator.h"
#include "Common/Logger.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonValue>
#include <QStringList>

namespace manager {

namespace {
// Full topics of the RFID service, matched exactly and not prefixed by the base.
const QString CardRemovedTopic = QStringLiteral("tessel/rfid/card/removed");
const QString CardFoundTopic = QStringLiteral("tessel/rfid/card/found");
} // namespace

Validator::Validator(MqttClient& mqtt, const QString& base, QObject* parent)
    : ServiceProxy(mqtt, base, parent)
{
    Options options;
    options.logTag = "[Validator] ";
    // An empty payload is parsed as an empty object, so event topics published without a body
    // still reach their handlers.
    options.emptyPayloadAsObject = true;
    setOptions(options);

    QObject::connect(&m_mqtt, &MqttClient::disconnected, this, &Validator::onMqttDisconnected);
    // Only the RFID enable request carries a payload, {"autoread": true} as indented JSON. The
    // barcode enable and both disable requests go out with an empty payload.
    m_rfidReader.enableTopic = QStringLiteral("tessel/rfid/enable");
    m_rfidReader.enablePayload =
        QJsonDocument(QJsonObject{{"autoread", true}}).toJson(QJsonDocument::Indented);
    m_rfidReader.disableTopic = QStringLiteral("tessel/rfid/disable");
    m_barcodeReader.enableTopic = QStringLiteral("tessel/barcode/enable");
    m_barcodeReader.disableTopic = QStringLiteral("tessel/barcode/disable");
    // ask restarts these timers with whatever interval the requests return.
    for (Reader* reader : {&m_rfidReader, &m_barcodeReader})
        reader->retry.setSingleShot(true);
    // On expiry the kept wish is asked again, against the flag the reader model last reported.
    QObject::connect(&m_rfidReader.retry, &QTimer::timeout, this,
                     [this] { ask(m_rfidReader, m_rfid.enabled()); });
    QObject::connect(&m_barcodeReader.retry, &QTimer::timeout, this,
                     [this] { ask(m_barcodeReader, m_barcode.enabled()); });
    // Every time passed to ReaderRequests is this clock's elapsed milliseconds.
    m_clock.start();

    // Registered in subscription order; topics are matched exactly, so the order never decides.
    addRoute("/info", [this](const QJsonObject& json, const QString&) { onInfoReceived(json); });
    addRoute("/status", [this](const QJsonObject& json, const QString&) { onStatusReceived(json); });
    addRoute("/config", [this](const QJsonObject& json, const QString&) { onConfigReceived(json); });
    addEventRoute("/rfid/retry", [this](const QJsonObject&, const QString&) { emit cardRetry(); });
    addEventRoute("/rfid/removed", [](const QJsonObject&, const QString&) {});
    addEventRoute("/rfid/scanned",
                  [this](const QJsonObject& json, const QString&) { onCardScannedReceived(json); });
    addEventRoute("/barcode/scanned",
                  [this](const QJsonObject& json, const QString&) { onBarcodeScannedReceived(json); });
    addEventRoute("/barcode/maintenance/scanned",
                  [this](const QJsonObject& json, const QString&) { emit maintenanceBarcodeScanned(json); });
    // The removed topic is not parsed, so its handler gets an empty object. Both topics are
    // events, so a retained copy is dropped.
    addTopicRoute(
        CardRemovedTopic, [this](const QJsonObject&, const QString&) { emit cardRemoved(); }, false, true);
    addTopicRoute(
        CardFoundTopic, [this](const QJsonObject& json, const QString&) { onCardFound(json); }, true, true);
    subscribeRoutes();
}

QString Validator::cardTypeText(int code)
{
    // Lookup with "Unknown" as the default: a code that is not a key, such as 3, gives "Unknown".
    static const QHash<int, QString> table = {
        {0, "Unknown"},           {1, "ISO14443-4A"},      {2, "ISO14443-4B"},     {4, "MIFARE Classic 1K"},
        {8, "MIFARE Classic 4K"}, {16, "MIFARE Plus 2K"},  {32, "MIFARE Plus 4K"}, {64, "MIFARE Ultralight"},
        {128, "MIFARE Mini"},     {256, "MIFARE DESFire"}, {512, "EMV"},           {32768, "Other"},
    };
    return table.value(code, "Unknown");
}

void Validator::onInfoReceived(const QJsonObject& json)
{
    const QJsonObject device = json.value("device").toObject();
    m_barcode.fromJson(device.value("barcode").toObject());
    m_rfid.fromJson(device.value("rfid").toObject());
    // Reports are recorded before readersReported goes out, so an enable or disable triggered by
    // that signal already decides against this report.
    noteReports();
    // A missing version reads as an empty string. versionChanged is emitted only when the text
    // differs.
    const QString version = json.value("service").toObject().value("version").toString();
    if (version != m_version) {
        m_version = version;
        emit versionChanged();
    }
    emit readersReported();
}

void Validator::onStatusReceived(const QJsonObject& json)
{
    // The reader model first: the reason below reads the reader state of this same message.
    const QJsonObject device = json.value("device").toObject();
    m_rfid.fromJson(device.value("rfid").toObject());
    m_barcode.fromJson(device.value("barcode").toObject());
    noteReports();
    // Runs after the models are parsed, because the RFID reason reads m_rfid.state() from this
    // message.
    applyStatus(json);
    emit readersReported();
}

void Validator::applyStatus(const QJsonObject& json)
{
    // The first failing check wins, in this order: service, init, RFID, clock, route, then barcode
    // and OBU. Vehicle and route are updated only while the service is up.
    if (!json.value("service").toBool()) {
        setStatus("offline");
        setReason("ZUV service down", "#0002");
        return;
    }

    const QString vehicle = json.value("obu").toObject().value("vehicleUuid").toString();
    if (vehicle != m_vehicle) {
        m_vehicle = vehicle;
        emit vehicleChanged();
    }
    const QString route = json.value("route").toObject().value("axisName").toString();
    if (route != m_route) {
        m_route = route;
        emit routeChanged();
    }

    const QJsonObject state = json.value("state").toObject();
    if (state.value("init").toBool()) {
        // Initialisation clears the reason and code entirely.
        setStatus("init");
        setReason(QString(), QString());
        return;
    }
    if (!state.value("hasRfid").toBool()) {
        setStatus("offline");
        if (m_rfid.state() == "Updating")
            setReason("RFID firmware is updating", "#0003");
        else
            setReason("RFID is not operational", "#0004");
        return;
    }
    // Older services do not report the clock; only an explicit false counts.
    if (state.contains("hasNtp") && !state.value("hasNtp").toBool()) {
        setStatus("offline");
        setReason("NTP not synchronized", "#0007");
        return;
    }
    if (!state.value("hasRoute").toBool()) {
        setStatus("out-of-service");
        setReason("No route", "#0006");
        return;
    }
    const bool hasQr = state.value("hasQr").toBool();
    const bool hasObu = state.value("hasObu").toBool();
    // Example: hasRoute true, hasQr false, hasObu true gives "degraded" with "Barcode not
    // operational" and "#0005". With both false the reason is "OBC lost,Barcode not operational".
    if (hasQr && hasObu) {
        setStatus("online");
        setReason(QString(), QString());
        return;
    }
    QStringList missing;
    if (!hasObu)
        missing << "OBC lost";
    if (!hasQr)
        missing << "Barcode not operational";
    setStatus("degraded");
    setReason(missing.join(","), "#0005");
}

QUrl Validator::parseUrl(const QJsonObject& zuv)
{
    // DecodedMode takes host, user and password as plain text. QUrl encodes characters such as '@'
    // or ':' instead of parsing them. Empty credentials are left unset.
    QUrl url;
    url.setScheme("mqtt");
    url.setHost(zuv.value("obu_host").toString(), QUrl::DecodedMode);
    const QString user = zuv.value("obu_username").toString();
    if (!user.isEmpty())
        url.setUserName(user, QUrl::DecodedMode);
    const QString password = zuv.value("obu_password").toString();
    if (!password.isEmpty())
        url.setPassword(password, QUrl::DecodedMode);
    // An out-of-range port would make the whole URL invalid (and blank on the settings screen).
    const int port = zuv.value("obu_port").toString().toInt();
    if (port > 0 && port <= 65535)
        url.setPort(port);
    return url;
}

void Validator::onConfigReceived(const QJsonObject& json)
{
    const QJsonObject validator = json.value("validator").toObject();
    m_config.setObuUrl(parseUrl(json.value("zuv").toObject()));
    // passbackTime is read as a string, so non-numeric text gives 0. QR passback is enabled only
    // by the exact string "true".
    m_config.setPassbackSecs(validator.value("passbackTime").toString().toInt());
    m_config.setPassbackQrEnabled(validator.value("qr_passback").toString() == "true");

    // All configuration lines are logged at warning level.
    logWarning("Config received : ");
    // The OBU password stays out of the log.
    logWarning("OBU URL         : " + clipped(m_config.obuUrl().toString(QUrl::RemovePassword)));
    logWarning(QString("Passback Time   : %1 sec(s)").arg(m_config.passbackSecs()));
    logWarning(QString("Passback QR En  : ") + (m_config.passbackQrEnabled() ? "true" : "false"));
    emit configChanged();
}

void Validator::onCardScannedReceived(const QJsonObject& json)
{
    // The Transaction is local, so receivers must copy what they need during the emission.
    const Transaction transaction(json.value("transaction").toObject());
    emit ticketValidated(transaction);
}

void Validator::onBarcodeScannedReceived(const QJsonObject& json)
{
    const Transaction transaction(json.value("transaction").toObject());
    emit ticketValidated(transaction);
}

void Validator::onCardFound(const QJsonObject& json)
{
    // A missing or non-numeric type reads as 0, which is "Unknown".
    emit cardDetected(json.value("uid").toString(), cardTypeText(json.value("type").toInt()));
}

void Validator::onMqttDisconnected()
{
    // Whatever was on its way is lost, or done without a report that could reach us: once
    // connected again, a reader whose last report disagrees is asked at once.
    for (Reader* reader : {&m_rfidReader, &m_barcodeReader}) {
        reader->requests.reset();
        reader->retry.stop();
    }
    // Applies whatever the status was before. The next status message after reconnecting replaces
    // it.
    setStatus("offline");
    setReason("MQTT Disconnected", "#0001");
}

void Validator::setStatus(const QString& status)
{
    // Only real changes are logged and signalled.
    if (status == m_status)
        return;
    logWarning("Validator status is : " + clipped(status));
    m_status = status;
    emit statusChanged();
}

void Validator::setReason(const QString& reason, const QString& code)
{
    // Reason and code change together, and one reasonChanged is emitted when either differs.
    if (reason == m_reason && code == m_reasonCode)
        return;
    m_reason = reason;
    m_reasonCode = code;
    emit reasonChanged();
}

void Validator::want(Reader& reader, bool reported, bool enable)
{
    // The wish is stored before asking, so later retries and reports decide against it.
    reader.wanted = enable;
    ask(reader, reported);
}

void Validator::ask(Reader& reader, bool reported)
{
    const qint64 now = m_clock.elapsed();
    // Nothing with a negative lookAgainMsec stops the retry timer. A non-negative value restarts
    // it after that many milliseconds.
    const ReaderRequests::Step step = reader.requests.next(reader.wanted, reported, now);
    if (step.send == ReaderRequests::Send::Nothing) {
        if (step.lookAgainMsec < 0)
            reader.retry.stop();
        else
            reader.retry.start(int(step.lookAgainMsec));
        return;
    }
    // Enable goes to the enable topic with the reader's enable payload; disable goes to the
    // disable topic with an empty payload, at QoS 0 and without retain.
    const bool enable = step.send == ReaderRequests::Send::Enable;
    // Not sent (no connection): the timer, if it runs, or the next wish asks again.
    if (!m_mqtt.publish(enable ? reader.enablePayload : QByteArray(),
                        enable ? reader.enableTopic : reader.disableTopic, 0, false))
        return;
    // The request is recorded only once publish succeeds, using the same time the decision used.
    // The timer then stops until a later ask returns a look-again time.
    reader.requests.sent(enable, now);
    reader.retry.stop();
}

void Validator::noteReports()
{
    // Each reader is paired with its model's enabled flag, just parsed from the message being
    // handled.
    const std::pair<Reader*, bool> readers[] = {{&m_rfidReader, m_rfid.enabled()},
                                                {&m_barcodeReader, m_barcode.enabled()}};
    for (const auto& [reader, reported] : readers) {
        reader->requests.reported(reported);
        if (!reader->requests.onItsWay())
            reader->retry.stop();
    }
}

void Validator::enableBarcode()
{
    // Each slot passes the model's current flag as the reported state.
    want(m_barcodeReader, m_barcode.enabled(), true);
}

void Validator::disableBarcode()
{
    want(m_barcodeReader, m_barcode.enabled(), false);
}

void Validator::enableRfid()
{
    want(m_rfidReader, m_rfid.enabled(), true);
}

void Validator::disableRfid()
{
    want(m_rfidReader, m_rfid.enabled(), false);
}

void Validator::saveConfig()
{
    const QUrl url = m_config.obuUrl();
    // Credentials and host are sent fully decoded. port() gives -1 when the URL has no port.
    const QJsonObject zuv{
        {"obu_username", url.userName(QUrl::FullyDecoded)},
        {"obu_password", url.password(QUrl::FullyDecoded)},
        {"obu_host", url.host(QUrl::FullyDecoded)},
        {"obu_port", url.port()},
    };
    // Sent as a JSON number and a JSON boolean.
    const QJsonObject validator{
        {"passbackTime", m_config.passbackSecs()},
        {"qr_passback", m_config.passbackQrEnabled()},
    };
    publishJson("/config/set", QJsonObject{{"zuv", zuv}, {"validator", validator}});
}

void Validator::refreshConfig()
{
    // Publishes the "{ }" payload to base + "/config/get". The answer comes back through the
    // "/config" route.
    m_mqtt.publish(QByteArray("{ }"), m_base + "/config/get", 0, false);
}

} // namespace manager
