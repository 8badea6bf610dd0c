#pragma once

#include "BarcodeService.h"
#include "CardReaderService.h"
#include "SimulatedService.h"

#include <QStringList>

namespace sim {

// The validator service ("tessel/zuv"): its info, status and configuration, and the results of
// the validations. It owns the card and barcode readers and reports them in its messages.
class ValidatorService : public SimulatedService
{
    Q_OBJECT
public:
    // The readers may have broker connections of their own (each service logging in as itself).
    ValidatorService(manager::MqttClient& mqtt, manager::MqttClient& rfidMqtt,
                     manager::MqttClient& barcodeMqtt, QObject* parent = nullptr);

    void publishAll() override;
    void publishInfo();
    void publishStatus(bool quiet = false);
    void publishConfig();

    // The service's own condition, one of statusWords(); the readers' power adds to it.
    QString status() const { return m_status; }
    bool setStatus(const QString& status);
    static const QStringList& statusWords();
    // The service validates only while it is up with a route (and its reader and clock are fine).
    bool validating() const { return m_status == "online" || m_status == "degraded"; }

    CardReaderService& rfid() { return m_rfid; }
    BarcodeService& barcode() { return m_barcode; }

    void publishCardResult(const QJsonObject& transaction);
    void publishBarcodeResult(const QJsonObject& transaction);
    void publishRetry();
    // The card taken off the reader, as the validator reports it.
    void publishCardRemoved();
    // A configuration barcode read while a technician is logged in.
    void publishMaintenanceBarcode(const QJsonObject& content);
    // Service stopping: the same message as its last will.
    void publishServiceDown();

    // The last will of the service's broker connection.
    static QByteArray serviceDownPayload();

private:
    void onConfigSet(const QJsonObject& request);
    QJsonObject statusJson() const;

    CardReaderService m_rfid;
    BarcodeService m_barcode;
    QString m_status = QStringLiteral("online");
    QString m_route = QStringLiteral("X95 Syntagma - Airport");
    QString m_vehicle = QStringLiteral("5f0c2a9e-61b4-4d7e-9a51-0e2d7c3b8a14");

    // Configuration, held in the form the service publishes it (decimal text, "true"/"false").
    QString m_obuHost = QStringLiteral("192.168.10.1");
    QString m_obuPort = QStringLiteral("1883");
    QString m_obuUsername = QStringLiteral("validator");
    QString m_obuPassword = QStringLiteral("obu-sim-pass");
    QString m_passbackTime = QStringLiteral("60");
    QString m_qrPassback = QStringLiteral("true");
};

} // namespace sim
