/*
 * Declares the GPS proxy and its three plain records, which the declarations at the end register
 * with the meta-type system so the change signals can carry them.
 */
#pragma once

#include "Peripheral/ServiceProxy.h"

#include <QDateTime>
#include <QMetaType>
#include <QString>

namespace manager {

// A GPS receiver service. Hands complete records to its listeners instead of QML properties.
class GPSManager : public ServiceProxy
{
    Q_OBJECT
public:
    struct Info
    {
        QString firmware;
        QString manufacturer;
        QString model;
        QString imei;
        bool assisted = false;
        QString type;
        QString version;
    };

    struct Status
    {
        // The device's integer fix value; 0 until a status arrives and again whenever the service
        // reports itself offline.
        int fix = 0;
        // The device's integer state, or -1 when the service reports itself offline.
        int state = 0;
        bool simulation = false;
        QString error;
    };

    struct Telemetry
    {
        double latitude = 0;
        double longitude = 0;
        double altitude = 0;
        double direction = 0;
        double groundSpeed = 0;
        double verticalSpeed = 0;
        double verticalAccuracy = 0;
        double horizontalAccuracy = 0;
        double magneticVariation = 0;
        // The telemetry handler never fills it, so it keeps the default QDateTime, which is
        // invalid.
        QDateTime timestamp;
    };

    GPSManager(MqttClient& mqtt, const QString& base, QObject* parent = nullptr);

    const Info& info() const { return m_info; }
    const Status& status() const { return m_status; }
    const Telemetry& telemetry() const { return m_telemetry; }

public slots:
    bool enable();
    bool disable();

signals:
    void infoChanged(const manager::GPSManager::Info& info);
    void statusChanged(const manager::GPSManager::Status& status);
    void telemetryChanged(const manager::GPSManager::Telemetry& data);

private:
    void onInfoReceived(const QJsonObject& object, const QString& topic);
    void onStatusReceived(const QJsonObject& object, const QString& topic);
    void onTelemetryReceived(const QJsonObject& object, const QString& topic);

    Info m_info;
    Status m_status;
    Telemetry m_telemetry;
};

} // namespace manager

// Together with the registration in the constructor, this lets the records sit in QVariant and
// pass through queued signals.
Q_DECLARE_METATYPE(manager::GPSManager::Info)
Q_DECLARE_METATYPE(manager::GPSManager::Status)
Q_DECLARE_METATYPE(manager::GPSManager::Telemetry)
