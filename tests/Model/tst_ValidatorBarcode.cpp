/*
 * Tests ValidatorBarcode::fromJson as an incremental update. Each row applies a first object,
 * attaches a SignalRecorder, applies a second object, then checks which change signals fired, in
 * order, and the five resulting values. Keys absent from the update keep their previous values,
 * and keys present with the wrong JSON type reset to empty. A signal fires only when its value
 * actually changes.
 */
#include "Model/ValidatorBarcode.h"
#include "support/SignalRecorder.h"

#include <QJsonDocument>
#include <QtTest>

namespace {

// Parses a JSON literal. A malformed one aborts through qFatal instead of becoming an empty
// object.
QJsonObject json(const char* text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad test JSON: %s", text);
    return doc.object();
}

} // namespace

class tst_ValidatorBarcode : public QObject
{
    Q_OBJECT
private slots:
    void fromJson_data();
    void fromJson();
};

void tst_ValidatorBarcode::fromJson_data()
{
    QTest::addColumn<QJsonObject>("before");
    QTest::addColumn<QJsonObject>("update");
    QTest::addColumn<QStringList>("signalNames");
    QTest::addColumn<QVariantList>("values"); // active, enabled, firmware, manufacturer, model

    // Full identification plus both flags, used either as the starting state or as the update.
    const QJsonObject info = json(R"({"active": true, "enabled": true, "firmware": "5.2",
        "manufacturer": "Acme", "model": "QR-7"})");
    // On a fresh object enabled goes from false to true, so only enabledChanged fires.
    QTest::newRow("enabled only") << QJsonObject() << json(R"({"enabled": true})")
                                  << QStringList{"enabledChanged"} << QVariantList{false, true, "", "", ""};
    // Writing the default false again emits nothing.
    QTest::newRow("enabled false while false") << QJsonObject() << json(R"({"enabled": false})")
                                               << QStringList() << QVariantList{false, false, "", "", ""};
    QTest::newRow("everything") << QJsonObject() << info
                                << QStringList{"activeChanged", "enabledChanged", "firmwareChanged",
                                               "manufacturerChanged", "modelChanged"}
                                << QVariantList{true, true, "5.2", "Acme", "QR-7"};
    QTest::newRow("status keeps identification") << info << json(R"({"active": false, "enabled": false})")
                                                 << QStringList{"activeChanged", "enabledChanged"}
                                                 << QVariantList{false, false, "5.2", "Acme", "QR-7"};
    QTest::newRow("identification keeps flags")
        << info << json(R"({"firmware": "5.3"})") << QStringList{"firmwareChanged"}
        << QVariantList{true, true, "5.3", "Acme", "QR-7"};
    // The string "true" reads as false and the number 53 as an empty firmware. Both differ from
    // the previous values, so both signals fire.
    QTest::newRow("present keys of wrong type read as empty")
        << info << json(R"({"enabled": "true", "firmware": 53})")
        << QStringList{"enabledChanged", "firmwareChanged"} << QVariantList{true, false, "", "Acme", "QR-7"};
    // An empty update changes nothing and emits nothing.
    QTest::newRow("empty object") << info << QJsonObject() << QStringList()
                                  << QVariantList{true, true, "5.2", "Acme", "QR-7"};
}

void tst_ValidatorBarcode::fromJson()
{
    QFETCH(QJsonObject, before);
    QFETCH(QJsonObject, update);
    ValidatorBarcode barcode;
    // The first object is applied before the recorder exists, so its signals are not counted.
    barcode.fromJson(before);
    SignalRecorder recorder(&barcode);
    barcode.fromJson(update);
    QTEST(recorder.names(), "signalNames");
    QTEST((QVariantList{barcode.active(), barcode.enabled(), barcode.firmware(), barcode.manufacturer(),
                        barcode.model()}),
          "values");
    // No row sets version through fromJson.
    QCOMPARE(barcode.version(), QString());
}

QTEST_GUILESS_MAIN(tst_ValidatorBarcode)
#include "tst_ValidatorBarcode.moc"
