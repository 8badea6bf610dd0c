/*
 * Mirrors the board-controller service over MQTT. Routed handlers compare each reported field with
 * the cached one (one JSON object per topic) and emit that field's signal only when it changes;
 * the getters read those caches. Setters and the LED, buzzer and power calls only publish
 * requests, so a value such as the shutdown delay changes here only when the service reports it
 * back. On every broker connection the state topics are asked for again, together with /config.
 */
#include "Peripheral/Board.h"
#include "Common/Logger.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>

namespace manager {

namespace {

// id is the key that /power reports use, since peripherals() looks up the power cache by it; label
// is the text shown for it.
struct Peripheral
{
    const char* id;
    const char* label;
};

// Ordered by id; labels are translated when the list is read.
const Peripheral Peripherals[] = {
    {"display", QT_TRANSLATE_NOOP("manager::Board", "Display")},
    {"ftdi", QT_TRANSLATE_NOOP("manager::Board", "FTDI")},
    {"mPCIe1", QT_TRANSLATE_NOOP("manager::Board", "mPCIe #1")},
    {"mPCIe2", QT_TRANSLATE_NOOP("manager::Board", "mPCIe #2")},
    {"qrReader", QT_TRANSLATE_NOOP("manager::Board", "QR Reader")},
    {"rfidReader", QT_TRANSLATE_NOOP("manager::Board", "RFID Reader")},
    {"touch", QT_TRANSLATE_NOOP("manager::Board", "Touch")},
    {"usbHost1", QT_TRANSLATE_NOOP("manager::Board", "USB Host")},
    {"usbHub", QT_TRANSLATE_NOOP("manager::Board", "USB Hub")},
};

// Builds one pattern step; for example, ledStep(0, 255, 0, 100) gives
// {"color":{"r":0,"g":255,"b":0},"duration":100}.
QJsonObject ledStep(int r, int g, int b, int duration)
{
    return QJsonObject{{"color", QJsonObject{{"r", r}, {"g", g}, {"b", b}}}, {"duration", duration}};
}

// Debug lines go straight to qDebug with the board prefix, unquoted.
void logDebug(const QString& text)
{
    qDebug().noquote() << "[Board] " + text;
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Any JSON value as plain text: strings as they are, numbers and flags printed, containers as JSON.
QString valueText(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        // Numbers use the shortest form, so 1.0 prints as 1 and 0 as 0, which is the text the
        // ignition event compares against.
        return QString::number(value.toDouble());
    case QJsonValue::Bool:
        return boolText(value.toBool());
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    default:
        // Null and undefined give empty text.
        return QString();
    }
}

} // namespace

Board::Board(MqttClient& mqtt, const QString& base, QObject* parent) : ServiceProxy(mqtt, base, parent)
{
    Options options;
    options.logTag = "[Board] ";
    options.emptyPayloadAsObject = true;
    setOptions(options);
    // Runs on each connection to the broker, reconnects included, so the cached state is asked for
    // again after a drop.
    QObject::connect(&m_mqtt, &MqttClient::connected, this, [this] {
        refresh();
        // The shutdown delay is held against the board's own value: it must be known from the
        // start, not only once the board happens to announce it.
        requestGet("/config");
    });
    subscribe();
}

void Board::subscribe()
{
    addRoute("/info", [this](const QJsonObject& o, const QString& t) { onInfoReceived(o, t); });
    addRoute("/status", [this](const QJsonObject& o, const QString& t) { onStatusReceived(o, t); });
    addRoute("/config", [this](const QJsonObject& o, const QString& t) { onConfigReceived(o, t); });
    addRoute("/display", [this](const QJsonObject& o, const QString& t) { onDisplayReceived(o, t); });
    addRoute("/power", [this](const QJsonObject& o, const QString& t) { onPowerReceived(o, t); });
    addRoute("/audio", [this](const QJsonObject& o, const QString& t) { onAudioReceived(o, t); });
    addEventRoute("/event", [this](const QJsonObject& o, const QString& t) { onEventReceived(o, t); });
    subscribeRoutes();
}

// Only the state topics are asked for here. /config is asked for on connect and nothing here asks
// for /info, so info arrives only when the board publishes it.
void Board::refresh()
{
    logInfo("Refreshing data");
    requestGet("/status");
    requestGet("/display");
    requestGet("/power");
    requestGet("/audio");
}

void Board::monitor(int msec)
{
    startMonitor(msec);
}

// Returns true only when it stored something. With no key held yet, held becomes the neutral value
// of value's type. A first temperature of 0 then equals it, so nothing is stored and no signal
// fires, while a first 21.5 is stored and reported. A value of another type, such as an object, is
// always stored the first time.
bool Board::updateValue(QJsonObject& cache, const QString& key, const QJsonValue& value)
{
    QJsonValue held = cache.value(key);
    if (held.isUndefined()) {
        // Nothing reported yet reads as the neutral value of the type.
        if (value.isString())
            held = QString();
        else if (value.isDouble())
            held = 0.0;
        else if (value.isBool())
            held = false;
    }
    if (held == value)
        return false;
    cache.insert(key, value);
    return true;
}

void Board::setStatus(const QString& status)
{
    if (status == m_status)
        return;
    m_status = status;
    logInfo("Status changed : " + clipped(status));
    emit statusChanged();
}

// m_ignition starts true, so a first report of ignition on emits nothing, while a report of off
// does.
void Board::setIgnition(bool ignition)
{
    if (ignition == m_ignition)
        return;
    m_ignition = ignition;
    logDebug("Ignition changed : " + boolText(ignition));
    emit ignitionChanged();
}

void Board::onStatusReceived(const QJsonObject& object, const QString& topic)
{
    logDebug("Processing status topic " + clipped(topic));
    // Offline and error end the handling here, so ignition and the device fields keep their last
    // values.
    if (!object.value("service").toBool()) {
        setStatus("offline");
        return;
    }
    const QJsonObject device = object.value("device").toObject();
    if (!device.value("active").toBool()) {
        setStatus("error");
        return;
    }
    setStatus("online");
    setIgnition(device.value("ignition").toBool());

    // A field missing from the report reads as empty or 0 and replaces the held value like any
    // other.
    const QString poleId = device.value("poleId").toString();
    if (updateValue(m_device, "poleId", poleId)) {
        logDebug("Pole Id changed : " + clipped(poleId));
        emit poleIdChanged();
    }
    const double temperature = device.value("temperature").toDouble();
    if (updateValue(m_device, "temperature", temperature)) {
        logDebug("Temperature changed : " + QString::number(temperature));
        emit temperatureChanged();
    }
    const double voltage = device.value("voltage").toDouble();
    if (updateValue(m_device, "voltage", voltage)) {
        logDebug("Voltage changed : " + QString::number(voltage));
        emit voltageChanged();
    }
    const int uptime = device.value("uptime").toInt();
    if (updateValue(m_device, "uptime", uptime)) {
        logDebug("Uptime changed : " + QString::number(uptime));
        emit uptimeChanged();
    }
    // Nested under hardwareStatus; when missing it reads as false, which is logged as OK.
    const bool rtcFailed = device.value("hardwareStatus").toObject().value("rtcFailed").toBool();
    if (updateValue(m_device, "rtcFailed", rtcFailed)) {
        logDebug(QString("RTC Status changed : ") + (rtcFailed ? "FAIL" : "OK"));
        emit rtcFailedChanged();
    }
}

void Board::onInfoReceived(const QJsonObject& object, const QString& topic)
{
    logInfo("Processing info topic " + clipped(topic));
    const QJsonObject device = object.value("device").toObject();
    // Every message rewrites all four entries and emits infoChanged, even when nothing differs.
    // The board's firmwareVersion and hardwareVersion are stored as firmware and hardware.
    m_info.insert("firmware", device.value("firmwareVersion").toString());
    m_info.insert("hardwareId", device.value("hardwareId").toString());
    m_info.insert("hardware", device.value("hardwareVersion").toString());
    m_info.insert("version", object.value("service").toObject().value("version").toString());
    emit infoChanged();
}

void Board::onConfigReceived(const QJsonObject& object, const QString& topic)
{
    logInfo("Processing config topic " + clipped(topic));
    // A missing delay reads as 0. This is the only place m_delayShutdownFor is written, so
    // setDelayShutdownFor takes effect only when the board echoes its config.
    const int delay = object.value("device").toObject().value("delayShutdownFor").toInt();
    if (delay == m_delayShutdownFor)
        return;
    logInfo(QString("Board shutdown delay changed : %1 sec(s)").arg(delay));
    m_delayShutdownFor = delay;
    emit delayShutdownForChanged();
}

void Board::onDisplayReceived(const QJsonObject& object, const QString&)
{
    // Each message is taken as the whole display state: a field it lacks reads as 0 or empty and
    // replaces the held one.
    const int brightness = object.value("brightness").toInt();
    if (updateValue(m_display, "brightness", brightness)) {
        logDebug("Display brightness changed : " + QString::number(brightness));
        emit displayBrightnessChanged();
    }
    const int sensor = object.value("sensor").toInt();
    if (updateValue(m_display, "sensor", sensor)) {
        logDebug("Display sensor changed : " + QString::number(sensor));
        emit ambientLightSensorChanged();
    }
    const QString mode = object.value("mode").toString();
    if (updateValue(m_display, "mode", mode)) {
        logDebug("Display brightness mode changed : " + clipped(mode));
        emit displayBrightnessModeChanged();
    }
}

void Board::onPowerReceived(const QJsonObject& object, const QString&)
{
    bool changed = false;
    // QJsonObject iterates in ascending key order.
    for (auto it = object.begin(); it != object.end(); ++it) {
        // Null entries are skipped; a non-boolean value counts as off.
        if (it.value().isNull())
            continue;
        const bool on = it.value().toBool();
        // A key seen for the first time counts as a change even when it is off; for example, a
        // first {"usbHub":false} emits peripheralPowerChanged("usbHub", false).
        if (m_power.contains(it.key()) && m_power.value(it.key()).toBool() == on)
            continue;
        logInfo("Peripheral power changed '" + clipped(it.key()) + "' : " + boolText(on));
        m_power.insert(it.key(), on);
        changed = true;
        emit peripheralPowerChanged(it.key(), on);
    }
    // The per-key signals fire inside the loop; the list signal fires once, after them, however
    // many keys changed.
    if (changed)
        emit peripheralsChanged();
}

void Board::onAudioReceived(const QJsonObject& object, const QString&)
{
    const bool mute = object.value("mute").toBool();
    // With no mute held yet, this compares against false, so a first report of not muted emits
    // nothing.
    if (mute == m_audio.value("mute").toBool())
        return;
    m_audio.insert("mute", mute);
    emit audioEnabledChanged();
}

void Board::onEventReceived(const QJsonObject& object, const QString&)
{
    const QString name = object.value("name").toString();
    const QString data = valueText(object.value("data"));
    logInfo("Event received : " + clipped(name) + " [" + clipped(data) + "]");
    // Data 0 or "0" turns ignition off. Any other text turns it on, including the empty text from
    // missing data.
    if (name == "IgnitionChanged")
        setIgnition(data != "0");
}

// Builds the list in table order, translating each label in the context the table marks it for; a
// peripheral never reported has value false.
QVariantList Board::peripherals() const
{
    QVariantList list;
    for (const Peripheral& p : Peripherals) {
        list.append(QVariantMap{{"item", QString::fromLatin1(p.id)},
                                {"descr", tr(p.label)},
                                {"value", peripheralPower(QString::fromLatin1(p.id))}});
    }
    return list;
}

bool Board::peripheralPower(const QString& peripheral) const
{
    // Unknown names read as false.
    return m_power.value(peripheral).toBool();
}

// The list is built from the service's report; it cannot be written.
void Board::setPeripherals(const QVariantList& peripherals)
{
    QStringList items;
    for (const QVariant& p : peripherals)
        items.append(valueText(QJsonValue::fromVariant(p)));
    logWarning("--- SET PERIPHERALS : [" + clipped(items.join(", ")) + "]");
}

void Board::setDelayShutdownFor(int sec)
{
    // An unchanged delay sends nothing. Otherwise only the request goes out, and the held value
    // waits for the board's /config report.
    if (sec == m_delayShutdownFor)
        return;
    logInfo(QString("Setting board shutdown delay : %1 sec(s)").arg(sec));
    // For example, 30 sends {"device":{"delayShutdownFor":30}}.
    publishJson("/config/set", QJsonObject{{"device", QJsonObject{{"delayShutdownFor", sec}}}});
}

void Board::setPeripheralPower(const QString& peripheral, bool value)
{
    logInfo("Setting peripheral power: " + clipped(peripheral) + " (" + boolText(value) + ")");
    // The name becomes the JSON key; for example, ("touch", false) sends {"touch":false}.
    publishJson("/power/set", QJsonObject{{peripheral, value}});
}

void Board::setDisplayBrightness(int value)
{
    logInfo(QString("Setting display brightness : %1").arg(value));
    publishJson("/display/set", QJsonObject{{"brightness", value}});
}

void Board::setDisplayBrightnessMode(const QString& value)
{
    logInfo("Setting display brightness mode : " + clipped(value));
    publishJson("/display/set", QJsonObject{{"mode", value}});
}

void Board::setAudioEnabled(bool value)
{
    logInfo("Setting audio enabled : " + boolText(value));
    // The service takes a mute flag, so enabled is sent inverted.
    publishJson("/audio/set", QJsonObject{{"mute", !value}});
}

void Board::playLeds(const char* name, int repeat, const QJsonArray& steps)
{
    logInfo(QString("Setting LEDs to : ") + name);
    // Every pattern goes to the same request topic; name is used only in the log.
    publishJson("/led/play/request/1", QJsonObject{{"repeat", repeat}, {"steps", steps}});
}

void Board::setLedValid()
{
    // Green for 100 then dark for 50, with repeat 3.
    playLeds("VALID", 3, {ledStep(0, 255, 0, 100), ledStep(0, 0, 0, 50)});
}

void Board::setLedInvalid()
{
    playLeds("INVALID", 3, {ledStep(255, 0, 0, 100), ledStep(0, 0, 0, 50)});
}

void Board::setLedTestPattern()
{
    // Red for 1000, dark for 200, green for 1000, dark for 200, with repeat 30.
    playLeds(
        "TEST", 30,
        {ledStep(255, 0, 0, 1000), ledStep(0, 0, 0, 200), ledStep(0, 255, 0, 1000), ledStep(0, 0, 0, 200)});
}

void Board::setLedOff()
{
    // Sends an empty payload at QoS 0, not retained, straight through the client without a log
    // line.
    m_mqtt.publish(QByteArray(), m_base + "/led/off/request/1", 0, false);
}

void Board::playBuzzer(int onMsec, int offMsec, int repeat)
{
    logInfo(
        QString("Playing buzzer : on=%1 msec, off=%2 msec, repeat=%3").arg(onMsec).arg(offMsec).arg(repeat));
    // For example, playBuzzer(200, 100) sends {"onMsec":200,"offMsec":100,"repeat":0}.
    publishJson("/buzzer/play/request/1",
                QJsonObject{{"onMsec", onMsec}, {"offMsec", offMsec}, {"repeat", repeat}});
}

} // namespace manager
