#pragma once

#include "Model/Transaction.h"
#include "Model/ValidatorBarcode.h"
#include "Model/ValidatorConfig.h"
#include "Model/ValidatorRfid.h"
#include "Peripheral/ReaderRequests.h"
#include "Peripheral/ServiceProxy.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QString>
#include <QTimer>
#include <QUrl>

namespace manager {

// Proxy of the validator service (ZUV): its status and reason decide the passenger's idle screen,
// every validation result becomes a Transaction, and the reader enable/disable and configuration
// requests go out from here.
class Validator : public ServiceProxy
{
    Q_OBJECT
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString reason READ reason NOTIFY reasonChanged)
    Q_PROPERTY(QString version READ version NOTIFY versionChanged)
    Q_PROPERTY(QString route READ route NOTIFY routeChanged)
    Q_PROPERTY(QString vehicle READ vehicle NOTIFY vehicleChanged)
    Q_PROPERTY(ValidatorConfig* config READ config NOTIFY configChanged)
    Q_PROPERTY(ValidatorBarcode* barcode READ barcode NOTIFY barcodeChanged)
    Q_PROPERTY(ValidatorRfid* rfid READ rfid NOTIFY rfidChanged)
public:
    Validator(MqttClient& mqtt, const QString& base, QObject* parent = nullptr);

    QString status() const { return m_status; }
    QString reason() const { return m_reason; }
    QString reasonCode() const { return m_reasonCode; }
    QString version() const { return m_version; }
    QString route() const { return m_route; }
    QString vehicle() const { return m_vehicle; }
    ValidatorConfig* config() { return &m_config; }
    ValidatorBarcode* barcode() { return &m_barcode; }
    ValidatorRfid* rfid() { return &m_rfid; }

    static QString cardTypeText(int code);
    // The OBU address of a configuration message: scheme "mqtt", decoded host and credentials.
    static QUrl parseUrl(const QJsonObject& zuv);

public slots:
    void enableBarcode();
    void disableBarcode();
    void enableRfid();
    void disableRfid();
    void saveConfig();
    void refreshConfig();

signals:
    void statusChanged();
    void reasonChanged();
    void versionChanged();
    void routeChanged();
    void vehicleChanged();
    void configChanged();
    void barcodeChanged();
    void rfidChanged();
    void cardDetected(const QString& uid, const QString& type);
    void cardRemoved();
    void cardRetry();
    // The transaction lives only for the emission: connect directly and copy what is needed.
    void ticketValidated(const Transaction& transaction);
    void maintenanceBarcodeScanned(const QJsonObject& data);
    // An info or status message refreshed the reader models, whether or not a flag changed.
    void readersReported();

private slots:
    void onMqttDisconnected();

private:
    void onInfoReceived(const QJsonObject& json);
    void onStatusReceived(const QJsonObject& json);
    // Status, reason, vehicle and route from a status message.
    void applyStatus(const QJsonObject& json);
    void onConfigReceived(const QJsonObject& json);
    void onCardScannedReceived(const QJsonObject& json);
    void onBarcodeScannedReceived(const QJsonObject& json);
    void onCardFound(const QJsonObject& json);

    void setStatus(const QString& status);
    void setReason(const QString& reason, const QString& code);
    // One reader: what it is wanted to do, the topics that ask it, its requests, and the timer that
    // decides again while a request waits.
    struct Reader
    {
        QString enableTopic;
        QByteArray enablePayload;
        QString disableTopic;
        bool wanted = false;
        ReaderRequests requests;
        QTimer retry;
    };
    // What the readers' rule asks of the reader now.
    void want(Reader& reader, bool reported, bool enable);
    // Sends what the reader's requests call for now, against the flag it last reported.
    void ask(Reader& reader, bool reported);
    // A report showing a reader as last asked ends the wait for it.
    void noteReports();

    QString m_status;
    QString m_reason;
    QString m_reasonCode;
    QString m_version;
    QString m_route;
    QString m_vehicle;
    ValidatorConfig m_config;
    ValidatorBarcode m_barcode;
    ValidatorRfid m_rfid;
    Reader m_rfidReader;
    Reader m_barcodeReader;
    QElapsedTimer m_clock; // the requests' time
};

} // namespace manager
