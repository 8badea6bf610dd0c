#include "Common/MqttClient.h"
#include "Peripheral/Barcode.h"
#include "support/LogCapture.h"
#include "support/SignalRecorder.h"

#include <QtTest>

#include <memory>

using manager::BarcodeManager;
using manager::MqttClient;

namespace {
const QString Base = "tessel/barcode";
} // namespace

class tst_Barcode : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void status_data();
    void status();
    void statusSequence();
    void info();
    void scanned_data();
    void scanned();
    void parseError_data();
    void parseError();
    void otherTopics_data();
    void otherTopics();

private:
    void deliver(const QByteArray& payload, const QString& topic)
    {
        emit m_client->received(payload, topic.toUtf8(), false);
    }

    std::unique_ptr<MqttClient> m_client;
    std::unique_ptr<BarcodeManager> m_barcode;
};

void tst_Barcode::init()
{
    m_client = std::make_unique<MqttClient>();
    m_barcode = std::make_unique<BarcodeManager>(*m_client, Base);
}

void tst_Barcode::cleanup()
{
    m_barcode.reset();
    m_client.reset();
}

void tst_Barcode::status_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("status");
    QTest::newRow("service down") << QByteArray(
                                         R"({"service": false, "device": {"active": true, "enabled": true}})")
                                  << "offline";
    QTest::newRow("service missing") << QByteArray(R"({"device": {"active": true}})") << "offline";
    QTest::newRow("no device") << QByteArray(R"({"service": true})") << "error";
    QTest::newRow("device inactive")
        << QByteArray(R"({"service": true, "device": {"active": false, "enabled": true}})") << "error";
    QTest::newRow("active, enabled missing")
        << QByteArray(R"({"service": true, "device": {"active": true}})") << "disabled";
    QTest::newRow("enabled") << QByteArray(
                                    R"({"service": true, "device": {"active": true, "enabled": true}})")
                             << "enabled";
    QTest::newRow("flags as text") << QByteArray(R"({"service": true, "device": {"active": "true"}})")
                                   << "error";
}

void tst_Barcode::status()
{
    QFETCH(QByteArray, payload);
    QFETCH(QString, status);
    SignalRecorder recorder(m_barcode.get());
    LogCapture log;
    deliver(payload, Base + "/status");
    QCOMPARE(m_barcode->status(), status);
    QCOMPARE(recorder.names(), QStringList{"statusChanged"});
    QCOMPARE(recorder.argsOf("statusChanged").value(0).toString(), status);
    QCOMPARE(log.texts(QtWarningMsg), QStringList{"Barcode status is : " + status});
}

void tst_Barcode::statusSequence()
{
    SignalRecorder recorder(m_barcode.get());
    deliver(R"({"service": true, "device": {"active": true}})", Base + "/status");
    deliver(R"({"service": true, "device": {"active": true, "enabled": false}})", Base + "/status");
    deliver(R"({"service": true, "device": {"active": true, "enabled": true}})", Base + "/status");
    QCOMPARE(recorder.names(), (QStringList{"statusChanged", "statusChanged"}));
    QCOMPARE(recorder.emissions().at(1).args.value(0).toString(), QString("enabled"));
}

void tst_Barcode::info()
{
    SignalRecorder recorder(m_barcode.get());
    deliver(R"({"device": {"firmware": "5.2", "manufacturer": "Acme", "model": "QR-7"},
                "service": {"version": "2.0.1", "type": "qr"}})",
            Base + "/info");
    QCOMPARE(recorder.names(), QStringList());
    const BarcodeManager::Info info = m_barcode->info();
    QCOMPARE(info.firmware, QString("5.2"));
    QCOMPARE(info.manufacturer, QString("Acme"));
    QCOMPARE(info.model, QString("QR-7"));
    QCOMPARE(info.version, QString("2.0.1"));
    QCOMPARE(info.type, QString("qr"));

    // A later info message replaces the whole record.
    deliver(R"({"service": {"version": "2.0.2"}})", Base + "/info");
    QCOMPARE(m_barcode->info().firmware, QString());
    QCOMPARE(m_barcode->info().version, QString("2.0.2"));
}

void tst_Barcode::scanned_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("data");
    QTest::newRow("data") << QByteArray(R"({"data": "TKT:0042"})") << "TKT:0042";
    QTest::newRow("no data") << QByteArray("{}") << "";
    QTest::newRow("data not text") << QByteArray(R"({"data": 42})") << "";
}

void tst_Barcode::scanned()
{
    QFETCH(QByteArray, payload);
    SignalRecorder recorder(m_barcode.get());
    deliver(payload, Base + "/barcode");
    QCOMPARE(recorder.names(), QStringList{"barcodeScanned"});
    QTEST(recorder.argsOf("barcodeScanned").value(0).toString(), "data");
}

void tst_Barcode::parseError_data()
{
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("line");
    QTest::newRow("status") << Base + "/status" << QByteArray("{\"service\": tru")
                            << "Failed to parse JSON message: {\"service\": tru";
    QTest::newRow("empty payload") << Base + "/barcode" << QByteArray() << "Failed to parse JSON message: ";
    const QByteArray big = "{" + QByteArray(1 << 20, 'x');
    QTest::newRow("1 MB") << Base + "/info" << big
                          << "Failed to parse JSON message: " + QString(big.left(300)) +
                                 "... (1048577 bytes)";
    QTest::newRow("deep") << Base + "/status" << QByteArray(100000, '[')
                          << "Failed to parse JSON message: " + QString(300, '[') + "... (100000 bytes)";
    // A broken configuration QR's OBU address carries a password: the line never shows it.
    const QByteArray qr = R"({"data": {"validator": {"obc": "https://obu:s3cret@10.0.0.1"})";
    QTest::newRow("secret in a broken payload")
        << Base + "/barcode" << qr
        << QString("Failed to parse JSON message: (%1 bytes, not shown)").arg(qr.size());
}

void tst_Barcode::parseError()
{
    QFETCH(QString, topic);
    QFETCH(QByteArray, payload);
    m_client->setSecretFields({"obc", "password"});
    SignalRecorder recorder(m_barcode.get());
    LogCapture log;
    deliver(payload, topic);
    QCOMPARE(recorder.names(), QStringList());
    QCOMPARE(m_barcode->status(), QString());
    // The raw payload stands in the line, but a long one only in part.
    QFETCH(QString, line);
    QCOMPARE(log.texts(QtCriticalMsg), QStringList{line});
}

void tst_Barcode::otherTopics_data()
{
    QTest::addColumn<QString>("topic");
    QTest::newRow("own request echoed") << Base + "/enable";
    QTest::newRow("base elsewhere in the topic") << "x/" + Base + "/status";
    QTest::newRow("deeper topic") << Base + "/status/get";
    QTest::newRow("other service") << "tessel/zuv/status";
}

void tst_Barcode::otherTopics()
{
    QFETCH(QString, topic);
    SignalRecorder recorder(m_barcode.get());
    LogCapture log;
    deliver(R"({"service": true, "data": "x"})", topic);
    deliver(QByteArray(), topic);
    QCOMPARE(recorder.names(), QStringList());
    QCOMPARE(log.lines().size(), 0);
}

QTEST_GUILESS_MAIN(tst_Barcode)
#include "tst_Barcode.moc"
