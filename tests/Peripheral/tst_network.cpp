// The network proxy and its primary connection, driven by broker messages handed straight to it.
#include "Peripheral/Network.h"
#include "support/LogCapture.h"
#include "support/SignalRecorder.h"

#include <QtTest>

using manager::Network;

namespace {

// Tests Network by handing status and info payloads straight to onMqttReceived. Each status
// message overwrites the hostname, connection state and connectivity. It also fills the one
// long-lived primary Connection object in place, emitting signals only for fields that changed.
// primaryConnectionChanged still fires on every status message. Ethernet topics under the same
// base are routed through the client to a child Ethernet proxy, which Network itself ignores.
// Parse failures leave the held state untouched and log one critical line.
const QString Base = QStringLiteral("tessel/network");

// A complete report used as the baseline. The top-level stateStr is "Connected", and the
// connection's own stateStr is "Activated".
const QByteArray Full = R"({"stateStr": "Connected", "connectivityStr": "Full", "hostname": "val-0042",
    "primaryConnection": {"interface": "eth0", "stateStr": "Activated", "typeStr": "Ethernet",
        "ipv4": {"address": "10.1.2.3", "netmask": "255.255.255.0", "gateway": "10.1.2.1",
                 "dns0": "10.1.2.1", "dns1": "9.9.9.9"}}})";

// Flattens a connection into eight strings in the order of the connection column. It dereferences
// both the connection and its ipv4() object.
QStringList connectionValues(manager::Connection* c)
{
    return {c->interface(),    c->state(),           c->type(),         c->ipv4()->address(),
            c->ipv4()->mask(), c->ipv4()->gateway(), c->ipv4()->dns0(), c->ipv4()->dns1()};
}

} // namespace

class TestNetwork : public QObject
{
    Q_OBJECT
private slots:
    void status_data();
    void status();
    void connectionFromMap();
    void info();
    void ethernetStateReachesBoth();
    void badPayload();
    void refreshAndMonitor();
};

using Messages = QList<QByteArray>;

void TestNetwork::status_data()
{
    QTest::addColumn<Messages>("before");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QStringList>("networkSignals");
    QTest::addColumn<QStringList>("connectionSignals");
    QTest::addColumn<QStringList>("values");     // state, connectivity, hostname
    QTest::addColumn<QStringList>("connection"); // interface, state, type, five addresses

    const QStringList fullValues{"Connected", "Full", "val-0042"};
    const QStringList fullConnection{"eth0",          "Activated", "Ethernet", "10.1.2.3",
                                     "255.255.255.0", "10.1.2.1",  "10.1.2.1", "9.9.9.9"};
    const QStringList emptyConnection{"", "", "", "", "", "", "", ""};

    // On the first report, each changed top-level value signals once. The connection signals
    // ipv4Changed once for all five addresses together.
    QTest::newRow("first report") << Messages() << Full
                                  << QStringList{"connectionStateChanged", "connectivityChanged",
                                                 "hostnameChanged", "primaryConnectionChanged"}
                                  << QStringList{"interfaceChanged", "stateChanged", "typeChanged",
                                                 "ipv4Changed"}
                                  << fullValues << fullConnection;
    // Repeating the report leaves the connection silent, but primaryConnectionChanged still fires.
    QTest::newRow("same report signals only the primary connection")
        << Messages{Full} << Full << QStringList{"primaryConnectionChanged"} << QStringList() << fullValues
        << fullConnection;
    // With no primaryConnection key, every connection field is emptied. The hostname did not
    // change, so hostnameChanged is absent.
    QTest::newRow("no primary connection empties it")
        << Messages{Full}
        << QByteArray(R"({"stateStr": "Disconnected", "connectivityStr": "None", "hostname": "val-0042"})")
        << QStringList{"connectionStateChanged", "connectivityChanged", "primaryConnectionChanged"}
        << QStringList{"interfaceChanged", "stateChanged", "typeChanged", "ipv4Changed"}
        << QStringList{"Disconnected", "None", "val-0042"} << emptyConnection;
    QTest::newRow("missing keys empty the held values")
        << Messages{Full} << QByteArray("{}")
        << QStringList{"connectionStateChanged", "connectivityChanged", "hostnameChanged",
                       "primaryConnectionChanged"}
        << QStringList{"interfaceChanged", "stateChanged", "typeChanged", "ipv4Changed"}
        << QStringList{"", "", ""} << emptyConnection;
    // An empty payload is treated like "{}" rather than as a parse error, so everything held is
    // cleared.
    QTest::newRow("empty payload reads as an empty object")
        << Messages{Full} << QByteArray()
        << QStringList{"connectionStateChanged", "connectivityChanged", "hostnameChanged",
                       "primaryConnectionChanged"}
        << QStringList{"interfaceChanged", "stateChanged", "typeChanged", "ipv4Changed"}
        << QStringList{"", "", ""} << emptyConnection;
    // The replace only touches the connection's stateStr, since the top-level state reads
    // "Connected". Only stateChanged fires, and the text is kept as sent.
    QTest::newRow("state words are shown as received")
        << Messages{Full}
        << QByteArray(Full).replace(R"("stateStr": "Activated")", R"x("stateStr": "activating (dhcp)")x")
        << QStringList{"primaryConnectionChanged"} << QStringList{"stateChanged"} << fullValues
        << QStringList{"eth0",          "activating (dhcp)", "Ethernet", "10.1.2.3",
                       "255.255.255.0", "10.1.2.1",          "10.1.2.1", "9.9.9.9"};
}

void TestNetwork::status()
{
    QFETCH(Messages, before);
    QFETCH(QByteArray, message);
    QFETCH(QStringList, networkSignals);
    QFETCH(QStringList, connectionSignals);
    QFETCH(QStringList, values);
    QFETCH(QStringList, connection);

    manager::MqttClient mqtt;
    Network network(mqtt, Base);
    for (const QByteArray& m : before)
        network.onMqttReceived(m, Base + "/status");
    SignalRecorder networkRecorder(&network);
    // The recorder is attached to the object that existed before the message. Signals recorded in
    // later rows show the same Connection is updated in place rather than replaced.
    SignalRecorder connectionRecorder(network.primaryConnection());
    network.onMqttReceived(message, Base + "/status");

    QCOMPARE(networkRecorder.names(), networkSignals);
    QCOMPARE(connectionRecorder.names(), connectionSignals);
    QCOMPARE((QStringList{network.connectionState(), network.connectivity(), network.hostname()}), values);
    QCOMPARE(connectionValues(network.primaryConnection()), connection);
    QVERIFY(!network.isConnected());
}

void TestNetwork::connectionFromMap()
{
    const QVariantMap ipv4{{"address", "192.168.0.9"},
                           {"netmask", "255.255.0.0"},
                           {"gateway", "192.168.0.1"},
                           {"dns0", "192.168.0.1"},
                           {"dns1", "1.0.0.1"}};
    // A Connection can be built directly from a map. The type comes from typeStr and the mask from
    // netmask. The missing stateStr reads as an empty string.
    manager::Connection connection(QVariantMap{{"interface", "wwan0"}, {"typeStr", "GSM"}, {"ipv4", ipv4}});
    QCOMPARE(connectionValues(&connection), (QStringList{"wwan0", "", "GSM", "192.168.0.9", "255.255.0.0",
                                                         "192.168.0.1", "192.168.0.1", "1.0.0.1"}));

    SignalRecorder recorder(&connection);
    SignalRecorder addresses(connection.ipv4());
    // Loading an identical map emits nothing.
    connection.fromMap({{"interface", "wwan0"}, {"typeStr", "GSM"}, {"ipv4", ipv4}});
    QCOMPARE(recorder.names(), QStringList());

    QVariantMap moved = ipv4;
    moved["address"] = "192.168.0.10";
    // When one address changes, the connection emits a single ipv4Changed and the ipv4 object
    // emits only addressChanged.
    connection.fromMap({{"interface", "wwan0"}, {"typeStr", "GSM"}, {"ipv4", moved}});
    QCOMPARE(recorder.names(), QStringList{"ipv4Changed"});
    QCOMPARE(addresses.names(), QStringList{"addressChanged"});
}

void TestNetwork::info()
{
    manager::MqttClient mqtt;
    Network network(mqtt, Base);
    SignalRecorder recorder(&network);
    LogCapture log;
    // Info sets only the version. It emits no signal and logs one processing line.
    network.onMqttReceived(R"({"service": {"version": "3.1.4"}})", Base + "/info");
    QCOMPARE(network.version(), QString("3.1.4"));
    QCOMPARE(recorder.names(), QStringList());
    QCOMPARE(log.texts(), QStringList{"[Network] Processing info topic tessel/network/info"});
}

// The Ethernet topics lie under the network base: the client hands them to both proxies, and only
// the Ethernet proxy takes them.
void TestNetwork::ethernetStateReachesBoth()
{
    manager::MqttClient mqtt;
    Network network(mqtt, Base);
    network.onMqttReceived(Full, Base + "/status");
    SignalRecorder networkRecorder(&network);
    SignalRecorder connectionRecorder(network.primaryConnection());
    SignalRecorder ethernetRecorder(network.ethernet());
    LogCapture log;

    // The message goes through the client's received signal rather than straight to a proxy, so
    // the routing to the Ethernet child is what is tested.
    emit mqtt.received(R"({"interface": "eth0", "stateStr": "connected"})", "tessel/network/ethernet/state",
                       false);

    QCOMPARE(networkRecorder.names(), QStringList());
    QCOMPARE(connectionRecorder.names(), QStringList());
    QCOMPARE(ethernetRecorder.names(), (QStringList{"interfaceChanged", "stateChanged"}));
    QCOMPARE(network.ethernet()->state(), QString("connected"));
    // Network logs no line for an Ethernet topic, showing it does not process it.
    QCOMPARE(log.startingWith("[Network] "), QStringList());
    // The Ethernet proxy is owned by the network, and its base is the network base plus
    // "/ethernet".
    QCOMPARE(network.ethernet()->parent(), &network);
    QCOMPARE(network.ethernet()->base(), QString("tessel/network/ethernet"));
}

void TestNetwork::badPayload()
{
    manager::MqttClient mqtt;
    Network network(mqtt, Base);
    network.onMqttReceived(Full, Base + "/status");
    SignalRecorder recorder(&network);
    LogCapture log;

    // The payload is cut off, so the state stays "Connected", no signal fires, and exactly one
    // critical line is logged.
    network.onMqttReceived("{\"stateStr\": ", Base + "/status");
    QCOMPARE(recorder.names(), QStringList());
    QCOMPARE(network.connectionState(), QString("Connected"));
    QCOMPARE(log.lines().size(), 1);
    QCOMPARE(log.lines().first().type, QtCriticalMsg);
    QVERIFY(log.lines().first().text.startsWith("[Network] Failed to parse JSON message: "));
}

void TestNetwork::refreshAndMonitor()
{
    manager::MqttClient mqtt;
    Network network(mqtt, Base);
    LogCapture log;

    emit mqtt.connected();
    // Only lines with the "[Network] " prefix are compared.
    QCOMPARE(log.startingWith("[Network] "), QStringList{"[Network] Refreshing data"});

    log.clear();
    // Unlike a plain timer tick, monitor refreshes once at the call, right after logging that it
    // started.
    network.monitor(20);
    QCOMPARE(log.texts(),
             (QStringList{"[Network] Monitor started : 20 msec(s)", "[Network] Refreshing data"}));
    QTRY_VERIFY(log.texts().count("[Network] Refreshing data") >= 3);
    network.monitor(0);
    QCOMPARE(log.texts().last(), QString("[Network] Monitor stopped"));
}

QTEST_GUILESS_MAIN(TestNetwork)
#include "tst_network.moc"
