/*
 * Simulates the board controller under "tessel/board". The constructor seeds a random generator,
 * starts an uptime clock and switches nine peripherals on. It then registers get routes that
 * republish one state block each, and set routes that check the request, update state and echo the
 * block back. Temperature and voltage drift randomly within fixed bounds each time the status is
 * published, and so does the light sensor when a fresh display reading is asked for. Power changes
 * are published first and then signalled once per peripheral. LED and buzzer requests are only
 * logged.
 */
#include "BoardService.h"

#include <QDebug>
#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

// The board had been running for a while before the simulator started.
const qint64 kUptimeAtStartSec = 5 * 3600 + 17 * 60;

} // namespace

BoardService::BoardService(manager::MqttClient& mqtt, quint32 seed, QObject* parent)
    : SimulatedService(mqtt, QStringLiteral("tessel/board"), parent), m_random(seed)
{
    // Reported uptime is kUptimeAtStartSec (18000 + 1020 = 19020 s) plus whole seconds since this
    // start: 90500 ms elapsed gives 19020 + 90 = 19110.
    m_uptime.start();
    // These keys are the only ids onPowerSet accepts; peripheralPower returns false for any other
    // id.
    for (const char* id :
         {"display", "ftdi", "mPCIe1", "mPCIe2", "qrReader", "rfidReader", "touch", "usbHost1", "usbHub"})
        m_power.insert(id, true);

    addGetRoute("/info", [this] { publishInfo(); });
    addGetRoute("/status", [this] { publishStatus(); });
    addGetRoute("/config", [this] { publishConfig(); });
    addGetRoute("/display", [this] { publishDisplay(); });
    addGetRoute("/power", [this] { publishPower(); });
    addGetRoute("/audio", [this] { publishAudio(); });
    addRoute(m_base + "/config/set", [this](const QJsonObject& request) { onConfigSet(request); });
    addRoute(m_base + "/power/set", [this](const QJsonObject& request) { onPowerSet(request); });
    addRoute(m_base + "/display/set", [this](const QJsonObject& request) { onDisplaySet(request); });
    addRoute(m_base + "/audio/set", [this](const QJsonObject& request) { onAudioSet(request); });
    addRoute(m_base + "/led/play/request/1", [this](const QJsonObject& request) { onLedPlay(request); });
    // The off request keeps no state, so no later report reflects it.
    addRoute(m_base + "/led/off/request/1",
             [](const QJsonObject&) { qInfo().noquote() << "[Sim] LEDs off"; });
    addRoute(m_base + "/buzzer/play/request/1",
             [this](const QJsonObject& request) { onBuzzerPlay(request); });
}

void BoardService::publishAll()
{
    publishInfo();
    publishStatus();
    publishConfig();
    publishDisplay();
    publishPower();
    publishAudio();
}

void BoardService::publishInfo()
{
    publish(m_base + "/info", {{"device", QJsonObject{{"firmwareVersion", "2.7.0"},
                                                      {"hardwareId", "KB-2201-0042"},
                                                      {"hardwareVersion", "2.1"}}},
                               {"service", QJsonObject{{"version", "1.6.4"}}}});
}

double BoardService::drift(double value, double step, double low, double high)
{
    // generateDouble gives [0,1), mapped to [-1,1) and scaled by step; the result is clamped and
    // rounded to one decimal. Example: 41.5 with step 0.3 and a draw of 0.9 gives 41.5 + 0.8 × 0.3
    // = 41.74, rounded to 41.7; 54.9 + 0.3 clamps to 55.0.
    const double next = value + (m_random.generateDouble() * 2.0 - 1.0) * step;
    return std::round(std::clamp(next, low, high) * 10.0) / 10.0;
}

void BoardService::publishStatus()
{
    // Readings move a little on every report, so that monitoring screens show a live device.
    m_temperature = drift(m_temperature, 0.3, 35.0, 55.0);
    m_voltage = drift(m_voltage, 0.1, 23.6, 24.9);
    // "active" and "poleId" are fixed; only temperature, voltage, ignition and uptime vary between
    // reports.
    const QJsonObject device{{"active", true},
                             {"ignition", m_ignition},
                             {"poleId", "3"},
                             {"temperature", m_temperature},
                             {"voltage", m_voltage},
                             {"uptime", kUptimeAtStartSec + m_uptime.elapsed() / 1000},
                             {"hardwareStatus", QJsonObject{{"rtcFailed", false}}}};
    publish(m_base + "/status", {{"service", true}, {"device", device}});
}

void BoardService::publishConfig()
{
    publish(m_base + "/config", {{"device", QJsonObject{{"delayShutdownFor", m_delayShutdownFor}}}});
}

void BoardService::publishDisplay(bool readSensor)
{
    // The light sensor follows the daylight, as a percentage of its range like the back-light; in
    // automatic mode the back-light follows the sensor.
    if (readSensor) {
        // The sensor drifts as a double and is then truncated back to int: 42 + 2.46 = 44.46,
        // rounded to 44.5, stored as 44.
        m_sensor = int(drift(m_sensor, 3.0, 5.0, 100.0));
        // Integer arithmetic: sensor 44 gives 20 + 352 / 10 = 20 + 35 = 55. A brightness set
        // manually while in auto mode is replaced at the next fresh reading.
        if (m_mode == "auto")
            m_brightness = std::clamp(20 + m_sensor * 8 / 10, 10, 100);
    }
    publish(m_base + "/display", {{"brightness", m_brightness}, {"sensor", m_sensor}, {"mode", m_mode}});
}

void BoardService::publishPower()
{
    QJsonObject power;
    for (auto it = m_power.cbegin(); it != m_power.cend(); ++it)
        power.insert(it.key(), it.value());
    publish(m_base + "/power", power);
}

void BoardService::publishAudio()
{
    publish(m_base + "/audio", {{"mute", m_mute}});
}

void BoardService::setIgnition(bool on)
{
    if (m_ignition == on)
        return;
    m_ignition = on;
    qInfo().noquote() << "[Sim] Ignition " + QString(on ? "on" : "off");
    // The event carries 1 or 0. The status that follows carries the new ignition value and also
    // moves the drifting readings.
    publish(m_base + "/event", {{"name", "IgnitionChanged"}, {"data", on ? 1 : 0}});
    publishStatus();
}

void BoardService::onConfigSet(const QJsonObject& request)
{
    // Expects {"device": {"delayShutdownFor": n}}; a missing level reads as undefined and fails
    // the isDouble check.
    const QJsonValue delay = request.value("device").toObject().value("delayShutdownFor");
    const double seconds = delay.toDouble(-1);
    // Only whole numbers from 0 to 86400 are accepted: 300.5, -5 or the string "300" are rejected
    // and leave the old value.
    if (!delay.isDouble() || seconds < 0 || seconds > 86400 || std::floor(seconds) != seconds) {
        qWarning().noquote() << "[Sim] WARN: Board config: no valid \"delayShutdownFor\"";
    } else {
        m_delayShutdownFor = int(seconds);
        qInfo().noquote() << QString("[Sim] Board shutdown delay : %1 sec(s)").arg(m_delayShutdownFor);
    }
    // The config is republished whether or not the request was accepted, so the requester always
    // sees the value in force.
    publishConfig();
}

void BoardService::onPowerSet(const QJsonObject& request)
{
    QStringList changed;
    // Each key names a peripheral with a boolean value. Unknown ids and non-boolean values are
    // logged and skipped, and a value equal to the current one is skipped silently, so it is
    // neither logged nor signalled.
    for (auto it = request.constBegin(); it != request.constEnd(); ++it) {
        if (!m_power.contains(it.key()) || !it.value().isBool()) {
            qWarning().noquote() << "[Sim] WARN: Board power: ignored \"" + it.key() + "\"";
            continue;
        }
        const bool on = it.value().toBool();
        if (m_power.value(it.key()) == on)
            continue;
        m_power.insert(it.key(), on);
        changed << it.key();
        qInfo().noquote() << "[Sim] Peripheral power " + it.key() + " : " + (on ? "on" : "off");
    }
    // The power report goes out before the signals, and each signal carries the value just stored.
    publishPower();
    for (const QString& id : changed)
        emit peripheralPowerChanged(id, m_power.value(id));
}

void BoardService::onDisplaySet(const QJsonObject& request)
{
    const QJsonValue brightness = request.value("brightness");
    if (brightness.isDouble()) {
        // Rounded, then clamped: 120.6 becomes 121 and then 100; -3 becomes 0.
        m_brightness = std::clamp(int(std::lround(brightness.toDouble())), 0, 100);
        qInfo().noquote() << QString("[Sim] Display brightness : %1").arg(m_brightness);
    } else if (request.contains("brightness")) {
        qWarning().noquote() << "[Sim] WARN: Display: ignored non-numeric brightness";
    }
    const QJsonValue mode = request.value("mode");
    // A non-string mode reads as an empty string, so a present but wrong mode takes the warning
    // branch; a missing key is ignored silently.
    if (mode.toString() == "auto" || mode.toString() == "manual") {
        m_mode = mode.toString();
        qInfo().noquote() << "[Sim] Display brightness mode : " + m_mode;
    } else if (request.contains("mode")) {
        qWarning().noquote() << "[Sim] WARN: Display: ignored mode other than \"auto\" or \"manual\"";
    }
    // Passing false keeps the sensor still, so the echo shows exactly what was set.
    publishDisplay(false);
}

void BoardService::onAudioSet(const QJsonObject& request)
{
    // A missing or non-boolean "mute" leaves the state unchanged, but the current value is still
    // republished.
    if (request.value("mute").isBool()) {
        m_mute = request.value("mute").toBool();
        qInfo().noquote() << "[Sim] Board audio " + QString(m_mute ? "muted" : "unmuted");
    } else {
        qWarning().noquote() << "[Sim] WARN: Board audio: no boolean \"mute\"";
    }
    publishAudio();
}

void BoardService::onLedPlay(const QJsonObject& request)
{
    QStringList steps;
    // Missing "steps" gives an empty array and logs "no steps"; missing colour parts or durations
    // log as 0.
    for (const QJsonValue& step : request.value("steps").toArray()) {
        const QJsonObject color = step.toObject().value("color").toObject();
        steps << QString("(%1,%2,%3) %4 ms")
                     .arg(color.value("r").toInt())
                     .arg(color.value("g").toInt())
                     .arg(color.value("b").toInt())
                     .arg(step.toObject().value("duration").toInt());
    }
    qInfo().noquote() << QString("[Sim] LEDs play x%1 : %2")
                             .arg(request.value("repeat").toInt())
                             .arg(steps.isEmpty() ? QStringLiteral("no steps") : steps.join(", "));
}

void BoardService::onBuzzerPlay(const QJsonObject& request)
{
    // Missing fields log as 0, since toInt on an undefined value yields 0.
    qInfo().noquote() << QString("[Sim] Buzzer : on=%1 msec, off=%2 msec, repeat=%3")
                             .arg(request.value("onMsec").toInt())
                             .arg(request.value("offMsec").toInt())
                             .arg(request.value("repeat").toInt());
}

} // namespace sim
