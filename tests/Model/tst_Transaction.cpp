/*
 * Tests how Transaction turns a validation-result JSON object into typed fields, translated deny
 * texts, a details map and a flat map. initTestCase sets the process time zone off UTC, so
 * conversions to local time are visible. The details rows list only the keys that differ from
 * Transaction::defaultDetails; the test merges them over the defaults before comparing key sets,
 * value types and values. A translator that tags every lookup with its context checks that deny
 * texts are looked up on each read.
 */
#include "Model/Transaction.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QTranslator>
#include <QtTest>

#include <cstdlib>
#include <ctime>
#include <limits>

namespace {

// Parses a JSON literal into an object. A malformed literal aborts through qFatal instead of
// becoming an empty object, which could quietly pass the rows that expect empty fields.
QJsonObject json(const char* text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad test JSON: %s", text);
    return doc.object();
}

// Marks every text with the context it was looked up in.
class ContextTranslator : public QTranslator
{
public:
    // Reporting non-empty keeps the translator in QCoreApplication's lookups.
    bool isEmpty() const override { return false; }
    // Returns "context|source" for every lookup, so a test sees both the context asked for and
    // that a lookup happened at all.
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        return QString("%1|%2").arg(QString::fromLatin1(context), QString::fromUtf8(source));
    }
};

} // namespace

class tst_Transaction : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void denyReason_data();
    void denyReason();
    void denyReasonFollowsLanguage();
    void fields_data();
    void fields();
    void details_data();
    void details();
    void periodPass_data();
    void periodPass();
    void convertTimestamp_data();
    void convertTimestamp();
    void toMapOfEmptyTransaction();
    void toMapKeys();
};

void tst_Transaction::initTestCase()
{
    // Off UTC, so that a missing conversion to local time shows.
    qputenv("TZ", "Europe/Athens");
    // tzset makes the C runtime reread TZ after qputenv. Without it the previous zone could stay
    // in effect for local-time conversions.
    tzset();
}

void tst_Transaction::denyReason_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    // 203 and 207 share a text, and 250 to 255 all read as blocked.
    const QList<QPair<int, QString>> table = {
        {100, "The ticket is invalid"},
        {101, "The ticket has expired"},
        {102, "The ticket is not allowed in this route"},
        {103, "The ticket has already been validated"},
        {104, "The ticket is not yet active"},
        {105, "Please try again"},
        {106, "The ticket does not belong to this operator"},
        {107, "The ticket has an invalid passenger profile"},
        {108, "The ticket is not allowed in this axis"},
        {109, "The ticket is not allowed in this zone"},
        {110, "The ticket has invalid timestamp"},
        {200, "The card is invalid"},
        {201, "The card has expired"},
        {202, "The card is not allowed in this route"},
        {203, "The card has already been validated"},
        {204, "The card does not have enough trips"},
        {205, "The card does not have sufficient balance"},
        {206, "This card can no longer be used"},
        {207, "The card has already been validated"},
        {208, "The card is not active"},
        {209, "The card does not belong to this operator"},
        {210, "Insufficient balance"},
        {211, "Temporarily not available"},
        {250, "The card is blocked"},
        {251, "The card is blocked"},
        {252, "The card is blocked"},
        {253, "The card is blocked"},
        {254, "The card is blocked"},
        {255, "The card is blocked"},
        {300, "The product is blocked"},
        {301, "The product is not yet active"},
        {500, "Internal Error"},
        // Neighbours of the table and the empty code.
        {0, "Unknown Error"},
        {-1, "Unknown Error"},
        {99, "Unknown Error"},
        {111, "Unknown Error"},
        {199, "Unknown Error"},
        {212, "Unknown Error"},
        {249, "Unknown Error"},
        {256, "Unknown Error"},
        {302, "Unknown Error"},
        {501, "Unknown Error"},
    };
    // Rows are named after their code, e.g. "205".
    for (const auto& row : table)
        QTest::addRow("%d", row.first) << row.first << row.second;
}

void tst_Transaction::denyReason()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    // The text does not depend on the result: a valid ticket may carry a deny reason too.
    for (bool result : {false, true}) {
        // The same deny id is tried under both result values, and valid() follows result alone.
        QJsonObject data{{"result", result}, {"denyReason", QJsonObject{{"id", code}}}};
        const Transaction transaction(data);
        QCOMPARE(transaction.valid(), result);
        QCOMPARE(transaction.denyReasonId(), code);
        QCOMPARE(transaction.denyReason(), text);
    }
}

void tst_Transaction::denyReasonFollowsLanguage()
{
    // Both objects are built before the translator is installed. The tagged texts therefore prove
    // that denyReason looks its text up on each call, not at construction.
    const Transaction known(json(R"({"denyReason": {"id": 205}})"));
    // With no denyReason key the id is 0, which reads as "Unknown Error".
    const Transaction unknown(json(R"({})"));
    ContextTranslator translator;
    QCoreApplication::installTranslator(&translator);
    const QString translatedKnown = known.denyReason();
    const QString translatedUnknown = unknown.denyReason();
    QCoreApplication::removeTranslator(&translator);

    QCOMPARE(translatedKnown, QString("Transaction|The card does not have sufficient balance"));
    QCOMPARE(translatedUnknown, QString("Transaction|Unknown Error"));
    // Once the translator is removed the English text returns, so no translated value was kept.
    QCOMPARE(known.denyReason(), QString("The card does not have sufficient balance"));
}

void tst_Transaction::fields_data()
{
    QTest::addColumn<QJsonObject>("data");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("denyReasonId");
    QTest::addColumn<QString>("ticketId");
    QTest::addColumn<QString>("fareProduct");
    QTest::addColumn<QString>("passengerType");

    // denyReason is an object, and only its id is read.
    QTest::newRow("complete") << json(R"({"result": true, "type": 8, "denyReason": {"id": 0},
            "ticketId": "T-1", "fareProductName": "Monthly", "passengerTypeName": "Student"})")
                              << true << 8 << 0 << "T-1"
                              << "Monthly"
                              << "Student";
    QTest::newRow("empty") << QJsonObject() << false << 0 << 0 << ""
                           << ""
                           << "";
    // Every value has the wrong JSON type: result and type as text, denyReason as a bare number,
    // ticketId as a number, and null and an array for the names. Each one reads as its empty
    // value.
    QTest::newRow("wrong types read as empty") << json(R"({"result": "true", "type": "8",
            "denyReason": 103, "ticketId": 7, "fareProductName": null, "passengerTypeName": []})")
                                               << false << 0 << 0 << ""
                                               << ""
                                               << "";
    // A numeric-looking string is not converted; only a JSON number counts as the id.
    QTest::newRow("deny id as text") << json(R"({"denyReason": {"id": "103"}})") << false << 0 << 0 << ""
                                     << ""
                                     << "";
}

void tst_Transaction::fields()
{
    QFETCH(QJsonObject, data);
    const Transaction transaction(data);
    QTEST(transaction.valid(), "valid");
    QTEST(int(transaction.type()), "type");
    QTEST(transaction.denyReasonId(), "denyReasonId");
    QTEST(transaction.ticketId(), "ticketId");
    QTEST(transaction.fareProduct(), "fareProduct");
    QTEST(transaction.passengerType(), "passengerType");
    // No row supplies a ticket key, so ticket() stays empty in every row.
    QVERIFY(transaction.ticket().isEmpty());
    // The user interface reads the same values through the properties.
    QCOMPARE(transaction.property("type").toInt(), int(transaction.type()));
    QCOMPARE(transaction.property("valid").toBool(), transaction.valid());
}

void tst_Transaction::details_data()
{
    QTest::addColumn<QJsonObject>("data");
    QTest::addColumn<QVariantMap>("changes"); // over the default details

    // The expected activation instant; rows compare it after conversion to local time.
    const QDateTime activation(QDate(2021, 3, 4), QTime(10, 20, 30), Qt::UTC);

    // Type 0 reads its details from the barcode object.
    QTest::newRow("barcode") << json(R"({"type": 0, "barcode": {"fromStopGroupName": "Syntagma",
            "toStopGroupName": "Piraeus", "transferRemainingMin": 45}})")
                             << QVariantMap{{"fromStopGroupName", "Syntagma"},
                                            {"toStopGroupName", "Piraeus"},
                                            {"transferRemainingMin", 45}};
    // Without the barcode object, every detail keeps its default.
    QTest::newRow("barcode without object") << json(R"({"type": 0})") << QVariantMap{};
    // Balances are in hundredths: deducted = (500 - 350) / 100 = 1.5 and remaining = 350 / 100 =
    // 3.5, both doubles.
    QTest::newRow("e-purse") << json(R"({"type": 2, "card": {"balanceBefore": 500, "balanceAfter": 350}})")
                             << QVariantMap{{"deducted", 1.5}, {"remaining", 3.5}};
    // Type 15 is read like type 2: (120 - 0) / 100 = 1.2 deducted, with 0.0 remaining.
    QTest::newRow("capping e-purse")
        << json(R"({"type": 15, "card": {"balanceBefore": 120, "balanceAfter": 0}})")
        << QVariantMap{{"deducted", 1.2}, {"remaining", 0.0}};
    // A rising balance gives a negative deduction: (100 - 250) / 100 = -1.5.
    QTest::newRow("e-purse refund")
        << json(R"({"type": 2, "card": {"balanceBefore": 100, "balanceAfter": 250}})")
        << QVariantMap{{"deducted", -1.5}, {"remaining", 2.5}};
    // The difference must be formed without 32-bit overflow: (2147483647 - (-2147483648)) / 100 =
    // 4294967295 / 100 = 42949672.95.
    QTest::newRow("e-purse extreme balances")
        << json(R"({"type": 2, "card": {"balanceBefore": 2147483647, "balanceAfter": -2147483648}})")
        << QVariantMap{{"deducted", 42949672.95}, {"remaining", -21474836.48}};
    // Hundredths above 2^31: a balance of over 21 million units.
    QTest::newRow("e-purse balances beyond 32 bits")
        << json(R"({"type": 2, "card": {"balanceBefore": 300000000000, "balanceAfter": 299999999000}})")
        << QVariantMap{{"deducted", 10.0}, {"remaining", 2999999990.0}};
    // Type 14 reports deducted as the int 0, and remaining as 5000000000 / 100 = 50000000.0.
    QTest::newRow("transfer e-purse balance beyond 32 bits")
        << json(R"({"type": 14, "card": {"balanceAfter": 5000000000}})")
        << QVariantMap{{"deducted", 0}, {"remaining", 50000000.0}};
    // Template for the stored-journey rows; %1 takes the transaction type.
    const char* journeys = R"({"type": %1, "card": {"storedJourneys": {
            "activationTimestamp": "2021-03-04T10:20:30Z", "after": 7, "transferRemainingMin": 30}}})";
    // Types 5, 12 and 16 all read card.storedJourneys. "after" becomes the int remaining, the
    // activation text becomes a local-time QDateTime, and transferRemainingMin is copied.
    for (int type : {5, 12, 16})
        QTest::addRow("stored journeys, type %d", type)
            << json(QString(journeys).arg(type).toUtf8())
            << QVariantMap{{"activationTimestamp", activation.toLocalTime()},
                           {"remaining", 7},
                           {"transferRemainingMin", 30}};
    // A timestamp without T and Z is rejected, so activationTimestamp keeps its default. Only
    // remaining is listed, as the int 0.
    QTest::newRow("stored journeys, bad timestamp")
        << json(R"({"type": 5, "card": {"storedJourneys": {"activationTimestamp": "2021-03-04 10:20:30"}}})")
        << QVariantMap{{"remaining", 0}};
    // Transfer e-purse ignores balanceBefore and takes transferRemainingMin from card.ePurse.
    // remaining is 250 / 100 = 2.5, and deducted is the int 0, not a double.
    QTest::newRow("transfer e-purse")
        << json(R"({"type": 14, "card": {"balanceBefore": 900,
            "balanceAfter": 250, "ePurse": {"transferRemainingMin": 20}}})")
        << QVariantMap{{"deducted", 0}, {"remaining", 2.5}, {"transferRemainingMin", 20}};
    // Type 10 ignores the balances it carries, so every detail keeps its default.
    QTest::newRow("EMV") << json(R"({"type": 10, "card": {"balanceBefore": 500, "balanceAfter": 350}})")
                         << QVariantMap{};
    // Type 13 ignores the barcode object.
    QTest::newRow("passenger type update")
        << json(R"({"type": 13, "barcode": {"fromStopGroupName": "A"}})") << QVariantMap{};
    // An unrecognised type leaves the defaults even when a balance is present.
    QTest::newRow("unknown type") << json(R"({"type": 99, "card": {"balanceAfter": 350}})") << QVariantMap{};
}

void tst_Transaction::details()
{
    QFETCH(QJsonObject, data);
    QFETCH(QVariantMap, changes);
    // Start from the defaults and overwrite only the keys the row lists.
    QVariantMap expected = Transaction::defaultDetails();
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        expected[it.key()] = it.value();

    const QVariantMap details = Transaction(data).details();
    // QVariantMap returns its keys sorted, so this checks that details holds exactly the expected
    // key set.
    QCOMPARE(details.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QVariant actual = details.value(it.key());
        // The screens format by type: a purse amount is a double, journeys are an integer.
        QVERIFY2(actual.userType() == it.value().userType(),
                 qPrintable(it.key() + ": " + actual.typeName() + " instead of " + it.value().typeName()));
        // Doubles are compared with 1.0 added to each side, because qFuzzyCompare fails when one
        // side is exactly zero, as with the capping row's remaining 0.0.
        if (it.value().userType() == QMetaType::Double)
            QVERIFY2(qFuzzyCompare(1.0 + actual.toDouble(), 1.0 + it.value().toDouble()),
                     qPrintable(it.key()));
        else
            QCOMPARE(actual, it.value());
    }
}

void tst_Transaction::periodPass_data()
{
    QTest::addColumn<QJsonObject>("pass");
    QTest::addColumn<qint64>("minutes");

    // remainingMinutes wins over remainingDays when both are present.
    QTest::newRow("minutes") << json(R"({"remainingMinutes": 90, "remainingDays": 3})") << qint64(90);
    // Days alone are converted to minutes: 2 * 1440 = 2880.
    QTest::newRow("days only") << json(R"({"remainingDays": 2})") << qint64(2880);
    // A present zero still counts as minutes, so the 5 days are not used.
    QTest::newRow("zero minutes present")
        << json(R"({"remainingMinutes": 0, "remainingDays": 5})") << qint64(0);
    // A null minutes value counts as absent, so 1 day gives 1440 minutes.
    QTest::newRow("null minutes") << json(R"({"remainingMinutes": null, "remainingDays": 1})")
                                  << qint64(1440);
    // With neither key the result is 0 minutes.
    QTest::newRow("nothing") << QJsonObject() << qint64(0);
    // Beyond 32 bits once in minutes: read wide, never wrapped.
    QTest::newRow("days beyond 1.4 million") << json(R"({"remainingDays": 2000000})") << qint64(2880000000);
    // 3000000000 is above 2147483647, so the minutes must be read as a 64-bit value.
    QTest::newRow("minutes beyond 32 bits")
        << json(R"({"remainingMinutes": 3000000000})") << qint64(3000000000);
}

void tst_Transaction::periodPass()
{
    QFETCH(QJsonObject, pass);
    QFETCH(qint64, minutes);
    // Every row gets the same activation text, which is read back below as a UTC instant.
    pass["activationTimestamp"] = "2021-03-04T10:20:30Z";
    // Type 8 reads card.periodPass.
    const QJsonObject data{{"type", 8}, {"card", QJsonObject{{"periodPass", pass}}}};

    // The clock is read on both sides of construction. The expiry is the current time plus the
    // remaining minutes, so it must fall between the two bounds.
    const QDateTime before = QDateTime::currentDateTime();
    const QVariantMap details = Transaction(data).details();
    const QDateTime after = QDateTime::currentDateTime();

    // An int while it fits, as the screens have always had it.
    const bool fits = minutes <= std::numeric_limits<int>::max();
    // For example, 2880 stays an Int, while 2880000000 becomes a LongLong.
    QCOMPARE(details.value("remaining").userType(), int(fits ? QMetaType::Int : QMetaType::LongLong));
    QCOMPARE(details.value("remaining").toLongLong(), minutes);
    const QDateTime expires = details.value("expires").toDateTime();
    QVERIFY(expires.isValid());
    // The expiry is given in local time.
    QCOMPARE(expires.timeSpec(), Qt::LocalTime);
    QVERIFY(expires >= before.addSecs(minutes * 60));
    QVERIFY(expires <= after.addSecs(minutes * 60));
    // QDateTime equality compares instants, so a local-time value matches this UTC one.
    QCOMPARE(details.value("activationTimestamp").toDateTime(),
             QDateTime(QDate(2021, 3, 4), QTime(10, 20, 30), Qt::UTC));
    // A period pass reports deducted as the double 0.0.
    QCOMPARE(details.value("deducted"), QVariant(0.0));
}

void tst_Transaction::convertTimestamp_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    // Only the ISO form with T and a trailing Z is accepted; every other row yields an invalid
    // QDateTime.
    QTest::newRow("UTC text") << "2021-03-04T10:20:30Z" << true;
    QTest::newRow("space, no Z") << "2021-03-04 10:20:30" << false;
    QTest::newRow("no Z") << "2021-03-04T10:20:30" << false;
    // Even an explicit offset is rejected.
    QTest::newRow("offset instead of Z") << "2021-03-04T10:20:30+02:00" << false;
    QTest::newRow("month 13") << "2021-13-04T10:20:30Z" << false;
    QTest::newRow("empty") << "" << false;
}

void tst_Transaction::convertTimestamp()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const QDateTime converted = Transaction::convertTimestamp(text);
    QCOMPARE(converted.isValid(), valid);
    if (!valid)
        return;
    // The result is in local time but holds the same instant as the UTC text.
    QCOMPARE(converted.timeSpec(), Qt::LocalTime);
    QCOMPARE(converted.toUTC(), QDateTime(QDate(2021, 3, 4), QTime(10, 20, 30), Qt::UTC));
    // Athens is two hours ahead of UTC in March.
    QCOMPARE(converted.time(), QTime(12, 20, 30));
}

void tst_Transaction::toMapOfEmptyTransaction()
{
    // A default-constructed Transaction, built without JSON.
    const QVariantMap map = Transaction().toMap();
    // Keys come back sorted. The key is spelled passengeType as the map provides it, and no ticket
    // key is included.
    QCOMPARE(map.keys(), (QStringList{"denyReason", "denyReasonId", "details", "fareProduct", "passengeType",
                                      "type", "valid"}));
    QCOMPARE(map.value("valid"), QVariant(false));
    QCOMPARE(map.value("type"), QVariant(0));
    // An empty transaction has deny id 0, which reads as "Unknown Error".
    QCOMPARE(map.value("denyReason"), QVariant("Unknown Error"));
    QCOMPARE(map.value("denyReasonId"), QVariant(0));
    QCOMPARE(map.value("fareProduct"), QVariant(QString()));
    QCOMPARE(map.value("passengeType"), QVariant(QString()));
    // The details of an empty transaction are exactly the defaults.
    QCOMPARE(map.value("details").toMap(), Transaction::defaultDetails());
}

void tst_Transaction::toMapKeys()
{
    // Type 2 with equal balances, so remaining is 200 / 100 = 2.0.
    const Transaction transaction(json(R"({"result": false, "type": 2, "denyReason": {"id": 207},
        "ticketId": "T-9", "fareProductName": "E-Purse", "passengerTypeName": "Adult",
        "card": {"balanceBefore": 200, "balanceAfter": 200}})"));
    const QVariantMap map = transaction.toMap();
    // type is exported as a plain int.
    QCOMPARE(map.value("type").userType(), int(QMetaType::Int));
    QCOMPARE(map.value("type").toInt(), 2);
    QCOMPARE(map.value("denyReasonId").toInt(), 207);
    QCOMPARE(map.value("denyReason").toString(), QString("The card has already been validated"));
    QCOMPARE(map.value("fareProduct").toString(), QString("E-Purse"));
    QCOMPARE(map.value("passengeType").toString(), QString("Adult"));
    QCOMPARE(map.value("details").toMap().value("remaining"), QVariant(2.0));
    // ticketId is read into the object but left out of the map.
    QVERIFY(!map.contains("ticketId"));
}

QTEST_GUILESS_MAIN(tst_Transaction)
#include "tst_Transaction.moc"
