// The system inspector proxy: messages handed straight to it, and its shutdown countdown.
#include "Peripheral/Inspector.h"
#include "support/LogCapture.h"
#include "support/SignalRecorder.h"

#include <QtTest>

using manager::Inspector;

namespace {
// Tests Inspector, which receives payloads directly and whose shutdown, power and monitor timers
// run on the event loop. Status, audio volume and memory statistics signal only when their value
// changes, while info signals on every message. A fresh proxy signals its first CPU and disk
// statistics. scheduleShutdown starts a countdown that ends in systemShutdownStarted. A second
// call replaces the countdown, and abortShutdown cancels it. The started signals for power
// requests come at once, and only the request itself waits powerRequestDelay milliseconds. A
// connection, or each tick of monitor, triggers a refresh.
const QString Base = QStringLiteral("tessel/inspector");
}

class TestInspector : public QObject
{
    Q_OBJECT
private slots:
    void messages_data();
    void messages();
    void badPayload();
    void scheduleShutdownZero();
    void scheduleRestartsCountdown();
    void abortBeforeExpiry();
    void powerRequests();
    void logLines();
    void refreshAndMonitor();
};

using Messages = QList<QPair<QString, QByteArray>>;

void TestInspector::messages_data()
{
    // Each before entry pairs a sub-topic with a payload. These are delivered ahead of the
    // recorder, so their signals are not recorded.
    QTest::addColumn<Messages>("before");
    QTest::addColumn<QString>("subTopic");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QStringList>("signalNames");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("volume");

    const QByteArray online = R"({"service": true})";
    const QByteArray volume70 = R"({"internal": {"volume": 70}})";
    // Status starts as an empty string and becomes "online" with one statusChanged.
    QTest::newRow("service up") << Messages() << "/status" << online << QStringList{"statusChanged"}
                                << "online" << 0;
    // The same status again emits nothing.
    QTest::newRow("service up again")
        << Messages{{"/status", online}} << "/status" << online << QStringList() << "online" << 0;
    // An empty payload has no service flag, so the status drops to "offline" and signals.
    QTest::newRow("service flag missing") << Messages{{"/status", online}} << "/status" << QByteArray()
                                          << QStringList{"statusChanged"} << "offline" << 0;
    // The volume comes from internal.volume. The status stays at its empty default because no
    // status message was sent.
    QTest::newRow("volume") << Messages() << "/audio" << volume70 << QStringList{"audioVolumeChanged"} << ""
                            << 70;
    QTest::newRow("same volume") << Messages{{"/audio", volume70}} << "/audio" << volume70 << QStringList()
                                 << "" << 70;
    // Without an internal card the volume returns to 0 and signals. The external card's volume is
    // not used.
    QTest::newRow("no internal card resets the volume")
        << Messages{{"/audio", volume70}} << "/audio" << QByteArray(R"({"external": {"volume": 20}})")
        << QStringList{"audioVolumeChanged"} << "" << 0;
    // A fresh proxy already reads 0, so the same reset emits nothing.
    QTest::newRow("no internal card on a fresh proxy")
        << Messages() << "/audio" << QByteArray("{}") << QStringList() << "" << 0;
    // Info signals even when its payload repeats the one before.
    QTest::newRow("info every time") << Messages{{"/info", R"({"service": {"version": "2.0"}})"}} << "/info"
                                     << QByteArray(R"({"service": {"version": "2.0"}})")
                                     << QStringList{"infoChanged"} << "" << 0;
    QTest::newRow("cpu statistics") << Messages() << "/stats/cpu"
                                    << QByteArray(R"({"usage": 12.5, "cores": 4})")
                                    << QStringList{"cpuChanged"} << "" << 0;
    QTest::newRow("same memory statistics")
        << Messages{{"/stats/memory", R"({"total": 512, "free": 200})"}} << "/stats/memory"
        << QByteArray(R"({"total": 512, "free": 200})") << QStringList() << "" << 0;
    QTest::newRow("disk statistics") << Messages() << "/stats/disk" << QByteArray(R"({"/": {"used": 40}})")
                                     << QStringList{"disksChanged"} << "" << 0;
    // Power sub-topics are not handled as incoming messages and cause no signal.
    QTest::newRow("power topics are not taken")
        << Messages() << "/power/shutdown/request/1" << QByteArray() << QStringList() << "" << 0;
}

void TestInspector::messages()
{
    QFETCH(Messages, before);
    QFETCH(QString, subTopic);
    QFETCH(QByteArray, message);
    QFETCH(QStringList, signalNames);
    QFETCH(QString, status);
    QFETCH(int, volume);

    manager::MqttClient mqtt;
    Inspector inspector(mqtt, Base);
    for (const auto& m : before)
        inspector.onMqttReceived(m.second, Base + m.first);
    SignalRecorder recorder(&inspector);
    inspector.onMqttReceived(message, Base + subTopic);

    QCOMPARE(recorder.names(), signalNames);
    QCOMPARE(inspector.status(), status);
    QCOMPARE(inspector.audioVolume(), volume);
    // Reading through the Qt property must give the same value as the getter.
    QCOMPARE(inspector.property("audioVolume").toInt(), volume);
}

void TestInspector::badPayload()
{
    manager::MqttClient mqtt;
    Inspector inspector(mqtt, Base);
    inspector.onMqttReceived(R"({"internal": {"volume": 40}})", Base + "/audio");
    SignalRecorder recorder(&inspector);
    LogCapture log;

    // The closing brace is missing, so parsing fails. The volume stays at 40, no signal fires, and
    // one critical line carries the parse-failure prefix.
    inspector.onMqttReceived(R"({"internal": {"volume": 90})", Base + "/audio");
    QCOMPARE(inspector.audioVolume(), 40);
    QCOMPARE(recorder.names(), QStringList());
    QCOMPARE(log.lines().size(), 1);
    QCOMPARE(log.lines().first().type, QtCriticalMsg);
    QVERIFY(log.lines().first().text.startsWith("[Inspector] Failed to parse JSON message: "));
}

void TestInspector::scheduleShutdownZero()
{
    manager::MqttClient mqtt;
    Inspector inspector(mqtt, Base);
    SignalRecorder recorder(&inspector);

    // Even a zero countdown is not synchronous. The flag is set, no signal fires yet, and
    // QTRY_COMPARE spins the event loop until the signal arrives and the flag clears.
    inspector.scheduleShutdown(0);
    QVERIFY(inspector.isShutdownScheduled());
    QCOMPARE(recorder.names(), QStringList());
    QTRY_COMPARE(recorder.names(), QStringList{"systemShutdownStarted"});
    QVERIFY(!inspector.isShutdownScheduled());
}

void TestInspector::scheduleRestartsCountdown()
{
    manager::MqttClient mqtt;
    Inspector inspector(mqtt, Base);
    SignalRecorder recorder(&inspector);

    // The zero countdown replaces the 600-second one. The extra 20 ms wait shows the signal fires
    // once and does not repeat.
    inspector.scheduleShutdown(600);
    inspector.scheduleShutdown(0);
    QTRY_COMPARE(recorder.names(), QStringList{"systemShutdownStarted"});
    QTest::qWait(20);
    QCOMPARE(recorder.names(), QStringList{"systemShutdownStarted"});
}

void TestInspector::abortBeforeExpiry()
{
    manager::MqttClient mqtt;
    Inspector inspector(mqtt, Base);
    SignalRecorder recorder(&inspector);

    // Aborting right after scheduling clears the flag, and no systemShutdownStarted is recorded.
    inspector.scheduleShutdown(1);
    inspector.abortShutdown();
    QVERIFY(!inspector.isShutdownScheduled());
    // Aborting with nothing scheduled is harmless.
    inspector.abortShutdown();
    QCOMPARE(recorder.names(), QStringList());
}

void TestInspector::powerRequests()
{
    manager::MqttClient mqtt;
    Inspector inspector(mqtt, Base);
    // The default delay before a power request goes out is 2000 ms.
    QCOMPARE(inspector.powerRequestDelay(), 2000);
    SignalRecorder recorder(&inspector);

    // The started signals come at once; only the requests wait.
    inspector.systemReboot();
    QCOMPARE(recorder.names(), QStringList{"systemRebootStarted"});
    inspector.systemShutdown();
    QCOMPARE(recorder.names(), (QStringList{"systemRebootStarted", "systemShutdownStarted"}));
}

void TestInspector::logLines()
{
    manager::MqttClient mqtt;
    Inspector inspector(mqtt, Base);
    // With a zero delay, the log lines for the reboot and shutdown requests fall in call order
    // among the other calls.
    inspector.setPowerRequestDelay(0);
    LogCapture log;

    inspector.onMqttReceived(R"({"service": true})", Base + "/status");
    inspector.onMqttReceived(R"({"service": {"version": "2.0"}})", Base + "/info");
    inspector.setAudioVolume(55);
    inspector.audioPlay("/opt/tessel/kestrel/Valid.wav");
    inspector.systemReboot();
    inspector.scheduleShutdown(30);
    inspector.abortShutdown();
    inspector.systemShutdown();

    // Only info-level lines are compared. Volume and playback name the internal card.
    QCOMPARE(log.texts(QtInfoMsg),
             (QStringList{"[Inspector] Processing status topic tessel/inspector/status",
                          "[Inspector] Status changed : online",
                          "[Inspector] Processing info topic tessel/inspector/info",
                          "[Inspector] Setting 'internal' audio volume : 55%",
                          "[Inspector] Playing audio file (card='internal') : /opt/tessel/kestrel/Valid.wav",
                          "[Inspector] Requesting System reboot",
                          "[Inspector] Scheduling System shutdown in : 30 sec(s)",
                          "[Inspector] Aborting System shutdown", "[Inspector] Requesting System shutdown"}));
    // info() holds the contents of the payload's service object.
    QCOMPARE(inspector.info(), (QVariantMap{{"version", "2.0"}}));
    // The property follows the service's report, not the request.
    QCOMPARE(inspector.audioVolume(), 0);
}

void TestInspector::refreshAndMonitor()
{
    manager::MqttClient mqtt;
    Inspector inspector(mqtt, Base);
    LogCapture log;

    // Emitting connected on the client makes the proxy refresh once.
    emit mqtt.connected();
    QCOMPARE(log.texts(), QStringList{"[Inspector] Refreshing data"});
    log.clear();
    // monitor(20) refreshes every 20 ms. The test waits for at least three refreshes, and
    // monitor(0) stops the timer and logs that it stopped.
    inspector.monitor(20);
    QTRY_VERIFY(log.texts().count("[Inspector] Refreshing data") >= 3);
    inspector.monitor(0);
    QCOMPARE(log.texts().first(), QString("[Inspector] Monitor started : 20 msec(s)"));
    QCOMPARE(log.texts().last(), QString("[Inspector] Monitor stopped"));
}

QTEST_GUILESS_MAIN(TestInspector)
#include "tst_inspector.moc"
