#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QVariantMap>

// One validation result as the validator service reports it. A thin, immutable view over the
// service's JSON: every accessor reads the stored object afresh.
class Transaction : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool valid READ valid CONSTANT)
    Q_PROPERTY(int type READ type CONSTANT)
    Q_PROPERTY(int denyReasonId READ denyReasonId CONSTANT)
    Q_PROPERTY(QString denyReason READ denyReason CONSTANT)
    Q_PROPERTY(QString ticketId READ ticketId CONSTANT)
    Q_PROPERTY(QString fareProduct READ fareProduct CONSTANT)
    Q_PROPERTY(QString passengerType READ passengerType CONSTANT)
    Q_PROPERTY(QVariantMap details READ details CONSTANT)
    Q_PROPERTY(QVariantMap ticket READ ticket CONSTANT)
public:
    // Ticket or medium type; the user interface sees it as a plain integer.
    enum Type {
        Barcode = 0,
        CardEPurse = 2,
        CardStoredJourneys = 5,
        CardPeriodPass = 8,
        CardEMV = 10,
        CardTransfer = 12,
        CardPassengerTypeUpdate = 13,
        CardTransferEPurse = 14,
        CardCappingEPurse = 15,
        CardCappingStoredJourneys = 16,
    };

    explicit Transaction(QObject* parent = nullptr);
    explicit Transaction(const QJsonObject& data, QObject* parent = nullptr);

    bool valid() const;
    Type type() const;
    int denyReasonId() const;
    QString denyReason() const;
    QString ticketId() const;
    QString fareProduct() const;
    QString passengerType() const;
    QVariantMap details() const;
    QVariantMap ticket() const;

    static QVariantMap defaultDetails();
    // Every code the deny-reason table has a text for.
    static QList<int> denyReasonIds();
    // Service timestamps are UTC text ("2021-03-04T10:20:30Z"); the screens show local time.
    static QDateTime convertTimestamp(const QString& text);

    QVariantMap toMap() const;
    // The message it was made from, to make it again (in another language).
    QJsonObject data() const { return m_data; }

private:
    QJsonObject m_data;
};
