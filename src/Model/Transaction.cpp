/*
 * Reads validation results from the service's JSON on demand. Each accessor looks its key up in
 * the stored object, and absent keys fall back to zero, false or empty. Deny codes become
 * translated texts through a fixed table. details() shapes the figures for each type, starting
 * from defaultDetails so every key is present whatever the type. Amounts pass through wide() so
 * that large balances keep their value, and timestamps go through convertTimestamp into local
 * time.
 */
#include "Model/Transaction.h"

#include <QCoreApplication>
#include <QHash>
#include <QJsonValue>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Source texts only; they are translated at every lookup so they follow the current language.
const QHash<int, const char*>& denyReasonTable()
{
    // Static and built once; several codes share a text, such as 250 to 255.
    static const QHash<int, const char*> table = {
        {100, QT_TRANSLATE_NOOP("Transaction", "The ticket is invalid")},
        {101, QT_TRANSLATE_NOOP("Transaction", "The ticket has expired")},
        {102, QT_TRANSLATE_NOOP("Transaction", "The ticket is not allowed in this route")},
        {103, QT_TRANSLATE_NOOP("Transaction", "The ticket has already been validated")},
        {104, QT_TRANSLATE_NOOP("Transaction", "The ticket is not yet active")},
        {105, QT_TRANSLATE_NOOP("Transaction", "Please try again")},
        {106, QT_TRANSLATE_NOOP("Transaction", "The ticket does not belong to this operator")},
        {107, QT_TRANSLATE_NOOP("Transaction", "The ticket has an invalid passenger profile")},
        {108, QT_TRANSLATE_NOOP("Transaction", "The ticket is not allowed in this axis")},
        {109, QT_TRANSLATE_NOOP("Transaction", "The ticket is not allowed in this zone")},
        {110, QT_TRANSLATE_NOOP("Transaction", "The ticket has invalid timestamp")},
        {200, QT_TRANSLATE_NOOP("Transaction", "The card is invalid")},
        {201, QT_TRANSLATE_NOOP("Transaction", "The card has expired")},
        {202, QT_TRANSLATE_NOOP("Transaction", "The card is not allowed in this route")},
        {203, QT_TRANSLATE_NOOP("Transaction", "The card has already been validated")},
        {204, QT_TRANSLATE_NOOP("Transaction", "The card does not have enough trips")},
        {205, QT_TRANSLATE_NOOP("Transaction", "The card does not have sufficient balance")},
        {206, QT_TRANSLATE_NOOP("Transaction", "This card can no longer be used")},
        {207, QT_TRANSLATE_NOOP("Transaction", "The card has already been validated")},
        {208, QT_TRANSLATE_NOOP("Transaction", "The card is not active")},
        {209, QT_TRANSLATE_NOOP("Transaction", "The card does not belong to this operator")},
        {210, QT_TRANSLATE_NOOP("Transaction", "Insufficient balance")},
        {211, QT_TRANSLATE_NOOP("Transaction", "Temporarily not available")},
        {250, QT_TRANSLATE_NOOP("Transaction", "The card is blocked")},
        {251, QT_TRANSLATE_NOOP("Transaction", "The card is blocked")},
        {252, QT_TRANSLATE_NOOP("Transaction", "The card is blocked")},
        {253, QT_TRANSLATE_NOOP("Transaction", "The card is blocked")},
        {254, QT_TRANSLATE_NOOP("Transaction", "The card is blocked")},
        {255, QT_TRANSLATE_NOOP("Transaction", "The card is blocked")},
        {300, QT_TRANSLATE_NOOP("Transaction", "The product is blocked")},
        {301, QT_TRANSLATE_NOOP("Transaction", "The product is not yet active")},
        {500, QT_TRANSLATE_NOOP("Transaction", "Internal Error")},
    };
    return table;
}

// A whole number as the service sends it, read wide: purse balances in hundredths pass 2^31.
qint64 wide(const QJsonValue& value)
{
    // Read as a double because JSON numbers are doubles; a string, a bool or an absent value gives
    // 0 here.
    const double number = value.toDouble();
    // Beyond 2^63 (or not a number) the conversion would be undefined.
    return std::isfinite(number) && std::fabs(number) < 9.2e18 ? qint64(number) : 0;
}

} // namespace

Transaction::Transaction(QObject* parent) : QObject(parent) {}

Transaction::Transaction(const QJsonObject& data, QObject* parent) : QObject(parent), m_data(data) {}

bool Transaction::valid() const
{
    // A message without result counts as denied.
    return m_data.value("result").toBool();
}

Transaction::Type Transaction::type() const
{
    // A missing type reads as 0, which is Barcode. A code outside the enum is kept as it is and
    // falls to the default branch of details().
    return static_cast<Type>(m_data.value("type").toInt());
}

QList<int> Transaction::denyReasonIds()
{
    // QHash keys come in no fixed order, so they are sorted, from 100 first to 500 last.
    QList<int> ids = denyReasonTable().keys();
    std::sort(ids.begin(), ids.end());
    return ids;
}

int Transaction::denyReasonId() const
{
    // An absent denyReason object or id gives 0, which has no table entry.
    return m_data.value("denyReason").toObject().value("id").toInt();
}

QString Transaction::denyReason() const
{
    // Unknown codes, such as 0 or 999, fall back to Unknown Error. The text is translated at this
    // call, so a language change shows at the next read.
    const char* text =
        denyReasonTable().value(denyReasonId(), QT_TRANSLATE_NOOP("Transaction", "Unknown Error"));
    return QCoreApplication::translate("Transaction", text);
}

QString Transaction::ticketId() const
{
    return m_data.value("ticketId").toString();
}

QString Transaction::fareProduct() const
{
    return m_data.value("fareProductName").toString();
}

QString Transaction::passengerType() const
{
    return m_data.value("passengerTypeName").toString();
}

QVariantMap Transaction::defaultDetails()
{
    // Every key details() may set, with the type the screens expect, so types without figures
    // still give a full map.
    return {
        {"fromStopGroupName", QString()},
        {"toStopGroupName", QString()},
        {"deducted", 0.0},
        {"remaining", 0.0},
        {"activationTimestamp", QDateTime()},
        {"expires", QDateTime()},
        {"transferRemainingMin", 0},
    };
}

QVariantMap Transaction::details() const
{
    QVariantMap details = defaultDetails();
    // An empty object when the message has no card; its lookups then give 0 or empty.
    const QJsonObject card = m_data.value("card").toObject();
    // The value types matter to the screens: purse amounts are doubles (currency), journeys and
    // period minutes are integers.
    switch (type()) {
    case Barcode: {
        const QJsonObject barcode = m_data.value("barcode").toObject();
        details["fromStopGroupName"] = barcode.value("fromStopGroupName").toString();
        details["toStopGroupName"] = barcode.value("toStopGroupName").toString();
        details["transferRemainingMin"] = barcode.value("transferRemainingMin").toInt();
        break;
    }
    case CardEPurse:
    case CardCappingEPurse: {
        // For example, balanceBefore 1250 and balanceAfter 1000 give deducted 2.5 and remaining
        // 10.0.
        const double before = double(wide(card.value("balanceBefore")));
        const double after = double(wide(card.value("balanceAfter")));
        details["deducted"] = (before - after) / 100.0;
        details["remaining"] = after / 100.0;
        break;
    }
    case CardPeriodPass: {
        const QJsonObject pass = card.value("periodPass").toObject();
        const QJsonValue minutesValue = pass.value("remainingMinutes");
        // Two million years at most: enough for any pass, and the expiry date stays valid.
        constexpr qint64 limit = qint64(1) << 40;
        // remainingMinutes wins when present. Otherwise the days are bounded first so the
        // multiplication cannot overflow; for example, 3 days give 4320 minutes.
        const qint64 read = minutesValue.isUndefined() || minutesValue.isNull()
                                ? qBound(-limit, wide(pass.value("remainingDays")), limit) * 1440
                                : wide(minutesValue);
        // Bounding again keeps minutes * 60 in range for addSecs: 2^40 minutes is about 6.6e13
        // seconds.
        const qint64 minutes = qBound(-limit, read, limit);
        details["activationTimestamp"] = convertTimestamp(pass.value("activationTimestamp").toString());
        // An int while it fits, as the screens have always had it.
        details["remaining"] =
            minutes >= INT_MIN && minutes <= INT_MAX ? QVariant(int(minutes)) : QVariant(qlonglong(minutes));
        // Measured from the clock at this call, so each read of details gives a later expiry; for
        // example, 4320 minutes expire three days from now.
        details["expires"] = QDateTime::currentDateTime().addSecs(minutes * 60);
        break;
    }
    case CardStoredJourneys:
    case CardCappingStoredJourneys:
    case CardTransfer: {
        const QJsonObject journeys = card.value("storedJourneys").toObject();
        details["activationTimestamp"] = convertTimestamp(journeys.value("activationTimestamp").toString());
        // Read as an int; a missing storedJourneys object leaves 0.
        details["remaining"] = journeys.value("after").toInt();
        details["transferRemainingMin"] = journeys.value("transferRemainingMin").toInt();
        break;
    }
    case CardTransferEPurse:
        details["deducted"] = 0;
        // Only the balance after is read; for example, 1000 becomes 10.0.
        details["remaining"] = double(wide(card.value("balanceAfter"))) / 100.0;
        details["transferRemainingMin"] =
            card.value("ePurse").toObject().value("transferRemainingMin").toInt();
        break;
    // Other types, such as CardEMV, keep the defaults.
    default:
        break;
    }
    return details;
}

QVariantMap Transaction::ticket() const
{
    return {};
}

QDateTime Transaction::convertTimestamp(const QString& text)
{
    // Text that does not match the pattern gives an invalid value, and so a null result.
    QDateTime stamp = QDateTime::fromString(text, "yyyy-MM-ddTHH:mm:ssZ");
    if (!stamp.isValid())
        return {};
    // The text is parsed without a zone, so it is marked as UTC before the conversion: 10:20:30
    // becomes 11:20:30 where local time is UTC+1.
    stamp.setTimeSpec(Qt::UTC);
    return stamp.toLocalTime();
}

QVariantMap Transaction::toMap() const
{
    // A snapshot for the user interface. details is computed anew, with expires taken from the
    // current time.
    return {
        {"valid", valid()},
        {"type", int(type())},
        {"denyReason", denyReason()},
        {"denyReasonId", denyReasonId()},
        {"fareProduct", fareProduct()},
        {"passengeType", passengerType()},
        {"details", details()},
    };
}
