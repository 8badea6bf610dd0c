// The Ethernet proxy, driven by broker messages handed straight to it.
#include "Peripheral/Ethernet.h"
#include "support/LogCapture.h"
#include "support/SignalRecorder.h"

#include <QtTest>

using manager::Ethernet;

namespace {

// The proxy is constructed with the network base. Its own topics sit under Base, where every
// message in these tests is delivered.
const QString NetworkBase = QStringLiteral("tessel/network");
const QString Base = QStringLiteral("tessel/network/ethernet");

// A full state report: the top-level fields feed the interface, type, state, reason and MAC, and
// "ipv4" feeds the live addresses.
const QByteArray State = R"({"interface": "eth0", "typeStr": "ethernet", "stateStr": "connected",
    "reasonStr": "none", "mac": "00:11:22:33:44:55",
    "ipv4": {"address": "10.1.2.3", "netmask": "255.255.255.0", "gateway": "10.1.2.1",
             "dns0": "10.1.2.1", "dns1": "9.9.9.9"}})";

const QByteArray Manual = R"({"interface": "eth0", "method": "manual", "address": "192.168.5.20",
    "netmask": "255.255.255.0", "gateway": "192.168.5.1", "dns0": "192.168.5.1", "dns1": "1.1.1.1"})";

// Fixed order: address, mask, gateway, dns0, dns1. Rows then compare positionally, and the same
// helper serves both the live and the configured addresses.
QStringList addresses(IPv4* ipv4)
{
    return {ipv4->address(), ipv4->mask(), ipv4->gateway(), ipv4->dns0(), ipv4->dns1()};
}

} // namespace

class TestEthernet : public QObject
{
    Q_OBJECT
private slots:
    void state_data();
    void state();
    void config_data();
    void config();
    void messageLogs();
    void setMethod();
    void saveLogs();
    void badPayload();
    void resetOnConnection();
};

using Messages = QList<QByteArray>;

void TestEthernet::state_data()
{
    // Messages in "before" are delivered before the recorders exist, so the signals reflect only
    // the message under test.
    QTest::addColumn<Messages>("before");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QStringList>("signalNames");
    QTest::addColumn<QStringList>("addressSignals");
    QTest::addColumn<QStringList>("values");  // interface, type, state, reason, mac
    QTest::addColumn<QStringList>("current"); // the five live addresses

    const QStringList fullValues{"eth0", "ethernet", "connected", "none", "00:11:22:33:44:55"};
    const QStringList fullAddresses{"10.1.2.3", "255.255.255.0", "10.1.2.1", "10.1.2.1", "9.9.9.9"};
    const QStringList allAddressSignals{"addressChanged", "maskChanged", "gatewayChanged", "dns0Changed",
                                        "dns1Changed"};

    // On the first report every value changes from empty, so all six proxy signals and all five
    // address signals fire.
    QTest::newRow("first report") << Messages() << State
                                  << QStringList{"interfaceChanged", "typeChanged", "stateChanged",
                                                 "reasonChanged",    "macChanged",  "ipv4Changed"}
                                  << allAddressSignals << fullValues << fullAddresses;
    // An identical report emits nothing, because values signal only when they change.
    QTest::newRow("same report") << Messages{State} << State << QStringList() << QStringList() << fullValues
                                 << fullAddresses;
    // A report for usb0 leaves every value as held from the eth0 report.
    QTest::newRow("usb0 is ignored")
        << Messages{State}
        << QByteArray(R"({"interface": "usb0", "typeStr": "gadget", "stateStr": "up", "ipv4": {}})")
        << QStringList() << QStringList() << fullValues << fullAddresses;
    // Absent keys reset their values to empty. The interface stays eth0, so interfaceChanged is
    // not emitted.
    QTest::newRow("missing keys empty the properties")
        << Messages{State} << QByteArray(R"({"interface": "eth0"})")
        << QStringList{"typeChanged", "stateChanged", "reasonChanged", "macChanged", "ipv4Changed"}
        << allAddressSignals << QStringList{"eth0", "", "", "", ""} << QStringList{"", "", "", "", ""};
    // Only the address differs, so ipv4Changed fires once and the IPv4 object emits only
    // addressChanged.
    QTest::newRow("one address moved")
        << Messages{State} << QByteArray(State).replace("\"10.1.2.3\"", "\"10.1.2.4\"")
        << QStringList{"ipv4Changed"} << QStringList{"addressChanged"} << fullValues
        << QStringList{"10.1.2.4", "255.255.255.0", "10.1.2.1", "10.1.2.1", "9.9.9.9"};
}

void TestEthernet::state()
{
    QFETCH(Messages, before);
    QFETCH(QByteArray, message);
    QFETCH(QStringList, signalNames);
    QFETCH(QStringList, addressSignals);
    QFETCH(QStringList, values);
    QFETCH(QStringList, current);

    // The client is never connected. Messages go straight to onMqttReceived, so no broker is
    // needed.
    manager::MqttClient mqtt;
    Ethernet ethernet(mqtt, NetworkBase);
    for (const QByteArray& m : before)
        ethernet.onMqttReceived(m, Base + "/state");
    SignalRecorder recorder(&ethernet);
    SignalRecorder addressRecorder(ethernet.ipv4());
    ethernet.onMqttReceived(message, Base + "/state");

    QCOMPARE(recorder.names(), signalNames);
    QCOMPARE(addressRecorder.names(), addressSignals);
    QCOMPARE((QStringList{ethernet.interface(), ethernet.type(), ethernet.state(), ethernet.reason(),
                          ethernet.mac()}),
             values);
    QCOMPARE(addresses(ethernet.ipv4()), current);
    // State messages never touch the configured addresses, which stay empty in every row.
    QCOMPARE(addresses(ethernet.config()), (QStringList{"", "", "", "", ""}));
}

void TestEthernet::config_data()
{
    QTest::addColumn<Messages>("before");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QStringList>("signalNames");
    QTest::addColumn<QStringList>("addressSignals");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QStringList>("configured");

    const QStringList manualAddresses{"192.168.5.20", "255.255.255.0", "192.168.5.1", "192.168.5.1",
                                      "1.1.1.1"};
    const QStringList allAddressSignals{"addressChanged", "maskChanged", "gatewayChanged", "dns0Changed",
                                        "dns1Changed"};

    QTest::newRow("first manual configuration")
        << Messages() << Manual << QStringList{"methodChanged", "configChanged"} << allAddressSignals
        << "manual" << manualAddresses;
    // Unlike state reports, an identical config still emits configChanged, though no address
    // signal fires.
    QTest::newRow("same configuration still signals config")
        << Messages{Manual} << Manual << QStringList{"configChanged"} << QStringList() << "manual"
        << manualAddresses;
    QTest::newRow("usb0 is ignored") << Messages{Manual}
                                     << QByteArray(
                                            R"({"interface": "usb0", "method": "auto", "address": "x"})")
                                     << QStringList() << QStringList() << "manual" << manualAddresses;
    // A method of auto without addresses empties all five configured values, each emitting its own
    // signal.
    QTest::newRow("auto without addresses")
        << Messages{Manual} << QByteArray(R"({"interface": "eth0", "method": "auto"})")
        << QStringList{"methodChanged", "configChanged"} << allAddressSignals << "auto"
        << QStringList{"", "", "", "", ""};
    // With no interface key, the message is not ignored as usb0 is. The method becomes empty, the
    // addresses are unchanged and configChanged is not emitted.
    QTest::newRow("addresses alone, as held")
        << Messages{Manual}
        << QByteArray(R"({"address": "192.168.5.20", "netmask": "255.255.255.0", "gateway": "192.168.5.1",
            "dns0": "192.168.5.1", "dns1": "1.1.1.1"})")
        << QStringList{"methodChanged"} << QStringList() << "" << manualAddresses;
    // Only dns1 differs, so dns1Changed is the only address signal.
    QTest::newRow("one DNS changed") << Messages{Manual} << QByteArray(Manual).replace("1.1.1.1", "8.8.4.4")
                                     << QStringList{"configChanged"} << QStringList{"dns1Changed"} << "manual"
                                     << QStringList{"192.168.5.20", "255.255.255.0", "192.168.5.1",
                                                    "192.168.5.1", "8.8.4.4"};
}

void TestEthernet::config()
{
    QFETCH(Messages, before);
    QFETCH(QByteArray, message);
    QFETCH(QStringList, signalNames);
    QFETCH(QStringList, addressSignals);
    QFETCH(QString, method);
    QFETCH(QStringList, configured);

    manager::MqttClient mqtt;
    Ethernet ethernet(mqtt, NetworkBase);
    for (const QByteArray& m : before)
        ethernet.onMqttReceived(m, Base + "/config");
    SignalRecorder recorder(&ethernet);
    SignalRecorder addressRecorder(ethernet.config());
    ethernet.onMqttReceived(message, Base + "/config");

    QCOMPARE(recorder.names(), signalNames);
    QCOMPARE(addressRecorder.names(), addressSignals);
    QCOMPARE(ethernet.method(), method);
    QCOMPARE(addresses(ethernet.config()), configured);
    // The interface is taken from the state topic only.
    QCOMPARE(ethernet.interface(), QString());
}

void TestEthernet::messageLogs()
{
    manager::MqttClient mqtt;
    Ethernet ethernet(mqtt, NetworkBase);
    LogCapture log;
    // After the state report, a config report with auto and a single DNS value is delivered. Its
    // IPv4 line logs the received object as compact JSON with sorted keys.
    ethernet.onMqttReceived(State, Base + "/state");
    ethernet.onMqttReceived(R"({"interface": "eth0", "method": "auto", "dns0": "1.1.1.1"})",
                            Base + "/config");
    QCOMPARE(
        log.texts(QtInfoMsg),
        (QStringList{
            "[Network][Ethernet] Processing state topic tessel/network/ethernet/state",
            "[Network][Ethernet] Interface changed : eth0",
            "[Network][Ethernet] Type changed : ethernet",
            "[Network][Ethernet] Reason changed : none",
            "[Network][Ethernet] MAC changed : 00:11:22:33:44:55",
            "[Network][Ethernet] IPv4 changed : {\"address\":\"10.1.2.3\",\"dns0\":\"10.1.2.1\",\"dns1\":"
            "\"9.9.9.9\",\"gateway\":\"10.1.2.1\",\"netmask\":\"255.255.255.0\"}",
            "[Network][Ethernet] Processing config topic tessel/network/ethernet/config",
            "[Network][Ethernet] Method changed : auto",
            "[Network][Ethernet] IPv4 changed : "
            "{\"dns0\":\"1.1.1.1\",\"interface\":\"eth0\",\"method\":\"auto\"}",
        }));
    // All nine lines are info-level; nothing is logged at any other level.
    QCOMPARE(log.lines().size(), 9);
}

void TestEthernet::setMethod()
{
    manager::MqttClient mqtt;
    Ethernet ethernet(mqtt, NetworkBase);
    SignalRecorder recorder(&ethernet);
    LogCapture log;

    // The second call repeats the value already set, so it emits no signal and logs nothing. That
    // is why two changes are expected, not three.
    ethernet.setProperty("method", "manual");
    ethernet.setMethod("manual");
    ethernet.setMethod("auto");
    QCOMPARE(recorder.names(), (QStringList{"methodChanged", "methodChanged"}));
    QCOMPARE(log.texts(), (QStringList{"[Network][Ethernet] Method changed : manual",
                                       "[Network][Ethernet] Method changed : auto"}));
}

void TestEthernet::saveLogs()
{
    manager::MqttClient mqtt;
    Ethernet ethernet(mqtt, NetworkBase);
    ethernet.onMqttReceived(Manual, Base + "/config");
    ethernet.setMethod("auto");
    // Created after setup, so only save()'s effects are counted.
    SignalRecorder recorder(&ethernet);
    LogCapture log;

    ethernet.save();
    // The log shows the held static addresses whatever the method; the request is not local state.
    QCOMPARE(log.texts(QtInfoMsg), (QStringList{
                                       "[Network][Ethernet] Saving configuration",
                                       "[Network][Ethernet] -------------------------",
                                       "[Network][Ethernet] Method  : auto",
                                       "[Network][Ethernet] Address : 192.168.5.20",
                                       "[Network][Ethernet] Netmask : 255.255.255.0",
                                       "[Network][Ethernet] Gateway : 192.168.5.1",
                                       "[Network][Ethernet] DNS     : 192.168.5.1, 1.1.1.1",
                                       "[Network][Ethernet] -------------------------",
                                   }));
    // Saving changes no property. The manual address is still held under auto, although the
    // published request sends it empty.
    QCOMPARE(recorder.names(), QStringList());
    QCOMPARE(ethernet.config()->address(), QString("192.168.5.20"));
}

void TestEthernet::badPayload()
{
    manager::MqttClient mqtt;
    Ethernet ethernet(mqtt, NetworkBase);
    ethernet.onMqttReceived(State, Base + "/state");
    SignalRecorder recorder(&ethernet);
    LogCapture log;

    // Truncated JSON changes nothing and logs exactly one critical line.
    ethernet.onMqttReceived("{\"interface\": \"eth1\"", Base + "/state");
    QCOMPARE(recorder.names(), QStringList());
    QCOMPARE(ethernet.interface(), QString("eth0"));
    QCOMPARE(log.lines().size(), 1);
    QCOMPARE(log.lines().first().type, QtCriticalMsg);
    QVERIFY(log.lines().first().text.startsWith("[Network][Ethernet] Failed to parse JSON message: "));

    // An empty payload is an empty object: a state for no interface.
    log.clear();
    // An empty payload is treated as an empty object: the interface is reset, and no parse error
    // is logged.
    ethernet.onMqttReceived("", Base + "/state");
    QCOMPARE(ethernet.interface(), QString());
    QCOMPARE(log.texts(QtCriticalMsg), QStringList());
}

void TestEthernet::resetOnConnection()
{
    manager::MqttClient mqtt;
    Ethernet ethernet(mqtt, NetworkBase);
    LogCapture log;
    // Emitting the signal directly triggers the refresh, though the client never really connects.
    emit mqtt.connected();
    QCOMPARE(log.texts(), QStringList{"[Network][Ethernet] Refreshing data"});
}

QTEST_GUILESS_MAIN(TestEthernet)
#include "tst_ethernet.moc"
