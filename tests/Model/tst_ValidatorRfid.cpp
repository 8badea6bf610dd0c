/*
 * Tests ValidatorRfid::fromJson, which reads an info object when it carries a firmware string and
 * a status object when it carries a state key, possibly both at once, and builds SAM objects from
 * the status. Each status rebuilds the SAM list: new SAM children replace the old ones, which are
 * released through deferred deletion, so runDeferredDeletes flushes them. SignalRecorder captures
 * the change signals in order to show which fields moved. SAM parsing and SAM change signals are
 * also tested on their own.
 */
#include "Model/SAM.h"
#include "Model/ValidatorRfid.h"
#include "support/SignalRecorder.h"

#include <QJsonDocument>
#include <QPointer>
#include <QtTest>

namespace {

QJsonObject json(const char* text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad test JSON: %s", text);
    return doc.object();
}

// Processes pending deleteLater requests without an event loop, so QPointers to released SAMs
// become null.
void runDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A status with state 2, four slots and two SAMs, in slots 1 and 3; the second SAM has only a slot
// and a name.
const char* Status = R"({"active": true, "error": "", "state": 2, "slots": [true, false, true, false],
    "sams": [{"slot": 1, "enabled": true, "unlocked": true, "atr": "3B DF 18", "batch": "B7",
              "mode": "AV3", "name": "Operator", "production": "2019-07-15", "uid": "04A1",
              "vendor": "NXP", "version": "3.1"},
             {"slot": 3, "name": "Second"}]})";

} // namespace

class tst_ValidatorRfid : public QObject
{
    Q_OBJECT
private slots:
    void state_data();
    void state();
    void statusWithoutStateIsIgnored();
    void info_data();
    void info();
    void infoAndStatusInOneObject();
    void sameStatusTwice();
    void slotList_data();
    void slotList();
    void samsReplacedOnEveryStatus();
    void samListIsBounded();
    void samsEmptyOrMissing_data();
    void samsEmptyOrMissing();
    void samFields_data();
    void samFields();
    void samChangeSignals();
};

void tst_ValidatorRfid::state_data()
{
    // Codes are given as QJsonValue so that text and null can be tried too.
    QTest::addColumn<QJsonValue>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("0") << QJsonValue(0) << "Init" << false;
    QTest::newRow("1") << QJsonValue(1) << "Idle" << false;
    // Only Searching and CardFound enable the reader.
    QTest::newRow("2") << QJsonValue(2) << "Searching" << true;
    QTest::newRow("3") << QJsonValue(3) << "CardFound" << true;
    QTest::newRow("4") << QJsonValue(4) << "Updating" << false;
    QTest::newRow("5") << QJsonValue(5) << "Error" << false;
    QTest::newRow("9") << QJsonValue(9) << "Unknown" << false;
    QTest::newRow("-1") << QJsonValue(-1) << "Unknown" << false;
    // A string is not converted: a non-number state reads as 0, i.e. Init.
    QTest::newRow("text reads as 0") << QJsonValue("3") << "Init" << false;
    QTest::newRow("null reads as 0") << QJsonValue(QJsonValue::Null) << "Init" << false;
}

void tst_ValidatorRfid::state()
{
    QFETCH(QJsonValue, code);
    ValidatorRfid rfid;
    SignalRecorder recorder(&rfid);
    rfid.fromJson(QJsonObject{{"state", code}});
    QTEST(rfid.state(), "text");
    QTEST(rfid.enabled(), "enabled");
    // On a fresh object every status emits these three signals. enabledChanged fires even when
    // enabled ends false, and samChanged fires even though no sams key is given.
    QCOMPARE(recorder.names(), (QStringList{"stateChanged", "enabledChanged", "samChanged"}));
    QCOMPARE(rfid.property("enabled").toBool(), rfid.enabled());
}

void tst_ValidatorRfid::statusWithoutStateIsIgnored()
{
    ValidatorRfid rfid;
    SignalRecorder recorder(&rfid);
    // Without a state key none of these fields are applied.
    rfid.fromJson(json(R"({"active": true, "error": "E1", "slots": [true], "sams": [{"slot": 1}]})"));
    QCOMPARE(recorder.names(), QStringList());
    QVERIFY(!rfid.active());
    QCOMPARE(rfid.numberOfSlots(), 0);
    QVERIFY(!rfid.sam());
}

void tst_ValidatorRfid::info_data()
{
    QTest::addColumn<QJsonObject>("info");
    QTest::addColumn<QStringList>("signalNames");
    QTest::addColumn<QStringList>("values"); // firmware, model, manufacturer, deviceUid

    QTest::newRow("complete") << json(R"({"firmware": "2.4.1", "model": "CR-90", "manufacturer": "Acme",
            "uid": "0042"})")
                              << QStringList{"firmwareChanged", "modelChanged", "manufacturerChanged",
                                             "deviceUidChanged"}
                              << QStringList{"2.4.1", "CR-90", "Acme", "0042"};
    QTest::newRow("firmware only") << json(R"({"firmware": "2.4.1"})") << QStringList{"firmwareChanged"}
                                   << QStringList{"2.4.1", "", "", ""};
    // Without firmware the object is not treated as info, so model and uid are ignored.
    QTest::newRow("no firmware: not info")
        << json(R"({"model": "CR-90", "uid": "0042"})") << QStringList() << QStringList{"", "", "", ""};
    // A numeric firmware does not count, so nothing is read.
    QTest::newRow("wrong types") << json(R"({"firmware": 24, "model": true, "uid": {}})") << QStringList()
                                 << QStringList{"", "", "", ""};
}

void tst_ValidatorRfid::info()
{
    QFETCH(QJsonObject, info);
    QFETCH(QStringList, values);
    ValidatorRfid rfid;
    SignalRecorder recorder(&rfid);
    rfid.fromJson(info);
    QTEST(recorder.names(), "signalNames");
    QCOMPARE((QStringList{rfid.firmware(), rfid.model(), rfid.manufacturer(), rfid.deviceUid()}), values);
    // An info object leaves state and version untouched and empty.
    QCOMPARE(rfid.state(), QString());
    QCOMPARE(rfid.version(), QString());
}

void tst_ValidatorRfid::infoAndStatusInOneObject()
{
    ValidatorRfid rfid;
    SignalRecorder recorder(&rfid);
    rfid.fromJson(json(R"({"firmware": "1.0", "state": 1, "active": true})"));
    // The info signals come before the status signals.
    QCOMPARE(recorder.names(), (QStringList{"firmwareChanged", "activeChanged", "stateChanged",
                                            "enabledChanged", "samChanged"}));
}

void tst_ValidatorRfid::sameStatusTwice()
{
    ValidatorRfid rfid;
    rfid.fromJson(json(Status));
    QCOMPARE(rfid.state(), QString("Searching"));
    QVERIFY(rfid.enabled());
    QVERIFY(rfid.active());
    QCOMPARE(rfid.numberOfSlots(), 4);

    SignalRecorder recorder(&rfid);
    rfid.fromJson(json(Status));
    // Unchanged fields stay silent, but the SAMs are rebuilt on every status, so samChanged always
    // fires.
    QCOMPARE(recorder.names(), QStringList{"samChanged"});
}

void tst_ValidatorRfid::slotList_data()
{
    QTest::addColumn<QJsonObject>("first");
    QTest::addColumn<QJsonObject>("second");
    QTest::addColumn<QVector<bool>>("slotList");
    QTest::addColumn<bool>("countChanged");

    // The slot count goes from 0 to 3.
    QTest::newRow("three slots") << json(R"({"state": 1})")
                                 << json(R"({"state": 1, "slots": [true, false, true]})")
                                 << QVector<bool>{true, false, true} << true;
    // The count stays at 2 and only the contents change, so numberOfSlotsChanged does not fire.
    QTest::newRow("same count, other values")
        << json(R"({"state": 1, "slots": [true, true]})") << json(R"({"state": 1, "slots": [false, true]})")
        << QVector<bool>{false, true} << false;
    // Only a JSON true counts; 1, "true" and null all read as false.
    QTest::newRow("non-boolean entries read as false")
        << json(R"({"state": 1})") << json(R"({"state": 1, "slots": [1, "true", null, true]})")
        << QVector<bool>{false, false, false, true} << true;
    // A status without slots clears them, taking the count from 2 to 0.
    QTest::newRow("missing empties the list") << json(R"({"state": 1, "slots": [true, true]})")
                                              << json(R"({"state": 1})") << QVector<bool>{} << true;
}

void tst_ValidatorRfid::slotList()
{
    QFETCH(QJsonObject, first);
    QFETCH(QJsonObject, second);
    QFETCH(QVector<bool>, slotList);
    ValidatorRfid rfid;
    rfid.fromJson(first);
    SignalRecorder recorder(&rfid);
    rfid.fromJson(second);
    QCOMPARE(rfid.slotList(), slotList);
    QCOMPARE(rfid.numberOfSlots(), slotList.size());
    // The row says whether the count signal fired exactly once.
    QTEST(recorder.count("numberOfSlotsChanged") == 1, "countChanged");
}

void tst_ValidatorRfid::samsReplacedOnEveryStatus()
{
    ValidatorRfid rfid;
    rfid.fromJson(json(Status));
    QCOMPARE(rfid.sams().size(), 2);
    // sam() is the first entry of sams(), here the SAM in slot 1.
    QPointer<SAM> first = rfid.sam();
    QPointer<SAM> second = rfid.sams().at(1);
    QVERIFY(first);
    // SAM objects are children of the reader.
    QCOMPARE(first->parent(), &rfid);
    QCOMPARE(first->name(), QString("Operator"));

    // A second, identical status still builds new SAM objects.
    rfid.fromJson(json(Status));
    // What the user interface still holds stays readable until the event loop runs again.
    QVERIFY(first);
    QVERIFY(second);
    QCOMPARE(first->name(), QString("Operator"));
    // sam() now returns a new object that holds the same data.
    QVERIFY(rfid.sam() != first.data());
    QCOMPARE(rfid.sam()->name(), QString("Operator"));
    QCOMPARE(rfid.sams().at(1)->name(), QString("Second"));

    runDeferredDeletes();
    // After the deferred deletes the old objects are gone, and only the two new children remain.
    QVERIFY(!first);
    QVERIFY(!second);
    QVERIFY(rfid.sam());
    QCOMPARE(rfid.sam()->slot(), 1);
    QCOMPARE(rfid.findChildren<SAM*>().size(), 2);
}

void tst_ValidatorRfid::samListIsBounded()
{
    QJsonArray sams;
    // Slots 1 to 5000, in order.
    for (int i = 0; i < 5000; ++i)
        sams.append(QJsonObject{{"slot", i + 1}});
    ValidatorRfid rfid;
    // ignoreMessage also makes the test fail if this warning is never logged.
    QTest::ignoreMessage(QtWarningMsg, "[Validator] WARN: SAM list cut to 16 of 5000 entries");
    rfid.fromJson(QJsonObject{{"state", 2}, {"sams", sams}});
    QCOMPARE(rfid.sams().size(), ValidatorRfid::MaxSams);
    QCOMPARE(rfid.sam()->slot(), 1);
    // The first MaxSams entries are kept in order, so the last slot number equals MaxSams.
    QCOMPARE(rfid.sams().last()->slot(), ValidatorRfid::MaxSams);
}

void tst_ValidatorRfid::samsEmptyOrMissing_data()
{
    QTest::addColumn<QJsonValue>("sams"); // undefined: key left out
    QTest::newRow("empty array") << QJsonValue(QJsonArray());
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined);
    // An object where an array is expected counts as no SAMs.
    QTest::newRow("not an array") << QJsonValue(QJsonObject{{"slot", 1}});
}

void tst_ValidatorRfid::samsEmptyOrMissing()
{
    QFETCH(QJsonValue, sams);
    ValidatorRfid rfid;
    rfid.fromJson(json(Status));
    QPointer<SAM> old = rfid.sam();
    QJsonObject status = json(Status);
    // The key is removed first so the "missing" row has no sams key; the other rows put their
    // value back.
    status.remove("sams");
    if (!sams.isUndefined())
        status["sams"] = sams;
    SignalRecorder recorder(&rfid);
    rfid.fromJson(status);
    // In all three cases the list is cleared and samChanged fires.
    QCOMPARE(recorder.names(), QStringList{"samChanged"});
    QVERIFY(!rfid.sam());
    // The sam property also reads as a null pointer.
    QVERIFY(rfid.property("sam").value<SAM*>() == nullptr);
    QVERIFY(rfid.sams().isEmpty());
    runDeferredDeletes();
    // The old SAM was released through deferred deletion.
    QVERIFY(!old);
}

void tst_ValidatorRfid::samFields_data()
{
    QTest::addColumn<QJsonObject>("data");
    QTest::addColumn<int>("slot");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("unlocked");
    QTest::addColumn<QDate>("production");
    QTest::addColumn<QStringList>("texts"); // atr, batch, mode, name, uid, vendor, version

    QTest::newRow("complete") << json(R"({"slot": 2, "enabled": true, "unlocked": true, "atr": "3B DF",
            "batch": "B7", "mode": "AV3", "name": "Operator", "production": "2019-07-15", "uid": "04A1",
            "vendor": "NXP", "version": "3.1"})")
                              << 2 << true << true << QDate(2019, 7, 15)
                              << QStringList{"3B DF", "B7", "AV3", "Operator", "04A1", "NXP", "3.1"};
    // Missing keys give 0, false, an invalid date and empty texts.
    QTest::newRow("empty") << QJsonObject() << 0 << false << false << QDate()
                           << QStringList{"", "", "", "", "", "", ""};
    // production must be written year-month-day; other orders give an invalid date.
    QTest::newRow("day-first date") << json(R"({"production": "15/07/2019"})") << 0 << false << false
                                    << QDate() << QStringList{"", "", "", "", "", "", ""};
    // A well-formed date with an impossible day is also invalid.
    QTest::newRow("impossible date") << json(R"({"production": "2019-02-30"})") << 0 << false << false
                                     << QDate() << QStringList{"", "", "", "", "", "", ""};
    // Every value has the wrong JSON type and falls back to its empty value.
    QTest::newRow("wrong types") << json(R"({"slot": "2", "enabled": 1, "unlocked": "true", "atr": 59,
            "production": 20190715, "name": null})")
                                 << 0 << false << false << QDate() << QStringList{"", "", "", "", "", "", ""};
}

void tst_ValidatorRfid::samFields()
{
    QFETCH(QJsonObject, data);
    // Built directly from JSON, with no parent.
    const SAM sam(data, nullptr);
    QTEST(sam.slot(), "slot");
    QTEST(sam.enabled(), "enabled");
    QTEST(sam.unlocked(), "unlocked");
    QTEST(sam.production(), "production");
    QTEST(
        (QStringList{sam.atr(), sam.batch(), sam.mode(), sam.name(), sam.uid(), sam.vendor(), sam.version()}),
        "texts");
}

void tst_ValidatorRfid::samChangeSignals()
{
    SAM sam;
    SignalRecorder recorder(&sam);
    sam.fromJson(json(R"({"slot": 1, "enabled": true, "unlocked": true, "atr": "A", "batch": "B", "mode": "M",
        "name": "N", "production": "2019-07-15", "uid": "U", "vendor": "V", "version": "1"})"));
    // Starting from a default SAM every field changes, and the signals come in field order.
    QCOMPARE(recorder.names(), (QStringList{"slotChanged", "enabledChanged", "unlockedChanged", "atrChanged",
                                            "batchChanged", "modeChanged", "nameChanged", "productionChanged",
                                            "uidChanged", "vendorChanged", "versionChanged"}));
    recorder.clear();
    sam.fromJson(json(R"({"slot": 1, "enabled": true, "unlocked": true, "atr": "A", "batch": "B", "mode": "M",
        "name": "N2", "production": "2019-07-15", "uid": "U", "vendor": "V", "version": "1"})"));
    // Only the changed name emits a signal.
    QCOMPARE(recorder.names(), QStringList{"nameChanged"});
    recorder.clear();
    // Keys left out fall back to their empty values.
    sam.fromJson(json(R"({"slot": 1, "production": "2019-07-15"})"));
    // slot and production keep their values, so they are the only fields without a signal.
    QCOMPARE(recorder.names(),
             (QStringList{"enabledChanged", "unlockedChanged", "atrChanged", "batchChanged", "modeChanged",
                          "nameChanged", "uidChanged", "vendorChanged", "versionChanged"}));
}

QTEST_GUILESS_MAIN(tst_ValidatorRfid)
#include "tst_ValidatorRfid.moc"
