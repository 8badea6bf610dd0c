#pragma once

#include "Peripheral/ServiceProxy.h"

#include <QJsonObject>
#include <QString>

namespace manager {

// Proxy of a stand-alone barcode service under a base topic of its own. The application core
// does not create one: barcode results normally arrive through the validator service.
class BarcodeManager : public ServiceProxy
{
    Q_OBJECT
public:
    struct Info
    {
        QString firmware;
        QString manufacturer;
        QString model;
        QString type;
        QString version;
    };

    BarcodeManager(MqttClient& mqtt, const QString& base, QObject* parent = nullptr);

    bool enable();
    bool disable();

    Info info() const { return m_info; }
    QString status() const { return m_status; }

signals:
    void statusChanged(const QString& status);
    void barcodeScanned(const QString& data);
    void deviceError(const QString& descr);

private:
    void onInfoReceived(const QJsonObject& json);
    void onStatusReceived(const QJsonObject& json);
    void onBarcodeReceived(const QJsonObject& json);
    void setStatus(const QString& status);

    Info m_info;
    QString m_status;
};

} // namespace manager
