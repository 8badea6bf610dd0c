#pragma once

#include "Peripheral/ServiceProxy.h"

#include <QString>
#include <QTimer>
#include <QVariantMap>

namespace manager {

// The system service: sound output, reboot and shutdown, and system statistics. Also runs the
// countdown of the shutdown that follows the ignition going off.
class Inspector : public ServiceProxy
{
    Q_OBJECT
    Q_PROPERTY(QVariantMap info READ info NOTIFY infoChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(QVariantMap memory READ memory NOTIFY memoryChanged)
    Q_PROPERTY(QVariantMap cpu READ cpu NOTIFY cpuChanged)
    Q_PROPERTY(QVariantMap disks READ disks NOTIFY disksChanged)
    Q_PROPERTY(int audioVolume READ audioVolume WRITE setAudioVolume NOTIFY audioVolumeChanged)
public:
    // Time between a reboot or shutdown request and its message, so the screen can say so first.
    static constexpr int PowerRequestDelayMsec = 2000;

    Inspector(MqttClient& mqtt, const QString& base, QObject* parent = nullptr);

    QVariantMap info() const { return m_info; }
    QString status() const { return m_status; }
    QVariantMap memory() const { return m_memory; }
    QVariantMap cpu() const { return m_cpu; }
    QVariantMap disks() const { return m_disks; }
    int audioVolume() const { return m_audio.value("internal").toInt(); }

    bool isShutdownScheduled() const { return m_shutdownTimer.isActive(); }
    // The delay before reboot and shutdown requests; tests shorten it.
    int powerRequestDelay() const { return m_powerRequestDelay; }
    void setPowerRequestDelay(int msec) { m_powerRequestDelay = msec; }

public slots:
    void refresh();
    void monitor(int msec);
    void setAudioVolume(int value);
    void audioPlay(const QString& file);
    void systemReboot();
    void systemShutdown();
    void scheduleShutdown(int sec);
    void abortShutdown();

signals:
    void infoChanged();
    void statusChanged();
    void memoryChanged();
    void cpuChanged();
    void disksChanged();
    void audioVolumeChanged();
    void systemRebootStarted();
    void systemShutdownStarted();

protected:
    void refreshNow() override { refresh(); }

private:
    void subscribe();
    void onInfoReceived(const QJsonObject& object, const QString& topic);
    void onStatusReceived(const QJsonObject& object, const QString& topic);
    void onAudioReceived(const QJsonObject& object, const QString& topic);
    void onStatsReceived(QVariantMap& stats, const QJsonObject& object, void (Inspector::*changed)());
    void setStatus(const QString& status);

    QVariantMap m_info;
    QString m_status;
    QVariantMap m_memory;
    QVariantMap m_cpu;
    QVariantMap m_disks;
    QVariantMap m_audio;
    QTimer m_shutdownTimer;
    int m_powerRequestDelay = PowerRequestDelayMsec;
};

} // namespace manager
