// The device service proxies against a real broker: the requests they publish, read back with
// topic and exact payload, and their behaviour across a broker restart.
#include "Common/MqttClient.h"
#include "Peripheral/Board.h"
#include "Peripheral/Clock.h"
#include "Peripheral/GPS.h"
#include "Peripheral/Inspector.h"
#include "Peripheral/Network.h"
#include "Peripheral/Update.h"
#include "support/BrokerFixture.h"
#include "support/LogCapture.h"
#include "support/SignalRecorder.h"

#include <QtTest>

#include <functional>
#include <memory>

using namespace manager;

namespace {

using Requests = QList<QPair<QString, QByteArray>>;

// Every proxy on one client, as the application has them, plus a subscriber that sees all
// traffic under "tessel/".
struct Rig
{
    BrokerFixture broker;
    MqttClient client;
    std::unique_ptr<Board> board;
    std::unique_ptr<Inspector> inspector;
    std::unique_ptr<Network> network;
    std::unique_ptr<Update> update;
    std::unique_ptr<Clock> clock;
    std::unique_ptr<GPSManager> gps;
    std::unique_ptr<BrokerSubscriber> sub;

    bool start()
    {
        if (!broker.start())
            return false;
        // The fixture picks its port only when it starts, so the client can be pointed at it only
        // after broker.start() has succeeded.
        client.setPort(broker.port());
        client.setClientId("kestrel-devices-test");
        // Every proxy is built on the same client before connect(). settle() depends on that: its
        // marker goes out on the same connection as the proxies' requests.
        board.reset(new Board(client, "tessel/board"));
        inspector.reset(new Inspector(client, "tessel/inspector"));
        network.reset(new Network(client, "tessel/network"));
        update.reset(new Update(client, "tessel/device"));
        // No time-date tool in tests: the clock's broker side does not need one.
        clock.reset(new Clock(client, "tessel/device", "/nonexistent/timedatectl"));
        gps.reset(new GPSManager(client, "tessel/gps"));
        // The wildcard catches every proxy's traffic and settle()'s markers too. settle() later
        // filters the markers out of what it keeps.
        sub.reset(new BrokerSubscriber(broker, "tessel/#"));
        // Returns false if the broker or the subscriber fails to start. Callers then report
        // broker.errorString().
        return sub->start();
    }

    bool connect()
    {
        // The wait keeps the event loop running while it polls, so the connection can complete.
        // After 5000 ms without a connection the result is false.
        client.connect();
        return QTest::qWaitFor([this] { return client.isConnected(); }, 5000);
    }

    // Waits for everything published so far by the client: the marker goes out last on the same
    // connection, so every earlier message has arrived once it has.
    bool settle()
    {
        // The counter is static, so each call in the process waits for a topic never used before,
        // e.g. marker/1, then marker/2, even across separate Rig objects.
        static int marker = 0;
        const QString topic = QString("tessel/test/marker/%1").arg(++marker);
        // The marker has an empty payload, QoS 0 and is not retained. If the publish fails,
        // settle() returns false without touching received.
        if (!client.publish("", topic, 0, false))
            return false;
        // Uses waitForTopic's default timeout. A missing marker makes settle() fail rather than
        // compare a partial list.
        if (!sub->waitForTopic(topic))
            return false;
        // The list is rebuilt from everything the subscriber holds, not only what arrived since
        // the previous settle(). Tests call sub->clear() first when they want only the requests
        // that follow.
        QList<BrokerSubscriber::Message> kept;
        // Drop the marker itself (and anything the test published through the broker).
        for (const BrokerSubscriber::Message& m : sub->messages())
            if (!m.topic.startsWith("tessel/test/"))
                kept.append(m);
        // Replaces the previous list rather than appending to it.
        received = kept;
        return true;
    }

    // With no filter, returns every kept message in arrival order as topic and payload pairs.
    // Payloads are compared byte for byte.
    Requests requests(const std::function<bool(const QString&)>& accept = {}) const
    {
        Requests result;
        for (const BrokerSubscriber::Message& m : received)
            if (!accept || accept(m.topic))
                result.append({m.topic, m.payload});
        return result;
    }

    // Filled only by settle(), so it stays empty until the first call.
    QList<BrokerSubscriber::Message> received;
};

// The state requests each proxy sends on every connection, in its own order. The board's
// configuration holds its shutdown delay, which the program keeps in step from the start.
const Requests BoardGets{{"tessel/board/status/get", "{}"},
                         {"tessel/board/display/get", "{}"},
                         {"tessel/board/power/get", "{}"},
                         {"tessel/board/audio/get", "{}"},
                         {"tessel/board/config/get", "{}"}};
const Requests InspectorGets{{"tessel/inspector/audio/get", "{}"},
                             {"tessel/inspector/stats/memory/get", "{}"},
                             {"tessel/inspector/stats/disk/get", "{}"},
                             {"tessel/inspector/stats/cpu/get", "{}"}};
const Requests EthernetGets{{"tessel/network/ethernet/state/get", "{}"},
                            {"tessel/network/ethernet/config/get", "{}"}};
// The clock and update proxies send empty payloads, while the board, inspector and Ethernet
// proxies send "{}". Comparisons are exact, so the difference matters.
const Requests ClockGets{{"tessel/device/clock/ntp/status/get", ""},
                         {"tessel/device/clock/ntp/config/get", ""}};
const Requests UpdateGets{{"tessel/device/status/get", ""}};

// Every topic the proxies register, in the order they register them; the client subscribes to
// each on every connection.
QStringList subscriptionLines()
{
    // The order matters because the log lines are compared as a list. GPS uses a single wildcard
    // subscription rather than one topic per message.
    const QStringList topics{
        "tessel/board/info",
        "tessel/board/status",
        "tessel/board/config",
        "tessel/board/display",
        "tessel/board/power",
        "tessel/board/audio",
        "tessel/board/event",
        "tessel/inspector/info",
        "tessel/inspector/status",
        "tessel/inspector/audio",
        "tessel/inspector/stats/cpu",
        "tessel/inspector/stats/memory",
        "tessel/inspector/stats/disk",
        "tessel/network/ethernet/state",
        "tessel/network/ethernet/config",
        "tessel/network/info",
        "tessel/network/status",
        "tessel/device/status",
        "tessel/device/update/software/status",
        "tessel/device/update/software/progress",
        "tessel/device/update/software/progess",
        "tessel/device/clock/ntp/status",
        "tessel/device/clock/ntp/config",
        "tessel/gps/#",
    };
    QStringList lines;
    for (const QString& topic : topics)
        lines.append("[MqttClient] Subscribing to '" + topic + "' with QoS = 0");
    return lines;
}

// The slash keeps the prefix itself, or a topic such as "tessel/boardx", from counting as under
// "tessel/board".
bool under(const QString& topic, const QString& prefix)
{
    return topic.startsWith(prefix + "/");
}

// A failed QCOMPARE returns only from this helper, so callers check QTest::currentTestFailed()
// afterwards. The final size check catches requests outside the five groups: 5 + 4 + 2 + 2 + 1 =
// 14 messages in all.
void compareGets(const Rig& rig)
{
    QCOMPARE(rig.requests([](const QString& t) { return under(t, "tessel/board"); }), BoardGets);
    QCOMPARE(rig.requests([](const QString& t) { return under(t, "tessel/inspector"); }), InspectorGets);
    // The network proxy itself asks for nothing: all of it is the Ethernet proxy's.
    QCOMPARE(rig.requests([](const QString& t) { return under(t, "tessel/network"); }), EthernetGets);
    QCOMPARE(rig.requests([](const QString& t) { return under(t, "tessel/device/clock"); }), ClockGets);
    // "tessel/device" holds both the update and clock proxies. The clock's branch is excluded here
    // so each group is counted once.
    QCOMPARE(rig.requests([](const QString& t) {
        return under(t, "tessel/device") && !under(t, "tessel/device/clock");
    }),
             UpdateGets);
    // The GPS proxy asks for no state when a connection opens.
    QCOMPARE(rig.requests([](const QString& t) { return under(t, "tessel/gps"); }), Requests());
    QCOMPARE(rig.received.size(), BoardGets.size() + InspectorGets.size() + EthernetGets.size() +
                                      ClockGets.size() + UpdateGets.size());
}

} // namespace

class TestDeviceBroker : public QObject
{
    Q_OBJECT
private slots:
    void requestsOnConnectionAndRestart();
    void publishedRequests_data();
    void publishedRequests();
    void nothingPublished_data();
    void nothingPublished();
    void requestsWhileDisconnected();
    void brokerMessagesReachProxies();
    void inspectorPowerRequests();
};

void TestDeviceBroker::requestsOnConnectionAndRestart()
{
    Rig rig;
    QVERIFY2(rig.start(), qPrintable(rig.broker.errorString()));
    // Created before connect() so the subscription lines of the first connection are captured.
    LogCapture log;
    QVERIFY(rig.connect());
    QVERIFY(rig.settle());
    compareGets(rig);
    // Stops here because a failure inside compareGets does not end this test by itself.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(log.startingWith("[MqttClient] Subscribing to "), subscriptionLines());
    // Cleared so the second comparison sees only the lines logged during the reconnection.
    log.clear();

    // An empty "pending" version is what yields the "No pending updates" status below.
    QVERIFY(rig.broker.publish("tessel/device/status",
                               R"({"update": {"software": {"current": "1.0.21", "pending": ""}}})"));
    QTRY_COMPARE(rig.update->status(), QString("No pending updates"));

    // Broker gone: the update screen says so; back: every proxy asks again, once.
    rig.broker.stop();
    // The client must notice the broker is gone before the update proxy's "Disconnected" status
    // can be checked.
    QTRY_VERIFY(!rig.client.isConnected());
    QCOMPARE(rig.update->status(), QString("Disconnected"));
    QVERIFY2(rig.broker.restart(), qPrintable(rig.broker.errorString()));
    // The old subscriber is replaced because its connection ended with the broker. A fresh one is
    // needed to see the requests sent on reconnection.
    rig.sub.reset(new BrokerSubscriber(rig.broker, "tessel/#"));
    QVERIFY(rig.sub->start());
    // Allows a longer timeout than the first connection, since the client has to reconnect on its
    // own.
    QTRY_VERIFY_WITH_TIMEOUT(rig.client.isConnected(), 10000);
    // The new subscriber holds only post-restart traffic, so compareGets checks the requests of
    // the reconnection alone.
    QVERIFY(rig.settle());
    compareGets(rig);
    if (QTest::currentTestFailed())
        return;
    // The client renews what the proxies registered once; the proxies add nothing.
    QCOMPARE(log.startingWith("[MqttClient] Subscribing to "), subscriptionLines());

    // The renewed subscriptions deliver every message once.
    SignalRecorder boardRecorder(rig.board.get());
    SignalRecorder inspectorRecorder(rig.inspector.get());
    SignalRecorder clockRecorder(rig.clock.get());
    QVERIFY(rig.broker.publish("tessel/board/info", R"({"service": {"version": "4.2"}})"));
    QVERIFY(rig.broker.publish("tessel/inspector/info", R"({"service": {"version": "2.0"}})"));
    QVERIFY(rig.broker.publish("tessel/device/clock/ntp/config",
                               R"({"enabled": true, "server": "pool.ntp.org"})"));
    QVERIFY(rig.broker.publish("tessel/device/status",
                               R"({"update": {"software": {"current": "1.0.21", "pending": "1.0.22"}}})"));
    // A non-empty "pending" version, 1.0.22, turns the status into "Ready to install".
    QTRY_COMPARE(rig.update->status(), QString("Ready to install"));
    QTRY_COMPARE(rig.clock->ntpServer(), QString("pool.ntp.org"));
    QTRY_COMPARE(inspectorRecorder.count("infoChanged"), 1);
    QTRY_COMPARE(boardRecorder.count("infoChanged"), 1);
    // The pause gives a duplicated delivery time to arrive. A doubled subscription would then
    // raise the counts below to 2.
    QTest::qWait(50);
    QCOMPARE(boardRecorder.count("infoChanged"), 1);
    QCOMPARE(inspectorRecorder.count("infoChanged"), 1);
    QCOMPARE(clockRecorder.count("ntpServerChanged"), 1);
}

using Action = std::function<void(Rig&)>;
// Registers the std::function type so QTest data columns can hold it.
Q_DECLARE_METATYPE(Action)

void TestDeviceBroker::publishedRequests_data()
{
    // Each row applies an action to a connected rig. It expects exactly one publication, with the
    // given topic and payload, byte for byte.
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QByteArray>("payload");

    // Expected payloads are indented JSON with four spaces, keys in alphabetical order and a
    // trailing newline, so any change in formatting fails the row.
    QTest::newRow("board shutdown delay")
        << Action([](Rig& r) { r.board->setDelayShutdownFor(300); }) << "tessel/board/config/set"
        << QByteArray("{\n    \"device\": {\n        \"delayShutdownFor\": 300\n    }\n}\n");
    QTest::newRow("peripheral power")
        << Action([](Rig& r) { r.board->setPeripheralPower("qrReader", false); }) << "tessel/board/power/set"
        << QByteArray("{\n    \"qrReader\": false\n}\n");
    QTest::newRow("display brightness")
        << Action([](Rig& r) { r.board->setDisplayBrightness(65); }) << "tessel/board/display/set"
        << QByteArray("{\n    \"brightness\": 65\n}\n");
    // Sets the value through the Qt property system by its name rather than through a setter call.
    QTest::newRow("display brightness mode")
        << Action([](Rig& r) { r.board->setProperty("displayBrightnessMode", "manual"); })
        << "tessel/board/display/set" << QByteArray("{\n    \"mode\": \"manual\"\n}\n");
    // The flag is inverted on the wire: enabling audio sends mute false.
    QTest::newRow("audio enabled is mute false")
        << Action([](Rig& r) { r.board->setAudioEnabled(true); }) << "tessel/board/audio/set"
        << QByteArray("{\n    \"mute\": false\n}\n");
    QTest::newRow("audio disabled is mute true")
        << Action([](Rig& r) { r.board->setAudioEnabled(false); }) << "tessel/board/audio/set"
        << QByteArray("{\n    \"mute\": true\n}\n");
    QTest::newRow("LEDs valid") << Action([](Rig& r) { r.board->setLedValid(); })
                                << "tessel/board/led/play/request/1" << QByteArray(R"({
    "repeat": 3,
    "steps": [
        {
            "color": {
                "b": 0,
                "g": 255,
                "r": 0
            },
            "duration": 100
        },
        {
            "color": {
                "b": 0,
                "g": 0,
                "r": 0
            },
            "duration": 50
        }
    ]
}
)");
    QTest::newRow("LEDs invalid") << Action([](Rig& r) { r.board->setLedInvalid(); })
                                  << "tessel/board/led/play/request/1" << QByteArray(R"({
    "repeat": 3,
    "steps": [
        {
            "color": {
                "b": 0,
                "g": 0,
                "r": 255
            },
            "duration": 100
        },
        {
            "color": {
                "b": 0,
                "g": 0,
                "r": 0
            },
            "duration": 50
        }
    ]
}
)");
    QTest::newRow("LEDs test pattern") << Action([](Rig& r) { r.board->setLedTestPattern(); })
                                       << "tessel/board/led/play/request/1" << QByteArray(R"({
    "repeat": 30,
    "steps": [
        {
            "color": {
                "b": 0,
                "g": 0,
                "r": 255
            },
            "duration": 1000
        },
        {
            "color": {
                "b": 0,
                "g": 0,
                "r": 0
            },
            "duration": 200
        },
        {
            "color": {
                "b": 0,
                "g": 255,
                "r": 0
            },
            "duration": 1000
        },
        {
            "color": {
                "b": 0,
                "g": 0,
                "r": 0
            },
            "duration": 200
        }
    ]
}
)");
    // Turning the LEDs off uses its own topic and sends an empty payload.
    QTest::newRow("LEDs off") << Action([](Rig& r) { r.board->setLedOff(); })
                              << "tessel/board/led/off/request/1" << QByteArray();
    // When no repeat count is given, "repeat": 0 is still sent.
    QTest::newRow("buzzer without repeat")
        << Action([](Rig& r) { r.board->playBuzzer(100, 200); }) << "tessel/board/buzzer/play/request/1"
        << QByteArray("{\n    \"offMsec\": 200,\n    \"onMsec\": 100,\n    \"repeat\": 0\n}\n");
    QTest::newRow("buzzer") << Action([](Rig& r) { r.board->playBuzzer(100, 200, 3); })
                            << "tessel/board/buzzer/play/request/1"
                            << QByteArray(
                                   "{\n    \"offMsec\": 200,\n    \"onMsec\": 100,\n    \"repeat\": 3\n}\n");
    QTest::newRow("inspector volume")
        << Action([](Rig& r) { r.inspector->setAudioVolume(55); }) << "tessel/inspector/audio/set"
        << QByteArray("{\n    \"internal\": {\n        \"volume\": 55\n    }\n}\n");
    QTest::newRow("inspector play")
        << Action([](Rig& r) { r.inspector->audioPlay("/opt/tessel/kestrel/Valid.wav"); })
        << "tessel/inspector/audio/play"
        << QByteArray(
               "{\n    \"device\": \"internal\",\n    \"filepath\": \"/opt/tessel/kestrel/Valid.wav\"\n}\n");
    // The interface comes only from a state message, so one is delivered first. Without it the
    // saved request would carry no interface.
    QTest::newRow("ethernet manual") << Action([](Rig& r) {
        Ethernet* e = r.network->ethernet();
        e->onMqttReceived(R"({"interface": "eth0"})", "tessel/network/ethernet/state");
        e->setMethod("manual");
        e->config()->setAddress("192.168.5.20");
        e->config()->setMask("255.255.255.0");
        e->config()->setGateway("192.168.5.1");
        e->config()->setDns0("192.168.5.1");
        e->config()->setDns1("1.1.1.1");
        e->save();
    }) << "tessel/network/ethernet/config/set"
                                     << QByteArray(R"({
    "address": "192.168.5.20",
    "dns0": "192.168.5.1",
    "dns1": "1.1.1.1",
    "gateway": "192.168.5.1",
    "interface": "eth0",
    "method": "manual",
    "netmask": "255.255.255.0"
}
)");
    // Switching to auto sends empty address fields, even though the proxy still holds the manual
    // addresses received before.
    QTest::newRow("ethernet auto drops the addresses") << Action([](Rig& r) {
        Ethernet* e = r.network->ethernet();
        e->onMqttReceived(R"({"interface": "eth0"})", "tessel/network/ethernet/state");
        e->onMqttReceived(R"({"interface": "eth0", "method": "manual", "address": "192.168.5.20",
                   "netmask": "255.255.255.0", "gateway": "192.168.5.1", "dns0": "192.168.5.1"})",
                          "tessel/network/ethernet/config");
        e->setMethod("auto");
        e->save();
    }) << "tessel/network/ethernet/config/set" << QByteArray(R"({
    "address": "",
    "dns0": "",
    "dns1": "",
    "gateway": "",
    "interface": "eth0",
    "method": "auto",
    "netmask": ""
}
)");
    // The config received first supplies "enabled": true. Changing only the server republishes
    // both fields, so the flag is kept.
    QTest::newRow("ntp server keeps the enabled flag")
        << Action([](Rig& r) {
               r.clock->onMqttReceived(R"({"enabled": true, "server": "pool.ntp.org"})",
                                       "tessel/device/clock/ntp/config");
               r.clock->setNtpServer("ntp.tessel.lan");
           })
        << "tessel/device/clock/ntp/config/set"
        << QByteArray("{\n    \"enabled\": true,\n    \"server\": \"ntp.tessel.lan\"\n}\n");
    QTest::newRow("ntp enabled keeps the server")
        << Action([](Rig& r) {
               r.clock->onMqttReceived(R"({"enabled": false, "server": "pool.ntp.org"})",
                                       "tessel/device/clock/ntp/config");
               r.clock->setProperty("ntpEnabled", true);
           })
        << "tessel/device/clock/ntp/config/set"
        << QByteArray("{\n    \"enabled\": true,\n    \"server\": \"pool.ntp.org\"\n}\n");
    QTest::newRow("ntp sync") << Action([](Rig& r) { r.clock->ntpSync(); }) << "tessel/device/clock/ntp/sync"
                              << QByteArray();
    QTest::newRow("update check") << Action([](Rig& r) { r.update->check(); })
                                  << "tessel/device/software/check" << QByteArray();
    // Install publishes only once a pending version has been received. The "install with nothing
    // pending" row in nothingPublished shows the opposite case.
    QTest::newRow("update install") << Action([](Rig& r) {
        r.update->onMqttReceived(R"({"current": "1.0.21", "pending": "1.0.22"})",
                                 "tessel/device/update/software/status");
        r.update->install();
    }) << "tessel/device/update/software/install"
                                    << QByteArray();
    // On a connected client, enable() returns true. requestsWhileDisconnected checks that it
    // returns false before any connection.
    QTest::newRow("gps enable") << Action([](Rig& r) { QVERIFY(r.gps->enable()); }) << "tessel/gps/enable"
                                << QByteArray();
    QTest::newRow("gps disable") << Action([](Rig& r) { QVERIFY(r.gps->disable()); }) << "tessel/gps/disable"
                                 << QByteArray();
}

void TestDeviceBroker::publishedRequests()
{
    QFETCH(Action, action);
    QFETCH(QString, topic);
    QFETCH(QByteArray, payload);

    Rig rig;
    QVERIFY2(rig.start(), qPrintable(rig.broker.errorString()));
    QVERIFY(rig.connect());
    QVERIFY(rig.settle());
    // Drops the state requests sent on connection, so the comparison sees only what the action
    // published.
    rig.sub->clear();

    action(rig);
    QVERIFY(rig.settle());
    QCOMPARE(rig.requests(), (Requests{{topic, payload}}));
}

void TestDeviceBroker::nothingPublished_data()
{
    QTest::addColumn<Action>("action");

    // Setting the value already held sends nothing, as do the unchanged NTP values below: "" for
    // the server and false for the flag.
    QTest::newRow("board shutdown delay unchanged")
        << Action([](Rig& r) { r.board->setDelayShutdownFor(0); });
    QTest::newRow("network refresh") << Action([](Rig& r) { r.network->refresh(); });
    QTest::newRow("ntp server unchanged") << Action([](Rig& r) { r.clock->setNtpServer(""); });
    QTest::newRow("ntp enabled unchanged") << Action([](Rig& r) { r.clock->setNtpEnabled(false); });
    QTest::newRow("install with nothing pending") << Action([](Rig& r) { r.update->install(); });
    // setMethod changes only local state. Only save() publishes the configuration.
    QTest::newRow("ethernet method") << Action([](Rig& r) { r.network->ethernet()->setMethod("manual"); });
    // settle() finishes before the reboot request's delay has passed, so nothing has been sent
    // yet. inspectorPowerRequests shows the request arriving later.
    QTest::newRow("reboot before its delay") << Action([](Rig& r) { r.inspector->systemReboot(); });
}

void TestDeviceBroker::nothingPublished()
{
    QFETCH(Action, action);

    Rig rig;
    QVERIFY2(rig.start(), qPrintable(rig.broker.errorString()));
    QVERIFY(rig.connect());
    QVERIFY(rig.settle());
    rig.sub->clear();

    action(rig);
    QVERIFY(rig.settle());
    QCOMPARE(rig.requests(), Requests());
}

// The client drops what is published while it has no connection; nothing is queued for later.
void TestDeviceBroker::requestsWhileDisconnected()
{
    Rig rig;
    QVERIFY2(rig.start(), qPrintable(rig.broker.errorString()));
    // With no connection, enable() reports failure. The three calls after it return nothing to
    // check, so the broker side proves they were dropped.
    QVERIFY(!rig.gps->enable());
    rig.board->setLedValid();
    rig.inspector->audioPlay("/opt/tessel/kestrel/Invalid.wav");
    rig.update->check();
    QVERIFY(rig.connect());
    QVERIFY(rig.settle());
    // Only the 14 state requests appear. None of the four requests made before connecting was sent
    // later.
    compareGets(rig);
    if (QTest::currentTestFailed())
        return;
}

void TestDeviceBroker::brokerMessagesReachProxies()
{
    Rig rig;
    QVERIFY2(rig.start(), qPrintable(rig.broker.errorString()));
    QVERIFY(rig.connect());
    // Records the network proxy itself, which should emit nothing. The Ethernet state it receives
    // belongs to its Ethernet child.
    SignalRecorder networkRecorder(rig.network.get());
    QList<GPSManager::Telemetry> fixes;
    QObject::connect(rig.gps.get(), &GPSManager::telemetryChanged,
                     [&](const GPSManager::Telemetry& t) { fixes.append(t); });

    QVERIFY(rig.broker.publish(
        "tessel/board/status",
        R"({"service": true, "device": {"active": true, "ignition": true, "poleId": "P-9"}})"));
    QVERIFY(rig.broker.publish("tessel/network/ethernet/state",
                               R"({"interface": "eth0", "stateStr": "connected"})"));
    QVERIFY(rig.broker.publish("tessel/inspector/audio", R"({"internal": {"volume": 35}})"));
    // Coordinates arrive as strings; the proxy turns "37.98" into the double 37.98.
    QVERIFY(rig.broker.publish("tessel/gps/data", R"({"latitude": "37.98", "longitude": "23.72"})"));
    // The event sets ignition to false after the status set it to true. Once that is seen, the
    // plain QCOMPAREs below rely on the earlier messages having been handled first.
    QVERIFY(rig.broker.publish("tessel/board/event", R"({"name": "IgnitionChanged", "data": 0})"));

    QTRY_VERIFY(!rig.board->ignition());
    QCOMPARE(rig.board->poleId(), QString("P-9"));
    // A status with "service": true is shown as "online".
    QCOMPARE(rig.board->status(), QString("online"));
    QCOMPARE(rig.network->ethernet()->state(), QString("connected"));
    QCOMPARE(networkRecorder.names(), QStringList());
    QCOMPARE(rig.inspector->audioVolume(), 35);
    QCOMPARE(fixes.size(), 1);
    QCOMPARE(fixes.first().latitude, 37.98);
}

void TestDeviceBroker::inspectorPowerRequests()
{
    Rig rig;
    QVERIFY2(rig.start(), qPrintable(rig.broker.errorString()));
    QVERIFY(rig.connect());
    QVERIFY(rig.settle());
    rig.sub->clear();
    // Created before scheduleShutdown so the start signal is captured.
    SignalRecorder recorder(rig.inspector.get());

    // The countdown of zero expires at once; aborting afterwards does not hold back the request,
    // which follows after the two-second delay.
    rig.inspector->scheduleShutdown(0);
    // A countdown of zero emits systemShutdownStarted at once, yet no request has been published
    // at this point.
    QTRY_COMPARE(recorder.names(), QStringList{"systemShutdownStarted"});
    rig.inspector->abortShutdown();
    QVERIFY(rig.settle());
    QCOMPARE(rig.requests(), Requests());
    // The 4000 ms timeout covers the two-second delay with room to spare.
    QVERIFY(rig.sub->waitForTopic("tessel/inspector/power/shutdown/request/1", 4000));
    QVERIFY(rig.settle());
    QCOMPARE(rig.requests(), (Requests{{"tessel/inspector/power/shutdown/request/1", ""}}));

    rig.sub->clear();
    // A short delay lets the reboot request follow soon after the call, unlike the
    // nothingPublished row that checks before the delay passes.
    rig.inspector->setPowerRequestDelay(10);
    rig.inspector->systemReboot();
    QVERIFY(rig.sub->waitForTopic("tessel/inspector/power/reboot/request/1"));
    QVERIFY(rig.settle());
    QCOMPARE(rig.requests(), (Requests{{"tessel/inspector/power/reboot/request/1", ""}}));
}

QTEST_GUILESS_MAIN(TestDeviceBroker)
#include "tst_devicebroker.moc"
