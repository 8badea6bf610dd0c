#pragma once

#include <QJsonObject>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <optional>

namespace sim {

// Makes the passengers of the simulated vehicle: a card or a paper ticket and the validator's
// verdict on it, as the "transaction" object of a result message. Valid results cover every
// fare medium the passenger screens show; invalid ones carry a deny reason.
class PassengerFactory
{
public:
    struct Passenger
    {
        enum class Medium { Card, Barcode };
        Medium medium = Medium::Card;
        QJsonObject transaction;
        QString cardUid;     // cards: the card's serial number
        int cardType = 256;  // cards: reader's card type code
        QString barcodeData; // tickets: the text of the printed code
        QString summary;     // one log line
    };

    explicit PassengerFactory(quint32 seed);

    // Names accepted by valid(): "journeys", "pass", "purse", "barcode", "transfer",
    // "transfer-purse", "capping-purse", "capping-journeys", "emv".
    static const QStringList& validKinds();

    std::optional<Passenger> valid(const QString& kind);
    Passenger randomValid();
    // Reasons 100-199 concern a ticket: a barcode when barcodeAllowed, else a card.
    Passenger invalid(int reason, bool barcodeAllowed);
    Passenger randomInvalid(bool barcodeAllowed);
    // A card the validator reads but that holds no fare product of this operator.
    QString randomCardUid();
    int randomCardType();

private:
    Passenger card(int type, const QString& product, const QJsonObject& cardData);
    Passenger ticket(const QString& product, const QJsonObject& barcodeData);
    QString passengerType();
    QString ticketId(const QString& prefix);
    int between(int low, int high); // inclusive

    QRandomGenerator m_random;
};

} // namespace sim
