// The GPS proxy's records, driven by broker messages handed straight to it.
#include "Peripheral/GPS.h"
#include "support/LogCapture.h"

#include <QtTest>

using manager::GPSManager;

namespace {
// Tests GPSManager by handing JSON payloads straight to onMqttReceived under the base topic. The
// MqttClient is only passed to the constructor, and nothing is sent to it. The topic suffix picks
// the record: /info, /status or /data. Each record is rebuilt from each message, so keys that are
// not sent reset to empty or zero instead of keeping earlier values. Every accepted message emits
// its signal, even when nothing changed. Other suffixes, and topics that only share the base's
// prefix, emit nothing.
const QString Base = QStringLiteral("tessel/gps");
}

// Each test whose name ends in _data supplies the rows that QtTest runs through the test of the
// same name without the suffix.
class TestGPS : public QObject
{
    Q_OBJECT
private slots:
    void info();
    void status_data();
    void status();
    void telemetry_data();
    void telemetry();
    void everyMessageSignals();
    void badPayload();
};

void TestGPS::info()
{
    manager::MqttClient mqtt;
    GPSManager gps(mqtt, Base);
    QList<GPSManager::Info> received;
    // The lambda collects every emitted Info, so received.size() counts one signal per accepted
    // message.
    connect(&gps, &GPSManager::infoChanged, this, [&](const GPSManager::Info& i) { received.append(i); });

    gps.onMqttReceived(R"({"device": {"firmware": "F1.2", "manufacturer": "u-blox", "model": "NEO-M8",
        "imei": "356938035643809", "assisted": true}, "service": {"type": "gnss", "version": "0.9"}})",
                       Base + "/info");
    QCOMPARE(received.size(), 1);
    const GPSManager::Info& i = received.first();
    QCOMPARE((QStringList{i.firmware, i.manufacturer, i.model, i.imei, i.type, i.version}),
             (QStringList{"F1.2", "u-blox", "NEO-M8", "356938035643809", "gnss", "0.9"}));
    QVERIFY(i.assisted);

    // Only the service version is sent here. The device fields read back empty and assisted reads
    // false, which shows the Info is replaced as a whole rather than merged.
    gps.onMqttReceived(R"({"service": {"version": "1.0"}})", Base + "/info");
    QCOMPARE(received.size(), 2);
    QCOMPARE(gps.info().firmware, QString());
    QCOMPARE(gps.info().version, QString("1.0"));
    QVERIFY(!gps.info().assisted);
}

void TestGPS::status_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<int>("fix");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("simulation");
    QTest::addColumn<QString>("error");

    // The columns hold the message and the fix, state, simulation and error expected in the one
    // statusChanged it causes.
    QTest::newRow("fix")
        << QByteArray(
               R"({"service": true, "device": {"fix": 3, "state": 2, "simulation": true, "error": ""}})")
        << 3 << 2 << true << "";
    // With the service up but no fix or simulation keys, fix reads 0 and simulation reads false.
    QTest::newRow("receiver error") << QByteArray(
                                           R"({"service": true, "device": {"state": 1, "error": "antenna"}})")
                                    << 0 << 1 << false << "antenna";
    // When the service is down, the device block is ignored: fix reads 0 even though fix 3 was
    // sent, state reads -1, and the error is fixed text. The simulation flag keeps true from the
    // priming message in status().
    QTest::newRow("service down") << QByteArray(R"({"service": false, "device": {"fix": 3, "state": 2}})")
                                  << 0 << -1 << true << "Manager is offline";
    // A missing service flag is handled the same way as false.
    QTest::newRow("service flag missing")
        << QByteArray(R"({"device": {"fix": 3}})") << 0 << -1 << true << "Manager is offline";
}

void TestGPS::status()
{
    QFETCH(QByteArray, message);
    QFETCH(int, fix);
    QFETCH(int, state);
    QFETCH(bool, simulation);
    QFETCH(QString, error);

    manager::MqttClient mqtt;
    GPSManager gps(mqtt, Base);
    // A simulated fix first: the service-down record keeps the simulation flag it had.
    gps.onMqttReceived(R"({"service": true, "device": {"fix": 1, "state": 1, "simulation": true}})",
                       Base + "/status");
    // Connecting after the priming message keeps its signal out of received, so the count of one
    // is the row's own message.
    QList<GPSManager::Status> received;
    connect(&gps, &GPSManager::statusChanged, this, [&](const GPSManager::Status& s) { received.append(s); });
    gps.onMqttReceived(message, Base + "/status");

    QCOMPARE(received.size(), 1);
    QCOMPARE(received.first().fix, fix);
    QCOMPARE(received.first().state, state);
    QCOMPARE(received.first().simulation, simulation);
    QCOMPARE(received.first().error, error);
}

void TestGPS::telemetry_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<double>("groundSpeed");

    // Numbers sent as text are parsed.
    QTest::newRow("numeric texts") << QByteArray(R"({"latitude": "37.9838", "longitude": "23.7275",
        "groundSpeed": "12.5"})") << 37.9838
                                   << 23.7275 << 12.5;
    // Plain JSON numbers are accepted too, and the negative longitude keeps its sign.
    QTest::newRow("JSON numbers") << QByteArray(R"({"latitude": 37.9838, "longitude": -23.7275,
        "groundSpeed": 0.25})") << 37.9838
                                  << -23.7275 << 0.25;
    // Text that is not a number, booleans and null all read 0.
    QTest::newRow("not numbers read 0") << QByteArray(R"({"latitude": "north", "longitude": true,
        "groundSpeed": null})") << 0.0 << 0.0
                                        << 0.0;
    QTest::newRow("missing read 0") << QByteArray("{}") << 0.0 << 0.0 << 0.0;
}

void TestGPS::telemetry()
{
    QFETCH(QByteArray, message);
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(double, groundSpeed);

    manager::MqttClient mqtt;
    GPSManager gps(mqtt, Base);
    // All nine fields are primed to non-zero values, so a later 0 shows a reset and not a field
    // that was never set.
    gps.onMqttReceived(R"({"latitude": "1", "longitude": "2", "altitude": "3", "direction": "4",
        "groundSpeed": "5", "verticalSpeed": "6", "verticalAccuracy": "7", "horizontalAccuracy": "8",
        "magneticVariation": "9"})",
                       Base + "/data");
    QCOMPARE(gps.telemetry().magneticVariation, 9.0);
    QCOMPARE(gps.telemetry().altitude, 3.0);

    gps.onMqttReceived(message, Base + "/data");
    const GPSManager::Telemetry& t = gps.telemetry();
    QCOMPARE(t.latitude, latitude);
    QCOMPARE(t.longitude, longitude);
    QCOMPARE(t.groundSpeed, groundSpeed);
    // Every record is complete: keys not sent read 0, not the last value.
    QCOMPARE(t.altitude, 0.0);
    QCOMPARE(t.magneticVariation, 0.0);
    QVERIFY(!t.timestamp.isValid());
}

void TestGPS::everyMessageSignals()
{
    manager::MqttClient mqtt;
    GPSManager gps(mqtt, Base);
    QSignalSpy info(&gps, &GPSManager::infoChanged);
    QSignalSpy status(&gps, &GPSManager::statusChanged);
    QSignalSpy telemetry(&gps, &GPSManager::telemetryChanged);

    // The same payloads are sent twice, and each signal counts 2, so identical messages are not
    // suppressed.
    for (int i = 0; i < 2; ++i) {
        gps.onMqttReceived("{}", Base + "/info");
        gps.onMqttReceived(R"({"service": false})", Base + "/status");
        gps.onMqttReceived(R"({"latitude": "1"})", Base + "/data");
    }
    // The /enable suffix and the look-alike base "tessel/gpsd" reach no record.
    gps.onMqttReceived("{}", Base + "/enable");
    gps.onMqttReceived("{}", "tessel/gpsd/info");
    QCOMPARE(info.count(), 2);
    QCOMPARE(status.count(), 2);
    QCOMPARE(telemetry.count(), 2);
}

void TestGPS::badPayload()
{
    manager::MqttClient mqtt;
    GPSManager gps(mqtt, Base);
    QSignalSpy telemetry(&gps, &GPSManager::telemetryChanged);
    LogCapture log;

    // The payload is cut off mid-object. No telemetry signal follows, and exactly one critical log
    // line quotes the raw payload.
    gps.onMqttReceived("{\"latitude\": ", Base + "/data");
    QCOMPARE(telemetry.count(), 0);
    QCOMPARE(log.texts(), QStringList{"Failed to parse JSON message: {\"latitude\": "});
    QCOMPARE(log.lines().first().type, QtCriticalMsg);
}

QTEST_GUILESS_MAIN(TestGPS)
#include "tst_gps.moc"
