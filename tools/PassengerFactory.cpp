/*
 * Builds simulated validation results from one seeded random generator, so a given seed gives the
 * same random draws as long as the calls come in the same order. Timestamps still come from the
 * current clock. valid() builds the fare data for a named kind and passes it to card() or
 * ticket(), which add a ticket id, a passenger type and the medium fields; valid() then adds a
 * summary. randomValid() and randomInvalid() pick a kind or a deny reason by weight. invalid()
 * starts from valid("barcode") or card(), then sets result to false and attaches the deny reason.
 */
#include "PassengerFactory.h"

#include "Model/Transaction.h"

#include <QDateTime>
#include <QJsonArray>

#include <iterator>

namespace sim {

namespace {

// Reader card type codes.
const int kDesfire = 256;
const int kMifareClassic1k = 4;
const int kMifareUltralight = 64;
const int kEmv = 512;

// Barcode trips draw their two ends from this list, and valid() never picks the same stop twice,
// so it needs at least two entries.
const QStringList kStops{"Syntagma", "Airport", "Piraeus", "Kifisia", "Monastiraki", "Omonia", "Glyfada"};

// Converting to UTC first makes Qt::ISODate end in "Z" instead of a local offset.
QString utcText(const QDateTime& time)
{
    return time.toUTC().toString(Qt::ISODate); // 2021-03-04T10:20:30Z
}

} // namespace

PassengerFactory::PassengerFactory(quint32 seed) : m_random(seed) {}

const QStringList& PassengerFactory::validKinds()
{
    // Each name must match a branch in valid(); a name that matches none makes valid() return
    // std::nullopt.
    static const QStringList kinds{"journeys", "pass",           "purse",         "barcode",
                                   "transfer", "transfer-purse", "capping-purse", "capping-journeys",
                                   "emv"};
    return kinds;
}

int PassengerFactory::between(int low, int high)
{
    // QRandomGenerator::bounded(n) yields 0..n-1, so adding one to the span makes high reachable:
    // between(1, 9) draws bounded(9), giving 0..8, then adds 1 to give 1..9. Requires high >= low.
    return low + int(m_random.bounded(quint32(high - low + 1)));
}

QString PassengerFactory::passengerType()
{
    // "Adult" is listed three times of six, so half of all passengers are adults.
    static const QStringList types{"Adult", "Adult", "Adult", "Student", "Senior", "Reduced"};
    return types.at(between(0, types.size() - 1));
}

QString PassengerFactory::ticketId(const QString& prefix)
{
    // Draws 0..99999999 and zero-pads it to eight digits, e.g. prefix "C" and 42 give "C00000042".
    return prefix + QString::number(m_random.bounded(100000000u)).rightJustified(8, '0');
}

QString PassengerFactory::randomCardUid()
{
    // The UID is "04" followed by six random bytes in upper-case hex, 14 characters in all; a byte
    // of 10 becomes "0A".
    QString uid = "04";
    for (int i = 0; i < 6; ++i)
        uid += QString::number(between(0, 255), 16).rightJustified(2, '0').toUpper();
    return uid;
}

int PassengerFactory::randomCardType()
{
    // DESFire is listed twice, so it comes up in 2 of 5 draws.
    static const int types[] = {kDesfire, kDesfire, kMifareClassic1k, kMifareUltralight, kEmv};
    return types[between(0, 4)];
}

PassengerFactory::Passenger PassengerFactory::card(int type, const QString& product,
                                                   const QJsonObject& cardData)
{
    Passenger passenger;
    passenger.medium = Passenger::Medium::Card;
    passenger.cardUid = randomCardUid();
    // Only the EMV transaction type reports the EMV reader code; every other fare card reports
    // DESFire.
    passenger.cardType = type == Transaction::CardEMV ? kEmv : kDesfire;
    QJsonObject data = cardData;
    // The fresh UID goes into the card object so the transaction and cardUid agree; any "uid" in
    // cardData is overwritten.
    data.insert("uid", passenger.cardUid);
    passenger.transaction = {{"result", true},
                             {"type", type},
                             {"ticketId", ticketId("C")},
                             {"fareProductName", product},
                             {"passengerTypeName", passengerType()},
                             {"card", data}};
    return passenger;
}

PassengerFactory::Passenger PassengerFactory::ticket(const QString& product, const QJsonObject& barcodeData)
{
    Passenger passenger;
    passenger.medium = Passenger::Medium::Barcode;
    const QString id = ticketId("T");
    // The printed code repeats the transaction's ticket id, followed by the two stop names taken
    // from barcodeData.
    passenger.barcodeData = QString("KST1;%1;%2;%3")
                                .arg(id, barcodeData.value("fromStopGroupName").toString(),
                                     barcodeData.value("toStopGroupName").toString());
    passenger.transaction = {{"result", true},
                             {"type", Transaction::Barcode},
                             {"ticketId", id},
                             {"fareProductName", product},
                             {"passengerTypeName", passengerType()},
                             {"barcode", barcodeData}};
    return passenger;
}

std::optional<PassengerFactory::Passenger> PassengerFactory::valid(const QString& kind)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    Passenger passenger;
    // A plain or capping validation uses one trip, so before is left + 1 (left 3 gives before 4,
    // after 3). A transfer uses none and keeps before equal to after; it was activated 5 to 60
    // minutes ago and has 10 to 85 transfer minutes left instead of 90.
    if (kind == "journeys" || kind == "capping-journeys" || kind == "transfer") {
        const bool transfer = kind == "transfer";
        const int left = between(0, 9);
        const int type = transfer ? Transaction::CardTransfer
                                  : (kind == "capping-journeys" ? Transaction::CardCappingStoredJourneys
                                                                : Transaction::CardStoredJourneys);
        const QJsonObject journeys{
            {"activationTimestamp", utcText(now.addSecs(transfer ? -between(5, 60) * 60 : 0))},
            {"before", transfer ? left : left + 1},
            {"after", left},
            {"transferRemainingMin", transfer ? between(10, 85) : 90}};
        passenger = card(type, transfer ? "10 Trips (transfer)" : "10 Trips", {{"storedJourneys", journeys}});
        passenger.summary = QString("%1 trip(s) left").arg(left);
    } else if (kind == "pass") {
        QJsonObject pass{{"activationTimestamp", utcText(now.addDays(-between(1, 20)))}};
        QString left;
        const int days = between(1, 29);
        // Half of the passes carry only days. The other half carry minutes, with days derived from
        // them: 3000 minutes gives 3000 / 1440 = 2 days, and any short pass of 20 to 600 minutes
        // gives 0 days.
        if (between(0, 1) == 0) {
            pass.insert("remainingDays", days);
            left = QString("%1 day(s) left").arg(days);
        } else {
            // Minutes, when present, are what counts; some passes run out later today.
            const int minutes = between(0, 1) == 0 ? between(20, 600) : days * 1440 + between(0, 1439);
            pass.insert("remainingMinutes", minutes);
            pass.insert("remainingDays", minutes / 1440);
            left = QString("%1 minute(s) left").arg(minutes);
        }
        // One draw in three is a weekly pass.
        passenger = card(Transaction::CardPeriodPass, between(0, 2) == 0 ? "Weekly Pass" : "Monthly Pass",
                         {{"periodPass", pass}});
        passenger.summary = left;
    } else if (kind == "purse" || kind == "capping-purse" || kind == "transfer-purse") {
        const bool transfer = kind == "transfer-purse";
        const int before = between(150, 3000);
        // A transfer costs nothing, a capping purse costs either 0 or 120 (already capped or not),
        // and a plain purse costs 120. With before 1234 and a fare of 120, the summary reads
        // "balance 11.14"; the cents are padded, so 5 shows as "0.05".
        const int fare = transfer ? 0 : (kind == "capping-purse" ? between(0, 1) * 120 : 120);
        QJsonObject data{{"balanceBefore", before}, {"balanceAfter", before - fare}};
        if (transfer)
            data.insert("ePurse", QJsonObject{{"transferRemainingMin", between(10, 85)}});
        const int type =
            transfer ? Transaction::CardTransferEPurse
                     : (kind == "capping-purse" ? Transaction::CardCappingEPurse : Transaction::CardEPurse);
        passenger = card(type, "E-Purse", data);
        passenger.summary =
            QString("balance %1.%2").arg((before - fare) / 100).arg((before - fare) % 100, 2, 10, QChar('0'));
    } else if (kind == "barcode") {
        const int from = between(0, kStops.size() - 1);
        // Adding 1..size-1 modulo size never lands back on from: with 7 stops, from 5 plus a step
        // of 3 gives 8 % 7 = 1.
        const int to = (from + between(1, kStops.size() - 1)) % kStops.size();
        passenger = ticket("Single Ticket 90'", {{"fromStopGroupName", kStops.at(from)},
                                                 {"toStopGroupName", kStops.at(to)},
                                                 {"transferRemainingMin", between(30, 90)}});
        passenger.summary = kStops.at(from) + " - " + kStops.at(to);
    } else if (kind == "emv") {
        passenger = card(Transaction::CardEMV, "Pay as you go", {});
        passenger.summary = "bank card";
    } else {
        // Unknown kinds build nothing and leave the generator's later draws unaffected beyond the
        // single clock read.
        return std::nullopt;
    }
    // The kind and product are prefixed to the branch's text, e.g. "valid journeys (10 Trips), 3
    // trip(s) left".
    passenger.summary =
        QString("valid %1 (%2), %3")
            .arg(kind, passenger.transaction.value("fareProductName").toString(), passenger.summary);
    return passenger;
}

PassengerFactory::Passenger PassengerFactory::randomValid()
{
    // Weights follow a typical day: stored journeys and passes lead, bank cards are rare.
    static const QList<QPair<QString, int>> weights{
        {"journeys", 25},    {"pass", 20}, {"purse", 18},         {"barcode", 15},
        {"transfer", 8},     {"emv", 5},   {"transfer-purse", 4}, {"capping-journeys", 3},
        {"capping-purse", 2}};
    // The weights sum to 100, so pick is 0..99 and walks down the list. For example, pick 50
    // passes journeys (25 left) and pass (5 left), then lands on purse because 5 < 18.
    int total = 0;
    for (const auto& weight : weights)
        total += weight.second;
    int pick = between(0, total - 1);
    for (const auto& weight : weights) {
        // Every name in the weights list is accepted by valid(), so the optional holds a value
        // here.
        if (pick < weight.second)
            return *valid(weight.first);
        pick -= weight.second;
    }
    return *valid("journeys");
}

PassengerFactory::Passenger PassengerFactory::invalid(int reason, bool barcodeAllowed)
{
    Passenger passenger;
    // Reasons 100..199 are about a ticket. Without barcodeAllowed they fall through to the card
    // branches below: 101 becomes an ended pass, and 102 or 103 a stored-journeys card.
    const bool aboutTicket = reason >= 100 && reason < 200;
    if (aboutTicket && barcodeAllowed) {
        passenger = *valid("barcode");
        QJsonObject barcode = passenger.transaction.value("barcode").toObject();
        // The barcode ticket is otherwise valid; its transfer time is set to zero.
        barcode.insert("transferRemainingMin", 0);
        passenger.transaction.insert("barcode", barcode);
    } else if (reason == 101 || reason == 201 || reason == 208) {
        // An expired or inactive card: a period pass at its end.
        passenger =
            card(Transaction::CardPeriodPass, "Monthly Pass",
                 {{"periodPass",
                   QJsonObject{{"activationTimestamp", utcText(QDateTime::currentDateTimeUtc().addDays(-31))},
                               {"remainingDays", 0},
                               {"remainingMinutes", 0}}}});
    } else if (reason == 205 || reason == 210) {
        // The balance is 0..110, below the 120 fare that valid() charges, and nothing is deducted,
        // so before equals after.
        const int balance = between(0, 110);
        passenger =
            card(Transaction::CardEPurse, "E-Purse", {{"balanceBefore", balance}, {"balanceAfter", balance}});
    } else {
        // Already validated, not enough trips and most card faults: a stored-journeys card.
        const int left = reason == 204 ? 0 : between(1, 9);
        passenger =
            card(Transaction::CardStoredJourneys, "10 Trips",
                 {{"storedJourneys",
                   QJsonObject{{"activationTimestamp",
                                utcText(QDateTime::currentDateTimeUtc().addSecs(-between(1, 20) * 60))},
                               {"before", left},
                               {"after", left},
                               {"transferRemainingMin", between(60, 89)}}}});
    }
    // This overrides the result true that card() and ticket() set.
    passenger.transaction.insert("result", false);
    passenger.transaction.insert("denyReason", QJsonObject{{"id", reason}});
    // The new summary replaces the valid one; for example, reason 103 without barcodeAllowed reads
    // "invalid, deny reason 103 (card)".
    passenger.summary = QString("invalid, deny reason %1 (%2)")
                            .arg(reason)
                            .arg(passenger.medium == Passenger::Medium::Barcode ? "ticket" : "card");
    return passenger;
}

PassengerFactory::Passenger PassengerFactory::randomInvalid(bool barcodeAllowed)
{
    // Already validated (passback) is by far the most common refusal.
    static const int reasons[] = {207, 207, 207, 103, 103, 101, 200, 204, 205, 102, 250, 500};
    // There are twelve entries, so the index is 0..11; reason 207 appears three times, a quarter
    // of the draws.
    return invalid(reasons[between(0, int(std::size(reasons)) - 1)], barcodeAllowed);
}

} // namespace sim
