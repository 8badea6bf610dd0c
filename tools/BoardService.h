#pragma once

#include "SimulatedService.h"

#include <QElapsedTimer>
#include <QMap>
#include <QRandomGenerator>

namespace sim {

// The board controller ("tessel/board"): identity and health readings that drift a little on
// every report, the ignition input, display back-light and light sensor, audio mute, the power
// switches of the peripherals and the shutdown delay. LED and buzzer requests are only logged.
class BoardService : public SimulatedService
{
    Q_OBJECT
public:
    BoardService(manager::MqttClient& mqtt, quint32 seed, QObject* parent = nullptr);

    void publishAll() override;
    void publishInfo();
    void publishStatus();
    void publishConfig();
    // A fresh report reads the light sensor; the echo of a change reports what was set.
    void publishDisplay(bool readSensor = true);
    void publishPower();
    void publishAudio();

    bool ignition() const { return m_ignition; }
    // Announces the change as an event and a fresh status, as the controller does.
    void setIgnition(bool on);

    bool peripheralPower(const QString& id) const { return m_power.value(id, false); }

signals:
    void peripheralPowerChanged(const QString& id, bool on);

private:
    void onConfigSet(const QJsonObject& request);
    void onPowerSet(const QJsonObject& request);
    void onDisplaySet(const QJsonObject& request);
    void onAudioSet(const QJsonObject& request);
    void onLedPlay(const QJsonObject& request);
    void onBuzzerPlay(const QJsonObject& request);
    double drift(double value, double step, double low, double high);

    QRandomGenerator m_random;
    QElapsedTimer m_uptime;
    bool m_ignition = true;
    double m_temperature = 41.5;
    double m_voltage = 24.3;
    int m_sensor = 42; // percent
    int m_brightness = 80;
    QString m_mode = QStringLiteral("auto");
    bool m_mute = false;
    int m_delayShutdownFor = 360;
    QMap<QString, bool> m_power;
};

} // namespace sim
