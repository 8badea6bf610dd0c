#include "Common/MqttClient.h"
#include "Peripheral/Barcode.h"
#include "Peripheral/Validator.h"
#include "support/BrokerFixture.h"
#include "support/LogCapture.h"
#include "support/SignalRecorder.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using manager::BarcodeManager;
using manager::MqttClient;
using manager::Validator;

namespace {

const QString Base = "tessel/zuv";

QJsonObject parse(const QByteArray& payload)
{
    return QJsonDocument::fromJson(payload).object();
}

} // namespace

// The validator and barcode proxies against a real broker, with mosquitto_pub and mosquitto_sub on
// the other side.
class tst_ValidatorBroker : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void statusReachesSignalsInOrder();
    void resultReachesTicketValidated_data();
    void resultReachesTicketValidated();
    void rfidRequestsFollowReportedFlag();
    void barcodeRequestsFollowReportedFlag();
    void requestOnItsWayCounts_data();
    void requestOnItsWayCounts();
    void requestRepeatedUntilShown();
    void configRoundTrip();
    void brokerLossAndReturn();
    void barcodeServiceProxy();

private:
    // The client subscribes right after connecting; the reader's card-found topic comes last, so
    // once a probe on it arrives every subscription is in place.
    bool waitUntilSubscribed();
    // Publishes a marker on the client's own connection and waits for it: whatever the proxy
    // published before has then arrived too.
    bool flush(BrokerSubscriber& sub);

    BrokerFixture m_broker;
    std::unique_ptr<MqttClient> m_client;
    std::unique_ptr<Validator> m_validator;
    int m_run = 0;
};

void tst_ValidatorBroker::initTestCase()
{
    QVERIFY2(m_broker.start(), qPrintable(m_broker.errorString()));
}

void tst_ValidatorBroker::init()
{
    m_client = std::make_unique<MqttClient>();
    m_client->setPort(m_broker.port());
    m_client->setClientId(QString("kestrel-validator-test-%1").arg(++m_run));
    m_validator = std::make_unique<Validator>(*m_client, Base);
    m_client->connect();
    QTRY_VERIFY(m_client->isConnected());
    QVERIFY(waitUntilSubscribed());
}

void tst_ValidatorBroker::cleanup()
{
    m_validator.reset();
    m_client.reset();
}

bool tst_ValidatorBroker::waitUntilSubscribed()
{
    QSignalSpy detected(m_validator.get(), &Validator::cardDetected);
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (!m_broker.publish("tessel/rfid/card/found", R"({"uid": "probe"})"))
            return false;
        if (detected.wait(250) || !detected.isEmpty())
            return true;
    }
    return false;
}

bool tst_ValidatorBroker::flush(BrokerSubscriber& sub)
{
    const QString marker = "tessel/test/marker";
    const int before = sub.messages(marker).size();
    if (!m_client->publish("{}", marker, 0, false))
        return false;
    return QTest::qWaitFor([&] { return sub.messages(marker).size() > before; }, 5000);
}

void tst_ValidatorBroker::statusReachesSignalsInOrder()
{
    SignalRecorder recorder(m_validator.get());
    QVERIFY(m_broker.publish(Base + "/status", R"({"service": true, "obu": {"vehicleUuid": "V-17"},
        "route": {"axisName": "X95"}, "state": {"hasRfid": true, "hasRoute": true, "hasQr": true}})"));
    QTRY_COMPARE(recorder.count("readersReported"), 1);
    QCOMPARE(recorder.names(), (QStringList{"vehicleChanged", "routeChanged", "statusChanged",
                                            "reasonChanged", "readersReported"}));
    QCOMPARE(m_validator->status(), QString("degraded"));
    QCOMPARE(m_validator->reason(), QString("OBC lost"));
    QCOMPARE(m_validator->reasonCode(), QString("#0005"));
    QCOMPARE(m_validator->route(), QString("X95"));

    // An unparsable message changes nothing, the next good one is taken.
    recorder.clear();
    LogCapture log;
    QVERIFY(m_broker.publish(Base + "/status", "{\"service\": fals"));
    QVERIFY(m_broker.publish(Base + "/status", R"({"service": false})"));
    QTRY_COMPARE(recorder.count("readersReported"), 1);
    QCOMPARE(recorder.names(), (QStringList{"statusChanged", "reasonChanged", "readersReported"}));
    QCOMPARE(m_validator->reasonCode(), QString("#0002"));
    QCOMPARE(log.texts(QtCriticalMsg).size(), 1);
}

void tst_ValidatorBroker::resultReachesTicketValidated_data()
{
    QTest::addColumn<QString>("topic");
    QTest::newRow("card") << Base + "/rfid/scanned";
    QTest::newRow("barcode") << Base + "/barcode/scanned";
}

void tst_ValidatorBroker::resultReachesTicketValidated()
{
    QFETCH(QString, topic);
    QList<QVariantMap> seen;
    connect(m_validator.get(), &Validator::ticketValidated, this,
            [&seen](const Transaction& transaction) { seen.append(transaction.toMap()); });
    QVERIFY(m_broker.publish(topic, R"({"transaction": {"result": false, "type": 2, "denyReason": {"id": 205},
        "fareProductName": "E-Purse", "passengerTypeName": "Adult",
        "card": {"balanceBefore": 120, "balanceAfter": 120}}})"));
    QTRY_COMPARE(seen.size(), 1);
    const QVariantMap map = seen.first();
    QCOMPARE(map.value("valid").toBool(), false);
    QCOMPARE(map.value("type").toInt(), 2);
    QCOMPARE(map.value("denyReasonId").toInt(), 205);
    QCOMPARE(map.value("denyReason").toString(), QString("The card does not have sufficient balance"));
    QCOMPARE(map.value("fareProduct").toString(), QString("E-Purse"));
    QCOMPARE(map.value("passengeType").toString(), QString("Adult"));
    QCOMPARE(map.value("details").toMap().value("remaining"), QVariant(1.2));
}

void tst_ValidatorBroker::rfidRequestsFollowReportedFlag()
{
    BrokerSubscriber sub(m_broker,
                         QStringList{"tessel/rfid/enable", "tessel/rfid/disable", "tessel/test/marker"});
    QVERIFY(sub.start());
    const QByteArray enablePayload =
        QJsonDocument(QJsonObject{{"autoread", true}}).toJson(QJsonDocument::Indented);

    // Nothing reported yet: the reader counts as not reading.
    QElapsedTimer clock;
    clock.start();
    m_validator->disableRfid();
    m_validator->enableRfid();
    // The flag changes only when the service reports it. Asked again before that, the request is
    // still on its way: it goes again only once the wait for the answer is over.
    m_validator->enableRfid();
    QVERIFY(flush(sub));
    QCOMPARE(sub.messages("tessel/rfid/disable").size(), 0);
    if (clock.elapsed() < 450)
        QCOMPARE(sub.messages("tessel/rfid/enable").size(), 1);
    QTRY_COMPARE(sub.messages("tessel/rfid/enable").size(), 2);
    QVERIFY(clock.elapsed() >= 500);
    const QList<BrokerSubscriber::Message> enables = sub.messages("tessel/rfid/enable");
    QCOMPARE(enables.first().payload, enablePayload);
    QCOMPARE(parse(enables.first().payload), (QJsonObject{{"autoread", true}}));
    QVERIFY(!enables.first().retained);

    // The service reports the reader searching.
    QSignalSpy enabled(m_validator->rfid(), &ValidatorRfid::enabledChanged);
    QVERIFY(m_broker.publish(Base + "/status", R"({"service": true, "device": {"rfid": {"state": 2}}})"));
    QVERIFY(enabled.wait());
    QVERIFY(m_validator->rfid()->enabled());
    sub.clear();
    m_validator->enableRfid();
    m_validator->disableRfid();
    QVERIFY(flush(sub));
    QCOMPARE(sub.messages("tessel/rfid/enable").size(), 0);
    QCOMPARE(sub.messages("tessel/rfid/disable").size(), 1);
    QCOMPARE(sub.messages("tessel/rfid/disable").first().payload, QByteArray());
}

void tst_ValidatorBroker::barcodeRequestsFollowReportedFlag()
{
    BrokerSubscriber sub(
        m_broker, QStringList{"tessel/barcode/enable", "tessel/barcode/disable", "tessel/test/marker"});
    QVERIFY(sub.start());
    m_validator->disableBarcode();
    m_validator->enableBarcode();
    QVERIFY(flush(sub));
    QCOMPARE(sub.messages("tessel/barcode/disable").size(), 0);
    QCOMPARE(sub.messages("tessel/barcode/enable").size(), 1);
    QCOMPARE(sub.messages("tessel/barcode/enable").first().payload, QByteArray());

    QSignalSpy enabled(m_validator->barcode(), &ValidatorBarcode::enabledChanged);
    QVERIFY(m_broker.publish(
        Base + "/status", R"({"service": true, "device": {"barcode": {"active": true, "enabled": true}}})"));
    QVERIFY(enabled.wait());
    sub.clear();
    m_validator->enableBarcode();
    m_validator->disableBarcode();
    QVERIFY(flush(sub));
    QCOMPARE(sub.messages("tessel/barcode/enable").size(), 0);
    QCOMPARE(sub.messages("tessel/barcode/disable").size(), 1);
    QCOMPARE(sub.messages("tessel/barcode/disable").first().payload, QByteArray());
}

void tst_ValidatorBroker::requestOnItsWayCounts_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QStringList>("steps"); // requests, and "on"/"off" for what the service reports
    QTest::addColumn<QStringList>("sent");

    for (const char* reader : {"rfid", "barcode"}) {
        // A test pop-up closed before the service has reported the reader on: without the
        // disable it would stay on for the rest of the technician's visit.
        QTest::addRow("%s: enable, disable before any report", reader)
            << reader << QStringList{"enable", "disable"} << QStringList{"enable", "disable"};
        QTest::addRow("%s: disable, enable before the report", reader)
            << reader << QStringList{"on", "disable", "enable"} << QStringList{"disable", "enable"};
        // Once reported, a request for the state the reader is in stays unsent.
        QTest::addRow("%s: reported after each request", reader)
            << reader << QStringList{"enable", "on", "enable", "disable", "off", "disable"}
            << QStringList{"enable", "disable"};
        QTest::addRow("%s: nothing asked, nothing reported", reader)
            << reader << QStringList{"disable", "disable"} << QStringList();
    }
}

void tst_ValidatorBroker::requestOnItsWayCounts()
{
    QFETCH(QString, reader);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, sent);
    const QString prefix = "tessel/" + reader + "/";
    BrokerSubscriber sub(m_broker, QStringList{prefix + "enable", prefix + "disable", "tessel/test/marker"});
    QVERIFY(sub.start());

    QObject* model = reader == "rfid" ? static_cast<QObject*>(m_validator->rfid()) : m_validator->barcode();
    for (const QString& step : steps) {
        if (step == "on" || step == "off") {
            const bool on = step == "on";
            const QJsonObject device =
                reader == "rfid" ? QJsonObject{{"rfid", QJsonObject{{"state", on ? 2 : 1}}}}
                                 : QJsonObject{{"barcode", QJsonObject{{"active", true}, {"enabled", on}}}};
            QVERIFY(
                m_broker.publish(Base + "/status",
                                 QJsonDocument(QJsonObject{{"service", true}, {"device", device}}).toJson()));
            QTRY_COMPARE(model->property("enabled").toBool(), on);
        } else {
            const QByteArray method = (step + (reader == "rfid" ? "Rfid" : "Barcode")).toLatin1();
            QVERIFY(QMetaObject::invokeMethod(m_validator.get(), method.constData()));
        }
    }
    QVERIFY(flush(sub));
    QStringList published;
    for (const BrokerSubscriber::Message& m : sub.messages())
        if (m.topic.startsWith(prefix))
            published << m.topic.mid(prefix.size());
    QCOMPARE(published, sent);
}

// A reader that answers, but not as asked, is asked again each time it reports, after a wait that
// doubles each time: one that cannot do it is not flooded. One that did it and then changed is
// asked again at once.
void tst_ValidatorBroker::requestRepeatedUntilShown()
{
    BrokerSubscriber sub(
        m_broker, QStringList{"tessel/barcode/enable", "tessel/barcode/disable", "tessel/test/marker"});
    QVERIFY(sub.start());
    const auto report = [&](bool enabled) {
        QSignalSpy reported(m_validator.get(), &Validator::readersReported);
        const QJsonObject barcode{{"active", true}, {"enabled", enabled}};
        QVERIFY(m_broker.publish(
            Base + "/status",
            QJsonDocument(QJsonObject{{"service", true}, {"device", QJsonObject{{"barcode", barcode}}}})
                .toJson()));
        QVERIFY(reported.wait());
        // As GUIManager does on every report.
        m_validator->enableBarcode();
    };
    const auto enables = [&] { return sub.messages("tessel/barcode/enable").size(); };

    QElapsedTimer clock;
    clock.start();
    m_validator->enableBarcode();
    QTRY_COMPARE(enables(), 1);
    report(false);
    QTRY_COMPARE(enables(), 2);
    QVERIFY(clock.elapsed() >= 500);

    clock.restart();
    report(false);
    QTest::qWait(600);
    QCOMPARE(enables(), 2);
    QTRY_COMPARE(enables(), 3);
    QVERIFY(clock.elapsed() >= 800);

    // Shown at last; later the reader stops on its own.
    report(true);
    report(false);
    QVERIFY(flush(sub));
    QCOMPARE(enables(), 4);
    QCOMPARE(sub.messages("tessel/barcode/disable").size(), 0);
}

void tst_ValidatorBroker::configRoundTrip()
{
    BrokerSubscriber sub(m_broker, QStringList{Base + "/config/set", Base + "/config/get"});
    QVERIFY(sub.start());
    QSignalSpy changed(m_validator.get(), &Validator::configChanged);
    QVERIFY(m_broker.publish(Base + "/config", R"({"zuv": {"obu_host": "obu.local", "obu_username": "dri ver",
        "obu_password": "p@ss:w/rd%", "obu_port": "1883"},
        "validator": {"passbackTime": "45", "qr_passback": "true"}})"));
    QVERIFY(changed.wait());

    m_validator->saveConfig();
    QVERIFY(sub.waitForTopic(Base + "/config/set"));
    const QByteArray payload = sub.messages(Base + "/config/set").first().payload;
    QCOMPARE(payload, QJsonDocument::fromJson(payload).toJson(QJsonDocument::Indented));
    const QJsonObject set = parse(payload);
    // Numbers and the flag travel as JSON numbers and a boolean; URL parts fully decoded.
    QCOMPARE(set, (QJsonObject{{"zuv", QJsonObject{{"obu_username", "dri ver"},
                                                   {"obu_password", "p@ss:w/rd%"},
                                                   {"obu_host", "obu.local"},
                                                   {"obu_port", 1883}}},
                               {"validator", QJsonObject{{"passbackTime", 45}, {"qr_passback", true}}}}));
    // Until the service reports back, nothing changed here.
    QCOMPARE(changed.count(), 1);

    // Edited on the settings screen: an encoded URL without a port.
    sub.clear();
    m_validator->config()->setObuUrl(QUrl("mqtt://op%20one:s%3Acret@10.1.2.3"));
    m_validator->config()->setPassbackSecs(0);
    m_validator->config()->setPassbackQrEnabled(false);
    m_validator->saveConfig();
    QVERIFY(sub.waitForTopic(Base + "/config/set"));
    QCOMPARE(parse(sub.messages(Base + "/config/set").first().payload),
             (QJsonObject{{"zuv", QJsonObject{{"obu_username", "op one"},
                                              {"obu_password", "s:cret"},
                                              {"obu_host", "10.1.2.3"},
                                              {"obu_port", -1}}},
                          {"validator", QJsonObject{{"passbackTime", 0}, {"qr_passback", false}}}}));

    m_validator->refreshConfig();
    QVERIFY(sub.waitForTopic(Base + "/config/get"));
    QCOMPARE(sub.messages(Base + "/config/get").first().payload, QByteArray("{ }"));
}

void tst_ValidatorBroker::brokerLossAndReturn()
{
    QVERIFY(m_broker.publish(Base + "/status", R"({"service": true, "state": {"init": true}})"));
    QTRY_COMPARE(m_validator->status(), QString("init"));

    SignalRecorder recorder(m_validator.get());
    m_broker.stop();
    QTRY_COMPARE(m_validator->status(), QString("offline"));
    QCOMPARE(m_validator->reason(), QString("MQTT Disconnected"));
    QCOMPARE(m_validator->reasonCode(), QString("#0001"));
    QCOMPARE(recorder.names(), (QStringList{"statusChanged", "reasonChanged"}));

    // Back on the broker, the renewed subscriptions bring the service's status again.
    QVERIFY2(m_broker.restart(), qPrintable(m_broker.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(m_client->isConnected(), 10000);
    QVERIFY(waitUntilSubscribed());
    QVERIFY(m_broker.publish(Base + "/status", R"({"service": true, "state": {"init": true}})"));
    QTRY_COMPARE(m_validator->status(), QString("init"));
    QCOMPARE(m_validator->reasonCode(), QString());
}

void tst_ValidatorBroker::barcodeServiceProxy()
{
    const QString base = "tessel/barcode";
    BarcodeManager barcode(*m_client, base);
    SignalRecorder recorder(&barcode);
    // The wildcard subscription is new on a live connection.
    for (int attempt = 0; attempt < 20 && recorder.count("barcodeScanned") == 0; ++attempt) {
        QVERIFY(m_broker.publish(base + "/barcode", R"({"data": "probe"})"));
        (void)QTest::qWaitFor([&] { return recorder.count("barcodeScanned") > 0; }, 250);
    }
    QVERIFY(recorder.count("barcodeScanned") > 0);

    BrokerSubscriber sub(m_broker, base + "/#");
    QVERIFY(sub.start());
    LogCapture log;
    recorder.clear();
    QVERIFY(barcode.enable());
    QVERIFY(sub.waitForTopic(base + "/enable"));
    QCOMPARE(sub.messages(base + "/enable").first().payload, QByteArray());
    QVERIFY(m_broker.publish(base + "/status",
                             R"({"service": true, "device": {"active": true, "enabled": true}})"));
    QTRY_COMPARE(recorder.count("statusChanged"), 1);
    QCOMPARE(barcode.status(), QString("enabled"));
    QVERIFY(m_broker.publish(base + "/barcode", R"({"data": "TKT:0042"})"));
    QTRY_COMPARE(recorder.count("barcodeScanned"), 1);
    QCOMPARE(recorder.argsOf("barcodeScanned").value(0).toString(), QString("TKT:0042"));
    // Its own empty enable request came back through the wildcard without a parse error.
    QCOMPARE(log.texts(QtCriticalMsg), QStringList());
}

QTEST_GUILESS_MAIN(tst_ValidatorBroker)
#include "tst_ValidatorBroker.moc"
