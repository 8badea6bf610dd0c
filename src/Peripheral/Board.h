/*
 * Exposes the board controller's state as Qt properties. The getters read the caches that the
 * report handlers fill, so a value the board has not reported reads as empty, 0 or false. The
 * writable properties and the slots publish requests. Each value follows only the next report, and
 * its signal fires only when the reported value changes.
 */
#pragma once

#include "Peripheral/ServiceProxy.h"

#include <QJsonObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace manager {

// The board-controller service: identity and health, display back-light and light sensor, audio
// mute, peripheral power switches, the power-off delay, LEDs, buzzer and ignition.
class Board : public ServiceProxy
{
    Q_OBJECT
    Q_PROPERTY(bool ignition READ ignition NOTIFY ignitionChanged)
    Q_PROPERTY(QString poleId READ poleId NOTIFY poleIdChanged)
    Q_PROPERTY(double temperature READ temperature NOTIFY temperatureChanged)
    Q_PROPERTY(double voltage READ voltage NOTIFY voltageChanged)
    Q_PROPERTY(int displayBrightness READ displayBrightness WRITE setDisplayBrightness NOTIFY
                   displayBrightnessChanged)
    Q_PROPERTY(QString displayBrightnessMode READ displayBrightnessMode WRITE setDisplayBrightnessMode NOTIFY
                   displayBrightnessModeChanged)
    Q_PROPERTY(int ambientLightSensor READ ambientLightSensor NOTIFY ambientLightSensorChanged)
    Q_PROPERTY(QVariantMap info READ info NOTIFY infoChanged)
    Q_PROPERTY(bool audioEnabled READ audioEnabled WRITE setAudioEnabled NOTIFY audioEnabledChanged)
    Q_PROPERTY(QVariantList peripherals READ peripherals WRITE setPeripherals NOTIFY peripheralsChanged)
    Q_PROPERTY(bool rtcFailed READ rtcFailed NOTIFY rtcFailedChanged)
    Q_PROPERTY(
        int delayShutdownFor READ delayShutdownFor WRITE setDelayShutdownFor NOTIFY delayShutdownForChanged)
public:
    Board(MqttClient& mqtt, const QString& base, QObject* parent = nullptr);

    // True until a status report or an ignition event says otherwise.
    bool ignition() const { return m_ignition; }
    QString poleId() const { return m_device.value("poleId").toString(); }
    double temperature() const { return m_device.value("temperature").toDouble(); }
    double voltage() const { return m_device.value("voltage").toDouble(); }
    int displayBrightness() const { return m_display.value("brightness").toInt(); }
    QString displayBrightnessMode() const { return m_display.value("mode").toString(); }
    int ambientLightSensor() const { return m_display.value("sensor").toInt(); }
    QVariantMap info() const { return m_info; }
    // Stored as mute and inverted here, so audio reads as enabled before any report.
    bool audioEnabled() const { return !m_audio.value("mute").toBool(); }
    QVariantList peripherals() const;
    bool rtcFailed() const { return m_device.value("rtcFailed").toBool(); }
    // Stays 0 until the board's /config arrives; it is asked for on each connection.
    int delayShutdownFor() const { return m_delayShutdownFor; }
    // Empty before the first status report, then offline, error or online.
    QString status() const { return m_status; }
    // Not a property; uptimeChanged is its signal.
    int uptime() const { return m_device.value("uptime").toInt(); }

    // Only publishes; the value changes when the board reports back.
    void setDelayShutdownFor(int sec);
    // Only logs what it is given; the property is filled from the power reports.
    void setPeripherals(const QVariantList& peripherals);

public slots:
    void refresh();
    void monitor(int msec);
    void setPeripheralPower(const QString& peripheral, bool value);
    void setLedValid();
    void setLedInvalid();
    void setLedTestPattern();
    void setLedOff();
    void setDisplayBrightness(int value);
    void setDisplayBrightnessMode(const QString& value);
    void setAudioEnabled(bool value);
    // A slot so that it can be called by name, as from QML.
    bool peripheralPower(const QString& peripheral) const;
    void playBuzzer(int onMsec, int offMsec, int repeat = 0);

signals:
    void infoChanged();
    void statusChanged();
    void ignitionChanged();
    void poleIdChanged();
    void temperatureChanged();
    void voltageChanged();
    void uptimeChanged();
    void peripheralPowerChanged(const QString& peripheral, bool value);
    void audioEnabledChanged();
    void rtcFailedChanged();
    void displayBrightnessChanged();
    void displayBrightnessModeChanged();
    void ambientLightSensorChanged();
    void peripheralsChanged();
    void delayShutdownForChanged();

protected:
    // The base class's refresh hook runs the same requests as refresh.
    void refreshNow() override { refresh(); }

private:
    void subscribe();
    void onInfoReceived(const QJsonObject& object, const QString& topic);
    void onStatusReceived(const QJsonObject& object, const QString& topic);
    void onConfigReceived(const QJsonObject& object, const QString& topic);
    void onDisplayReceived(const QJsonObject& object, const QString& topic);
    void onPowerReceived(const QJsonObject& object, const QString& topic);
    void onAudioReceived(const QJsonObject& object, const QString& topic);
    void onEventReceived(const QJsonObject& object, const QString& topic);

    void setStatus(const QString& status);
    void setIgnition(bool ignition);
    // Stores value under key of cache when it differs from the held one (compared as the same type).
    bool updateValue(QJsonObject& cache, const QString& key, const QJsonValue& value);
    void playLeds(const char* name, int repeat, const QJsonArray& steps);

    // Keys firmware, hardwareId, hardware and version, all texts.
    QVariantMap m_info;
    QString m_status;
    // Keys poleId, temperature, voltage, uptime and rtcFailed, each written only through
    // updateValue.
    QJsonObject m_device;
    // Keys brightness, sensor and mode.
    QJsonObject m_display;
    // Keyed by the names the service reports, which need not be in the peripheral table.
    QJsonObject m_power;
    // Holds only mute.
    QVariantMap m_audio;
    // Seconds, as the service reports them under delayShutdownFor.
    int m_delayShutdownFor = 0;
    bool m_ignition = true;
};

} // namespace manager
