#include "Common/MqttClient.h"
#include "Peripheral/Validator.h"
#include "support/LogCapture.h"
#include "support/SignalRecorder.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QtTest>

#include <memory>

using manager::MqttClient;
using manager::Validator;

namespace {

const QString Base = "tessel/zuv";

// A result as the proxy hands it on: the transaction dies with the emission, so copy it.
struct SeenTransaction
{
    bool valid = false;
    int type = -1;
    int denyReasonId = -1;
    QString fareProduct;
    QString ticketId;
};

} // namespace

// The validator proxy fed straight from the client's received signal; publishing is covered with
// a real broker in tst_ValidatorBroker.
class tst_Validator : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void statusRules_data();
    void statusRules();
    void statusSequence_data();
    void statusSequence();
    void serviceDownKeepsVehicleAndRoute();
    void disconnection();
    void infoAndStatusFillModels();
    void parseError_data();
    void parseError();
    void cardRemovedIgnoresPayload_data();
    void cardRemovedIgnoresPayload();
    void retry_data();
    void retry();
    void rfidRemovedChangesNothing();
    void retainedEventsIgnored_data();
    void retainedEventsIgnored();
    void foreignTopicsIgnored_data();
    void foreignTopicsIgnored();
    void cardFound_data();
    void cardFound();
    void transaction_data();
    void transaction();
    void maintenanceBarcode();
    void configMessage_data();
    void configMessage();
    void configLogKeepsPasswordOut();
    void configRepeated();
    void largePayloads_data();
    void largePayloads();

private:
    void deliver(const QByteArray& payload, const QString& topic);

    std::unique_ptr<MqttClient> m_client;
    std::unique_ptr<Validator> m_validator;
};

void tst_Validator::init()
{
    m_client = std::make_unique<MqttClient>();
    m_validator = std::make_unique<Validator>(*m_client, Base);
}

void tst_Validator::cleanup()
{
    m_validator.reset();
    m_client.reset();
}

void tst_Validator::deliver(const QByteArray& payload, const QString& topic)
{
    emit m_client->received(payload, topic.toUtf8(), false);
}

void tst_Validator::statusRules_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("code");

    const QString down = "ZUV service down";
    QTest::newRow("service false") << QByteArray(R"({"service": false, "state": {"hasRfid": true}})")
                                   << "offline" << down << "#0002";
    QTest::newRow("service missing") << QByteArray(R"({"state": {"init": true}})") << "offline" << down
                                     << "#0002";
    QTest::newRow("service as text") << QByteArray(R"({"service": "true"})") << "offline" << down << "#0002";
    QTest::newRow("empty payload") << QByteArray() << "offline" << down << "#0002";
    QTest::newRow("JSON array") << QByteArray(R"([{"service": true}])") << "offline" << down << "#0002";
    QTest::newRow("init wins over missing hardware")
        << QByteArray(R"({"service": true, "state": {"init": true, "hasRfid": false, "hasNtp": false}})")
        << "init"
        << ""
        << "";
    QTest::newRow("reader updating")
        << QByteArray(R"({"service": true, "device": {"rfid": {"state": 4}}, "state": {"hasRfid": false}})")
        << "offline"
        << "RFID firmware is updating"
        << "#0003";
    QTest::newRow("reader holding a card")
        << QByteArray(R"({"service": true, "device": {"rfid": {"state": 3}}, "state": {"hasRfid": false}})")
        << "offline"
        << "RFID is not operational"
        << "#0004";
    QTest::newRow("reader unreported")
        << QByteArray(R"({"service": true, "state": {"hasRfid": false}})") << "offline"
        << "RFID is not operational"
        << "#0004";
    QTest::newRow("reader before clock")
        << QByteArray(R"({"service": true, "state": {"hasRfid": false, "hasNtp": false}})") << "offline"
        << "RFID is not operational"
        << "#0004";
    QTest::newRow("clock not synchronised")
        << QByteArray(
               R"({"service": true, "state": {"hasRfid": true, "hasNtp": false, "hasRoute": true, "hasQr": true, "hasObu": true}})")
        << "offline"
        << "NTP not synchronized"
        << "#0007";
    QTest::newRow("clock before route")
        << QByteArray(R"({"service": true, "state": {"hasRfid": true, "hasNtp": false, "hasRoute": false}})")
        << "offline"
        << "NTP not synchronized"
        << "#0007";
    QTest::newRow("clock flag of wrong type")
        << QByteArray(
               R"({"service": true, "state": {"hasRfid": true, "hasNtp": "yes", "hasRoute": true, "hasQr": true, "hasObu": true}})")
        << "offline"
        << "NTP not synchronized"
        << "#0007";
    QTest::newRow("clock synchronised")
        << QByteArray(
               R"({"service": true, "state": {"hasRfid": true, "hasNtp": true, "hasRoute": true, "hasQr": true, "hasObu": true}})")
        << "online"
        << ""
        << "";
    QTest::newRow("no clock report")
        << QByteArray(
               R"({"service": true, "state": {"hasRfid": true, "hasRoute": true, "hasQr": true, "hasObu": true}})")
        << "online"
        << ""
        << "";
    QTest::newRow("no route")
        << QByteArray(R"({"service": true, "state": {"hasRfid": true, "hasQr": true, "hasObu": true}})")
        << "out-of-service"
        << "No route"
        << "#0006";
    QTest::newRow("route before degraded")
        << QByteArray(R"({"service": true, "state": {"hasRfid": true}})") << "out-of-service"
        << "No route"
        << "#0006";
    QTest::newRow("OBU and barcode missing")
        << QByteArray(R"({"service": true, "state": {"hasRfid": true, "hasRoute": true}})") << "degraded"
        << "OBC lost,Barcode not operational"
        << "#0005";
    QTest::newRow("barcode missing")
        << QByteArray(R"({"service": true, "state": {"hasRfid": true, "hasRoute": true, "hasObu": true}})")
        << "degraded"
        << "Barcode not operational"
        << "#0005";
    QTest::newRow("OBU missing")
        << QByteArray(R"({"service": true, "state": {"hasRfid": true, "hasRoute": true, "hasQr": true}})")
        << "degraded"
        << "OBC lost"
        << "#0005";
}

void tst_Validator::statusRules()
{
    QFETCH(QByteArray, payload);
    QFETCH(QString, reason);
    SignalRecorder recorder(m_validator.get());
    LogCapture log;
    deliver(payload, Base + "/status");
    QTEST(m_validator->status(), "status");
    QTEST(m_validator->reason(), "reason");
    QTEST(m_validator->reasonCode(), "code");
    QCOMPARE(m_validator->property("reason").toString(), reason);
    // Starting from nothing known, the status always changes, the reason only when there is one;
    // the readers have reported, whatever the message held.
    const QStringList expected = reason.isEmpty()
                                     ? QStringList{"statusChanged", "readersReported"}
                                     : QStringList{"statusChanged", "reasonChanged", "readersReported"};
    QCOMPARE(recorder.names(), expected);
    QCOMPARE(log.texts(QtWarningMsg),
             QStringList{"[Validator] Validator status is : " + m_validator->status()});
    QCOMPARE(log.texts(QtCriticalMsg), QStringList());
}

void tst_Validator::statusSequence_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<QStringList>("signalNames");

    const QByteArray online =
        R"({"service": true, "state": {"hasRfid": true, "hasRoute": true, "hasQr": true, "hasObu": true}})";
    const QByteArray noObu =
        R"({"service": true, "state": {"hasRfid": true, "hasRoute": true, "hasQr": true}})";
    const QByteArray noQr =
        R"({"service": true, "state": {"hasRfid": true, "hasRoute": true, "hasObu": true}})";
    const QByteArray updating =
        R"({"service": true, "device": {"rfid": {"state": 4}}, "state": {"hasRfid": false}})";
    const QByteArray broken =
        R"({"service": true, "device": {"rfid": {"state": 5}}, "state": {"hasRfid": false}})";

    // Every message is a report of the readers, even one that changes nothing.
    QTest::newRow("same message twice") << noObu << noObu << QStringList{"readersReported"};
    QTest::newRow("online twice") << online << online << QStringList{"readersReported"};
    QTest::newRow("degraded to online")
        << noObu << online << QStringList{"statusChanged", "reasonChanged", "readersReported"};
    QTest::newRow("online to degraded")
        << online << noObu << QStringList{"statusChanged", "reasonChanged", "readersReported"};
    QTest::newRow("degraded, other reason")
        << noObu << noQr << QStringList{"reasonChanged", "readersReported"};
    QTest::newRow("offline, other reason")
        << updating << broken << QStringList{"reasonChanged", "readersReported"};
    QTest::newRow("offline to offline, other code")
        << QByteArray(R"({"service": false})") << broken << QStringList{"reasonChanged", "readersReported"};
}

void tst_Validator::statusSequence()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    deliver(first, Base + "/status");
    SignalRecorder recorder(m_validator.get());
    deliver(second, Base + "/status");
    QTEST(recorder.names(), "signalNames");
}

void tst_Validator::serviceDownKeepsVehicleAndRoute()
{
    SignalRecorder recorder(m_validator.get());
    deliver(R"({"service": true, "obu": {"vehicleUuid": "V-17"}, "route": {"axisName": "X95"},
                "state": {"hasRfid": true, "hasRoute": true, "hasQr": true, "hasObu": true}})",
            Base + "/status");
    QCOMPARE(recorder.names(),
             (QStringList{"vehicleChanged", "routeChanged", "statusChanged", "readersReported"}));
    QCOMPARE(m_validator->vehicle(), QString("V-17"));
    QCOMPARE(m_validator->route(), QString("X95"));

    recorder.clear();
    deliver(R"({"service": false, "obu": {"vehicleUuid": "V-99"}, "route": {"axisName": "A1"}})",
            Base + "/status");
    QCOMPARE(recorder.names(), (QStringList{"statusChanged", "reasonChanged", "readersReported"}));
    QCOMPARE(m_validator->vehicle(), QString("V-17"));
    QCOMPARE(m_validator->route(), QString("X95"));

    // Back in service without a route: the route empties.
    recorder.clear();
    deliver(R"({"service": true, "obu": {"vehicleUuid": "V-17"}, "state": {"hasRfid": true}})",
            Base + "/status");
    QCOMPARE(recorder.names(),
             (QStringList{"routeChanged", "statusChanged", "reasonChanged", "readersReported"}));
    QCOMPARE(m_validator->route(), QString());
    QCOMPARE(m_validator->status(), QString("out-of-service"));
}

void tst_Validator::disconnection()
{
    deliver(R"({"service": true, "state": {"init": true}})", Base + "/status");
    SignalRecorder recorder(m_validator.get());
    emit m_client->disconnected();
    QCOMPARE(recorder.names(), (QStringList{"statusChanged", "reasonChanged"}));
    QCOMPARE(m_validator->status(), QString("offline"));
    QCOMPARE(m_validator->reason(), QString("MQTT Disconnected"));
    QCOMPARE(m_validator->reasonCode(), QString("#0001"));

    recorder.clear();
    emit m_client->disconnected();
    QCOMPARE(recorder.names(), QStringList());

    // The next status message decides again.
    deliver(R"({"service": false})", Base + "/status");
    QCOMPARE(recorder.names(), (QStringList{"reasonChanged", "readersReported"}));
    QCOMPARE(m_validator->reasonCode(), QString("#0002"));
}

void tst_Validator::infoAndStatusFillModels()
{
    SignalRecorder recorder(m_validator.get());
    deliver(R"({"device": {"rfid": {"firmware": "2.4", "model": "CR-90", "manufacturer": "Acme", "uid": "42"},
                           "barcode": {"firmware": "5.2", "model": "QR-7", "manufacturer": "Acme"}},
                "service": {"version": "1.8.0"}})",
            Base + "/info");
    QCOMPARE(recorder.names(), (QStringList{"versionChanged", "readersReported"}));
    QCOMPARE(m_validator->version(), QString("1.8.0"));
    QCOMPARE(m_validator->rfid()->firmware(), QString("2.4"));
    QCOMPARE(m_validator->rfid()->deviceUid(), QString("42"));
    QCOMPARE(m_validator->barcode()->model(), QString("QR-7"));

    recorder.clear();
    deliver(R"({"service": {"version": "1.8.0"}})", Base + "/info");
    QCOMPARE(recorder.names(), QStringList{"readersReported"});

    deliver(R"({"service": false, "device": {"rfid": {"active": true, "state": 2, "sams": [{"slot": 1}]},
                                             "barcode": {"active": true, "enabled": true}}})",
            Base + "/status");
    QVERIFY(m_validator->rfid()->enabled());
    QVERIFY(m_validator->rfid()->active());
    QCOMPARE(m_validator->rfid()->sam()->slot(), 1);
    QVERIFY(m_validator->barcode()->enabled());
    // Identification from the info message survives the status message.
    QCOMPARE(m_validator->barcode()->model(), QString("QR-7"));
    QCOMPARE(m_validator->rfid()->firmware(), QString("2.4"));
    // The pointer properties always give the same owned objects.
    QCOMPARE(m_validator->property("rfid").value<ValidatorRfid*>(), m_validator->rfid());
    QCOMPARE(m_validator->property("config").value<ValidatorConfig*>(), m_validator->config());
}

void tst_Validator::parseError_data()
{
    QTest::addColumn<QString>("topic");
    for (const char* sub : {"/info", "/status", "/config", "/rfid/retry", "/rfid/removed", "/rfid/scanned",
                            "/barcode/scanned", "/barcode/maintenance/scanned"})
        QTest::newRow(sub) << Base + sub;
    QTest::newRow("card found") << "tessel/rfid/card/found";
}

void tst_Validator::parseError()
{
    QFETCH(QString, topic);
    deliver(R"({"service": true, "state": {"init": true}})", Base + "/status");
    SignalRecorder recorder(m_validator.get());
    SignalRecorder rfidRecorder(m_validator->rfid());
    LogCapture log;
    deliver(R"({"service": false, "device": {"rfid": {"state": 2}})", topic);
    QCOMPARE(recorder.names(), QStringList());
    QCOMPARE(rfidRecorder.names(), QStringList());
    QCOMPARE(m_validator->status(), QString("init"));
    QCOMPARE(log.texts(QtCriticalMsg).size(), 1);
    QVERIFY2(log.texts(QtCriticalMsg).first().startsWith("[Validator] Failed to parse JSON message: "),
             qPrintable(log.texts(QtCriticalMsg).first()));
    // The parser's error text, not the payload.
    QVERIFY(!log.texts(QtCriticalMsg).first().contains("service"));
}

void tst_Validator::cardRemovedIgnoresPayload_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not JSON") << QByteArray("removed!");
    QTest::newRow("object") << QByteArray(R"({"uid": "04A1"})");
}

void tst_Validator::cardRemovedIgnoresPayload()
{
    QFETCH(QByteArray, payload);
    SignalRecorder recorder(m_validator.get());
    LogCapture log;
    deliver(payload, "tessel/rfid/card/removed");
    QCOMPARE(recorder.names(), QStringList{"cardRemoved"});
    QCOMPARE(log.texts(QtCriticalMsg), QStringList());
}

void tst_Validator::retry_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QStringList>("signalNames");
    QTest::addColumn<int>("criticalLines");
    QTest::newRow("empty") << QByteArray() << QStringList{"cardRetry"} << 0;
    QTest::newRow("object") << QByteArray("{}") << QStringList{"cardRetry"} << 0;
    QTest::newRow("not JSON") << QByteArray("retry") << QStringList() << 1;
}

void tst_Validator::retry()
{
    QFETCH(QByteArray, payload);
    SignalRecorder recorder(m_validator.get());
    LogCapture log;
    deliver(payload, Base + "/rfid/retry");
    QTEST(recorder.names(), "signalNames");
    QTEST(log.texts(QtCriticalMsg).size(), "criticalLines");
}

void tst_Validator::rfidRemovedChangesNothing()
{
    SignalRecorder recorder(m_validator.get());
    deliver(R"({"service": false, "transaction": {"result": true}})", Base + "/rfid/removed");
    QCOMPARE(recorder.names(), QStringList());
    QCOMPARE(m_validator->status(), QString());
}

void tst_Validator::retainedEventsIgnored_data()
{
    // A moment the broker kept would come back at every connection: a stale result on the
    // passenger's screen, a configuration QR applied again.
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("signal");
    QTest::newRow("card result") << Base + "/rfid/scanned"
                                 << QByteArray(R"({"transaction": {"result": true}})") << "ticketValidated";
    QTest::newRow("barcode result") << Base + "/barcode/scanned"
                                    << QByteArray(R"({"transaction": {"result": false}})")
                                    << "ticketValidated";
    QTest::newRow("configuration QR")
        << Base + "/barcode/maintenance/scanned" << QByteArray(R"({"validator": {"obc": "http://obu"}})")
        << "maintenanceBarcodeScanned";
    QTest::newRow("try again") << Base + "/rfid/retry" << QByteArray("{}") << "cardRetry";
    QTest::newRow("card found") << "tessel/rfid/card/found" << QByteArray(R"({"uid": "04A1B2"})")
                                << "cardDetected";
    QTest::newRow("card removed") << "tessel/rfid/card/removed" << QByteArray() << "cardRemoved";
}

void tst_Validator::retainedEventsIgnored()
{
    QFETCH(QString, topic);
    QFETCH(QByteArray, payload);
    QFETCH(QString, signal);
    SignalRecorder recorder(m_validator.get());
    LogCapture log;
    emit m_client->received(payload, topic.toUtf8(), true);
    QCOMPARE(recorder.names(), QStringList());
    QCOMPARE(log.texts(QtWarningMsg), QStringList{"[Validator] WARN: Ignoring a retained event on " + topic});
    deliver(payload, topic);
    QCOMPARE(recorder.names(), QStringList{signal});
}

void tst_Validator::foreignTopicsIgnored_data()
{
    QTest::addColumn<QString>("topic");
    QTest::newRow("other case") << "Tessel/zuv/status";
    QTest::newRow("base inside another topic") << "x/tessel/zuv/status";
    QTest::newRow("longer sub-topic") << "tessel/zuv/status/get";
    QTest::newRow("longer base") << "tessel/zuv2/status";
    QTest::newRow("reader topic, other case") << "tessel/rfid/card/Removed";
    QTest::newRow("reader topic under base") << "tessel/zuv/tessel/rfid/card/removed";
}

void tst_Validator::foreignTopicsIgnored()
{
    QFETCH(QString, topic);
    SignalRecorder recorder(m_validator.get());
    LogCapture log;
    deliver(R"({"service": false})", topic);
    deliver("not JSON", topic);
    QCOMPARE(recorder.names(), QStringList());
    QCOMPARE(log.lines().size(), 0);
}

void tst_Validator::cardFound_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("uid");
    QTest::addColumn<QString>("type");
    const QList<QPair<int, QString>> table = {
        {0, "Unknown"},           {1, "ISO14443-4A"},      {2, "ISO14443-4B"},     {4, "MIFARE Classic 1K"},
        {8, "MIFARE Classic 4K"}, {16, "MIFARE Plus 2K"},  {32, "MIFARE Plus 4K"}, {64, "MIFARE Ultralight"},
        {128, "MIFARE Mini"},     {256, "MIFARE DESFire"}, {512, "EMV"},           {32768, "Other"},
        {3, "Unknown"},           {5, "Unknown"},          {1024, "Unknown"},      {-1, "Unknown"},
    };
    for (const auto& row : table)
        QTest::addRow("type %d", row.first)
            << QString(R"({"uid": "04A1B2", "type": %1})").arg(row.first).toUtf8() << "04A1B2" << row.second;
    QTest::newRow("type missing") << QByteArray(R"({"uid": "04A1B2"})") << "04A1B2"
                                  << "Unknown";
    QTest::newRow("type as text") << QByteArray(R"({"uid": "04A1B2", "type": "512"})") << "04A1B2"
                                  << "Unknown";
    QTest::newRow("empty payload") << QByteArray() << ""
                                   << "Unknown";
}

void tst_Validator::cardFound()
{
    QFETCH(QByteArray, payload);
    SignalRecorder recorder(m_validator.get());
    deliver(payload, "tessel/rfid/card/found");
    QCOMPARE(recorder.names(), QStringList{"cardDetected"});
    const QVariantList args = recorder.argsOf("cardDetected");
    QTEST(args.value(0).toString(), "uid");
    QTEST(args.value(1).toString(), "type");
}

void tst_Validator::transaction_data()
{
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("denyReasonId");
    QTest::addColumn<QString>("fareProduct");

    QTest::newRow("card") << Base + "/rfid/scanned"
                          << QByteArray(R"({"transaction": {"result": true, "type": 5, "ticketId": "T1",
                                "fareProductName": "10 Trips", "card": {"storedJourneys": {"after": 9}}}})")
                          << true << 5 << 0 << "10 Trips";
    QTest::newRow("barcode") << Base + "/barcode/scanned"
                             << QByteArray(R"({"transaction": {"result": false, "type": 0,
                                   "denyReason": {"id": 103}, "fareProductName": "90 Minutes"}})")
                             << false << 0 << 103 << "90 Minutes";
    QTest::newRow("valid with a deny reason")
        << Base + "/rfid/scanned"
        << QByteArray(R"({"transaction": {"result": true, "denyReason": {"id": 207}}})") << true << 0 << 207
        << "";
    QTest::newRow("no transaction object")
        << Base + "/rfid/scanned" << QByteArray(R"({"result": true})") << false << 0 << 0 << "";
    QTest::newRow("empty payload") << Base + "/barcode/scanned" << QByteArray() << false << 0 << 0 << "";
}

void tst_Validator::transaction()
{
    QFETCH(QString, topic);
    QFETCH(QByteArray, payload);
    QList<SeenTransaction> seen;
    connect(m_validator.get(), &Validator::ticketValidated, this, [&seen](const Transaction& t) {
        seen.append({t.valid(), int(t.type()), t.denyReasonId(), t.fareProduct(), t.ticketId()});
    });
    deliver(payload, topic);
    QCOMPARE(seen.size(), 1);
    QTEST(seen.first().valid, "valid");
    QTEST(seen.first().type, "type");
    QTEST(seen.first().denyReasonId, "denyReasonId");
    QTEST(seen.first().fareProduct, "fareProduct");
}

void tst_Validator::maintenanceBarcode()
{
    QList<QJsonObject> seen;
    connect(m_validator.get(), &Validator::maintenanceBarcodeScanned, this,
            [&seen](const QJsonObject& data) { seen.append(data); });
    const QByteArray payload = R"({"validator": {"obc": "mqtt://obu:1883"}, "network": {"dhcp": true}})";
    deliver(payload, Base + "/barcode/maintenance/scanned");
    deliver("[1, 2]", Base + "/barcode/maintenance/scanned");
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen.at(0), QJsonDocument::fromJson(payload).object());
    QCOMPARE(seen.at(1), QJsonObject());
}

void tst_Validator::configMessage_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("passbackSecs");
    QTest::addColumn<bool>("passbackQr");

    QTest::newRow("complete") << QByteArray(R"({"zuv": {"obu_host": "obu.local", "obu_username": "driver",
            "obu_password": "p@ss:w/rd %41", "obu_port": "1883"},
            "validator": {"passbackTime": "30", "qr_passback": "true"}})")
                              << "obu.local"
                              << "driver"
                              << "p@ss:w/rd %41" << 1883 << 30 << true;
    QTest::newRow("no credentials") << QByteArray(R"({"zuv": {"obu_host": "10.0.0.5", "obu_port": "1884"}})")
                                    << "10.0.0.5"
                                    << ""
                                    << "" << 1884 << 0 << false;
    QTest::newRow("port 0") << QByteArray(R"({"zuv": {"obu_host": "obu", "obu_port": "0"}})") << "obu"
                            << ""
                            << "" << -1 << 0 << false;
    QTest::newRow("port as number") << QByteArray(R"({"zuv": {"obu_host": "obu", "obu_port": 1883}})")
                                    << "obu"
                                    << ""
                                    << "" << -1 << 0 << false;
    QTest::newRow("port not a number")
        << QByteArray(R"({"zuv": {"obu_host": "obu", "obu_port": "18x3"}})") << "obu"
        << ""
        << "" << -1 << 0 << false;
    QTest::newRow("port out of range")
        << QByteArray(R"({"zuv": {"obu_host": "obu", "obu_port": "70000"}})") << "obu"
        << ""
        << "" << -1 << 0 << false;
    QTest::newRow("passback as number")
        << QByteArray(R"({"validator": {"passbackTime": 30, "qr_passback": true}})") << ""
        << ""
        << "" << -1 << 0 << false;
    QTest::newRow("passback flag in capitals")
        << QByteArray(R"({"validator": {"passbackTime": "x", "qr_passback": "TRUE"}})") << ""
        << ""
        << "" << -1 << 0 << false;
    QTest::newRow("empty payload") << QByteArray() << ""
                                   << ""
                                   << "" << -1 << 0 << false;
}

void tst_Validator::configMessage()
{
    QFETCH(QByteArray, payload);
    SignalRecorder recorder(m_validator.get());
    deliver(payload, Base + "/config");
    QCOMPARE(recorder.names(), QStringList{"configChanged"});
    const ValidatorConfig* config = m_validator->config();
    const QUrl url = config->obuUrl();
    QVERIFY2(url.isValid(), qPrintable(url.errorString()));
    QCOMPARE(url.scheme(), QString("mqtt"));
    QTEST(url.host(), "host");
    QTEST(url.userName(QUrl::FullyDecoded), "user");
    QTEST(url.password(QUrl::FullyDecoded), "password");
    QTEST(url.port(), "port");
    QTEST(config->passbackSecs(), "passbackSecs");
    QTEST(config->passbackQrEnabled(), "passbackQr");
    QFETCH(QString, user);
    QCOMPARE(url.userInfo().isEmpty(), user.isEmpty());
}

void tst_Validator::configLogKeepsPasswordOut()
{
    LogCapture log;
    deliver(R"({"zuv": {"obu_host": "obu.local", "obu_username": "driver", "obu_password": "Secr3t",
                        "obu_port": "1883"}, "validator": {"passbackTime": "30", "qr_passback": "true"}})",
            Base + "/config");
    QCOMPARE(log.texts(QtWarningMsg),
             (QStringList{"[Validator] Config received : ",
                          "[Validator] OBU URL         : mqtt://driver@obu.local:1883",
                          "[Validator] Passback Time   : 30 sec(s)", "[Validator] Passback QR En  : true"}));
    for (const LogCapture::Line& line : log.lines())
        QVERIFY2(!line.text.contains("Secr3t"), qPrintable(line.text));
    QCOMPARE(m_validator->config()->obuUrl().password(), QString("Secr3t"));
}

void tst_Validator::configRepeated()
{
    const QByteArray payload = R"({"zuv": {"obu_host": "obu", "obu_port": "1883"},
                                   "validator": {"passbackTime": "30", "qr_passback": "true"}})";
    deliver(payload, Base + "/config");
    SignalRecorder proxy(m_validator.get());
    SignalRecorder config(m_validator->config());
    deliver(payload, Base + "/config");
    QCOMPARE(proxy.names(), QStringList{"configChanged"});
    QCOMPARE(config.names(), QStringList());
}

void tst_Validator::largePayloads_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("parses");

    const QByteArray filler(1 << 20, 'x');
    QTest::newRow("1 MB string")
        << QByteArray(R"({"service": false, "device": {"rfid": {"state": 5, "error": ")" + filler + R"("}}})")
        << true;
    QByteArray sams = R"({"service": false, "device": {"rfid": {"state": 5, "sams": [)";
    while (sams.size() < (1 << 20))
        sams += R"({"slot": 1, "name": "SAM"},)";
    sams.chop(1);
    sams += "]}}}";
    QTest::newRow("1 MB of SAMs") << sams << true;
    QTest::newRow("1 MB of garbage") << QByteArray("{") + filler << false;
    QTest::newRow("deep arrays") << QByteArray(100000, '[') + QByteArray(100000, ']') << false;
    QByteArray objects;
    for (int i = 0; i < 50000; ++i)
        objects += R"({"a":)";
    objects += "1" + QByteArray(50000, '}');
    QTest::newRow("deep objects") << objects << false;
}

void tst_Validator::largePayloads()
{
    QFETCH(QByteArray, payload);
    QFETCH(bool, parses);
    auto log = std::make_unique<LogCapture>();
    QElapsedTimer timer;
    timer.start();
    deliver(payload, Base + "/status");
    const qint64 handled = timer.elapsed();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QStringList critical = log->texts(QtCriticalMsg);
    log.reset();
    // For the record only: timing targets live in the benchmarks.
    qInfo().noquote() << QString("%1 bytes handled in %2 ms (%3 SAMs)")
                             .arg(payload.size())
                             .arg(handled)
                             .arg(m_validator->rfid()->sams().size());
    if (parses) {
        QCOMPARE(m_validator->reasonCode(), QString("#0002"));
        QCOMPARE(m_validator->rfid()->state(), QString("Error"));
        QCOMPARE(critical, QStringList());
    } else {
        QCOMPARE(m_validator->status(), QString());
        QCOMPARE(critical.size(), 1);
        // The line carries the parser's short error, never the megabyte.
        QVERIFY2(critical.first().size() < 200, qPrintable(critical.first().left(200)));
    }
}

QTEST_GUILESS_MAIN(tst_Validator)
#include "tst_Validator.moc"
