// The device simulator over a real broker: what it publishes must be what the user interface's
// service proxies read, and it must answer their requests.
#include "Common/MqttClient.h"
#include "Diagnostics.h"
#include "Model/SAM.h"
#include "Peripheral/Board.h"
#include "Peripheral/Clock.h"
#include "Peripheral/Ethernet.h"
#include "Peripheral/Inspector.h"
#include "Peripheral/Network.h"
#include "Peripheral/Update.h"
#include "Peripheral/Validator.h"
#include "Scenario.h"
#include "support/BrokerFixture.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const char* const kProbeTopic = "kestrel-test/probe";
// The last topic of the simulator's initial publications.
const char* const kLastInitialTopic = "tessel/device/clock/ntp/config";

// The value at a slash-separated path such as "device/rfid/sams/0/slot"; undefined when absent.
QJsonValue valueAt(const QByteArray& payload, const QString& path)
{
    QJsonValue value = QJsonDocument::fromJson(payload).object();
    if (path.isEmpty())
        return value;
    for (const QString& key : path.split('/')) {
        bool isIndex = false;
        const int index = key.toInt(&isIndex);
        if (isIndex && value.isArray())
            value = value.toArray().at(index);
        else if (value.isObject())
            value = value.toObject().value(key);
        else
            return QJsonValue(QJsonValue::Undefined);
    }
    return value;
}

QString typeName(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return "bool";
    case QJsonValue::Double:
        return "number";
    case QJsonValue::String:
        return "string";
    case QJsonValue::Array:
        return "array";
    case QJsonValue::Object:
        return "object";
    case QJsonValue::Null:
        return "null";
    default:
        return "missing";
    }
}

QString text(const QJsonValue& value)
{
    if (value.isUndefined())
        return "(missing)";
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
}

} // namespace

class tst_KestrelSim : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void initialStates_data();
    void initialStates();
    void getRequests_data();
    void getRequests();
    void setRequests_data();
    void setRequests();
    void resultsOnlyWhileReaderEnabled();
    void consoleCommands_data();
    void consoleCommands();
    void badCommandLine_data();
    void badCommandLine();

    // Scenario files: the parser, then timelines played over the broker.
    void scenarioLines_data();
    void scenarioLines();
    void scenarioStopsBeforeRunning();
    void scenarioTimeline();
    void scenarioLoops();
    void demoScenario();
    void loggedRequests_data();
    void loggedRequests();
    void statesAgainAfterReconnection();
    void statesAgainForLateUserInterface_data();
    void statesAgainForLateUserInterface();

    // The user interface's own validator proxy on the other side.
    void proxyStatus_data();
    void proxyStatus();
    void proxyTransactions_data();
    void proxyTransactions();
    void proxyReadersAndConfig();
    void deviceProxies();
    void updateWalkThrough();

private:
    // A validator proxy on its own connection, subscribed before the simulator starts.
    bool startProxy();
    bool startSim(const QStringList& extra = {});
    void stopSim();
    // Waits until everything published so far has arrived, and returns and forgets it.
    QList<BrokerSubscriber::Message> sync();
    bool waitForValue(const QString& topic, const QString& path, const QJsonValue& expected,
                      int timeoutMillis = 5000);
    QString seen(const QString& topic) const;
    // Everything the simulator has logged so far.
    QString simLog();
    void publish(const QString& topic, const QByteArray& payload);
    QString writeFile(const QString& name, const QByteArray& text);
    // Runs the event loop until messages matching `events` (topic, path, value) have arrived in
    // that order, and returns when each arrived, in milliseconds from `clock`'s start.
    struct Expected
    {
        QString topic;
        QString path;
        QJsonValue value;
    };
    QList<qint64> arrivals(const QList<Expected>& events, const QElapsedTimer& clock, int timeoutMillis);

    BrokerFixture m_broker;
    QTemporaryDir m_files;
    std::unique_ptr<BrokerSubscriber> m_sub;
    std::unique_ptr<QProcess> m_sim;
    QByteArray m_simLog;
    std::unique_ptr<manager::MqttClient> m_client;
    std::unique_ptr<manager::Validator> m_validator;
    QMap<QString, QByteArray> m_initial;
    int m_probes = 0;
};

void tst_KestrelSim::initTestCase()
{
    QVERIFY2(m_broker.start(), qPrintable(m_broker.errorString()));
    m_sub.reset(new BrokerSubscriber(m_broker, QStringList{"tessel/#", "kestrel-test/#"}));
    QVERIFY(m_sub->start());

    // --once publishes the initial states and ends by itself.
    QProcess once;
    once.start(KESTREL_SIM, {"-H", m_broker.host(), "-P", QString::number(m_broker.port()), "--once"});
    QVERIFY(once.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(once.state(), QProcess::NotRunning, 15000);
    QCOMPARE(once.exitStatus(), QProcess::NormalExit);
    QVERIFY2(once.exitCode() == 0, once.readAllStandardError().constData());
    for (const BrokerSubscriber::Message& message : sync())
        m_initial.insert(message.topic, message.payload);
}

void tst_KestrelSim::cleanup()
{
    if (QTest::currentTestFailed() && m_sim)
        qInfo().noquote() << "Simulator log:\n" + simLog();
    stopSim();
    m_validator.reset();
    m_client.reset();
}

bool tst_KestrelSim::startProxy()
{
    m_client.reset(new manager::MqttClient);
    m_client->setPort(m_broker.port());
    m_client->setClientId("kestrel-sim-test-proxy");
    m_validator.reset(new manager::Validator(*m_client, "tessel/zuv"));
    m_client->connect();
    // Subscriptions are in place once a message on one of them comes back.
    QSignalSpy retry(m_validator.get(), &manager::Validator::cardRetry);
    QDeadlineTimer deadline(5000);
    while (retry.isEmpty() && !deadline.hasExpired()) {
        if (m_client->isConnected())
            m_broker.publish("tessel/zuv/rfid/retry", QByteArray());
        retry.wait(100);
    }
    return !retry.isEmpty();
}

bool tst_KestrelSim::startSim(const QStringList& extra)
{
    stopSim();
    sync();
    m_sim.reset(new QProcess); // its log is kept, and shown when a test fails
    m_simLog.clear();
    m_sim->start(KESTREL_SIM,
                 QStringList{"-H", m_broker.host(), "-P", QString::number(m_broker.port())} + extra);
    if (!m_sim->waitForStarted() || !m_sub->waitForTopic(kLastInitialTopic, 10000))
        return false;
    sync();
    return true;
}

void tst_KestrelSim::stopSim()
{
    if (!m_sim)
        return;
    if (m_sim->state() == QProcess::Running) {
        m_sim->write("quit\n");
        if (!m_sim->waitForFinished(3000)) {
            m_sim->kill();
            m_sim->waitForFinished();
        }
    }
    m_sim.reset();
}

QList<BrokerSubscriber::Message> tst_KestrelSim::sync()
{
    const QByteArray mark = QByteArray::number(++m_probes);
    m_broker.publish(kProbeTopic, mark);
    QList<BrokerSubscriber::Message> before;
    QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        const QList<BrokerSubscriber::Message> all = m_sub->messages();
        for (int i = 0; i < all.size(); ++i) {
            if (all.at(i).topic == kProbeTopic && all.at(i).payload == mark) {
                before = all.mid(0, i);
                m_sub->clear();
                return before;
            }
        }
        QTest::qWait(5);
    }
    qWarning("probe message never arrived");
    return before;
}

bool tst_KestrelSim::waitForValue(const QString& topic, const QString& path, const QJsonValue& expected,
                                  int timeoutMillis)
{
    QDeadlineTimer deadline(timeoutMillis);
    do {
        for (const BrokerSubscriber::Message& message : m_sub->messages(topic)) {
            if (valueAt(message.payload, path) == expected)
                return true;
        }
        QTest::qWait(10);
    } while (!deadline.hasExpired());
    return false;
}

QString tst_KestrelSim::seen(const QString& topic) const
{
    QStringList payloads;
    for (const BrokerSubscriber::Message& message : m_sub->messages(topic))
        payloads << QString::fromUtf8(
            QJsonDocument::fromJson(message.payload).toJson(QJsonDocument::Compact));
    return topic + " carried: " + (payloads.isEmpty() ? QString("nothing") : payloads.join(" | "));
}

QString tst_KestrelSim::simLog()
{
    if (m_sim)
        m_simLog += m_sim->readAllStandardError();
    return QString::fromUtf8(m_simLog);
}

void tst_KestrelSim::publish(const QString& topic, const QByteArray& payload)
{
    QVERIFY(m_broker.publish(topic, payload));
}

QString tst_KestrelSim::writeFile(const QString& name, const QByteArray& text)
{
    QFile file(m_files.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        qWarning("cannot write %s", qPrintable(file.fileName()));
    return file.fileName();
}

QList<qint64> tst_KestrelSim::arrivals(const QList<Expected>& events, const QElapsedTimer& clock,
                                       int timeoutMillis)
{
    QList<qint64> stamps; // when each message was first seen
    QList<qint64> found;
    int next = 0;
    QDeadlineTimer deadline(timeoutMillis);
    while (found.size() < events.size() && !deadline.hasExpired()) {
        const QList<BrokerSubscriber::Message> all = m_sub->messages();
        while (stamps.size() < all.size())
            stamps << clock.elapsed();
        for (; next < all.size() && found.size() < events.size(); ++next) {
            const Expected& event = events.at(found.size());
            if (all.at(next).topic == event.topic &&
                (event.value.isUndefined() || valueAt(all.at(next).payload, event.path) == event.value))
                found << stamps.at(next);
        }
        if (found.size() < events.size())
            QTest::qWait(2);
    }
    return found;
}

void tst_KestrelSim::initialStates_data()
{
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QJsonValue>("value"); // undefined: any value of that type

    const QJsonValue any(QJsonValue::Undefined);
    const auto row = [](const QString& topic, const QString& path, const QString& type,
                        const QJsonValue& value) {
        QTest::addRow("%s %s", qPrintable(topic), qPrintable(path)) << topic << path << type << value;
    };

    // Validator: online, every flag up, card reader idle until the user interface enables it.
    const QString zuv = "tessel/zuv";
    row(zuv + "/status", "service", "bool", true);
    row(zuv + "/status", "state/init", "bool", false);
    for (const char* flag : {"hasRfid", "hasNtp", "hasRoute", "hasQr", "hasObu"})
        row(zuv + "/status", QString("state/") + flag, "bool", true);
    row(zuv + "/status", "route/axisName", "string", any);
    row(zuv + "/status", "obu/vehicleUuid", "string", any);
    row(zuv + "/status", "device/rfid/state", "number", 1);
    row(zuv + "/status", "device/rfid/active", "bool", true);
    row(zuv + "/status", "device/rfid/slots/0", "bool", true);
    row(zuv + "/status", "device/rfid/sams/1/slot", "number", 1);
    row(zuv + "/status", "device/rfid/sams/0/unlocked", "bool", true);
    row(zuv + "/status", "device/rfid/sams/0/atr", "string", any);
    row(zuv + "/status", "device/barcode/enabled", "bool", true);
    row(zuv + "/status", "device/barcode/active", "bool", true);
    row(zuv + "/info", "service/version", "string", any);
    row(zuv + "/info", "device/rfid/firmware", "string", any);
    row(zuv + "/info", "device/rfid/uid", "string", any);
    row(zuv + "/info", "device/barcode/firmware", "string", any);
    row(zuv + "/config", "zuv/obu_host", "string", any);
    row(zuv + "/config", "zuv/obu_username", "string", any);
    row(zuv + "/config", "zuv/obu_port", "decimal", any);
    row(zuv + "/config", "validator/passbackTime", "decimal", any);
    row(zuv + "/config", "validator/qr_passback", "string", "true");
    row("tessel/barcode/status", "device/enabled", "bool", true);

    // Board: ignition on, healthy, all peripherals powered.
    const QString board = "tessel/board";
    row(board + "/info", "device/firmwareVersion", "string", any);
    row(board + "/info", "device/hardwareId", "string", any);
    row(board + "/info", "service/version", "string", any);
    row(board + "/status", "service", "bool", true);
    row(board + "/status", "device/active", "bool", true);
    row(board + "/status", "device/ignition", "bool", true);
    row(board + "/status", "device/poleId", "string", any);
    row(board + "/status", "device/temperature", "number", any);
    row(board + "/status", "device/voltage", "number", any);
    row(board + "/status", "device/uptime", "number", any);
    row(board + "/status", "device/hardwareStatus/rtcFailed", "bool", false);
    row(board + "/config", "device/delayShutdownFor", "number", any);
    // Both shown with "%" on the technician's pages.
    row(board + "/display", "brightness", "percent", any);
    row(board + "/display", "sensor", "percent", any);
    row(board + "/display", "mode", "string", "auto");
    for (const char* id :
         {"display", "ftdi", "mPCIe1", "mPCIe2", "qrReader", "rfidReader", "touch", "usbHost1", "usbHub"})
        row(board + "/power", id, "bool", true);
    row(board + "/audio", "mute", "bool", false);

    row("tessel/inspector/info", "service/version", "string", any);
    row("tessel/inspector/status", "service", "bool", true);
    row("tessel/inspector/audio", "internal/volume", "number", any);

    // Network: connected over eth0.
    const QString network = "tessel/network";
    row(network + "/info", "service/version", "string", any);
    // The network manager's own words: the screens colour them and the diagnostics compare them.
    row(network + "/status", "stateStr", "string", "Connected");
    row(network + "/status", "connectivityStr", "string", "Full");
    row(network + "/status", "hostname", "string", any);
    row(network + "/status", "primaryConnection/interface", "string", "eth0");
    row(network + "/status", "primaryConnection/stateStr", "string", "Connected");
    row(network + "/status", "primaryConnection/typeStr", "string", any);
    row(network + "/status", "primaryConnection/ipv4/address", "string", any);
    row(network + "/ethernet/state", "interface", "string", "eth0");
    row(network + "/ethernet/state", "stateStr", "string", "Connected");
    row(network + "/ethernet/state", "mac", "string", any);
    row(network + "/ethernet/state", "ipv4/netmask", "string", any);
    row(network + "/ethernet/config", "interface", "string", "eth0");
    row(network + "/ethernet/config", "method", "string", "auto");

    row("tessel/device/status", "update/software/current", "string", any);
    row("tessel/device/status", "update/software/pending", "string", any);
    row("tessel/device/clock/ntp/status", "enabled", "bool", true);
    row("tessel/device/clock/ntp/status", "synced", "bool", true);
    row("tessel/device/clock/ntp/config", "server", "string", any);
}

void tst_KestrelSim::initialStates()
{
    QFETCH(QString, topic);
    QFETCH(QString, path);
    QFETCH(QString, type);
    QFETCH(QJsonValue, value);

    QVERIFY2(m_initial.contains(topic), qPrintable("nothing published on " + topic));
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(m_initial.value(topic), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QVERIFY(doc.isObject());
    const QJsonValue actual = valueAt(m_initial.value(topic), path);
    if (type == "decimal") {
        // The validator's configuration carries numbers as decimal text.
        QCOMPARE(typeName(actual), QString("string"));
        bool ok = false;
        QVERIFY2(actual.toString().toInt(&ok) > 0 && ok, qPrintable(actual.toString()));
    } else if (type == "percent") {
        QCOMPARE(typeName(actual), QString("number"));
        QVERIFY2(actual.toDouble() >= 0 && actual.toDouble() <= 100, qPrintable(text(actual)));
    } else {
        QCOMPARE(typeName(actual), type);
    }
    if (!value.isUndefined())
        QCOMPARE(text(actual), text(value));
}

void tst_KestrelSim::getRequests_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QByteArray>("payload");

    // Exactly as the user interface's proxies ask: "{}", "{ }" or nothing.
    for (const char* topic :
         {"tessel/board/status", "tessel/board/display", "tessel/board/power", "tessel/board/audio",
          "tessel/inspector/audio", "tessel/inspector/stats/memory", "tessel/inspector/stats/disk",
          "tessel/inspector/stats/cpu", "tessel/network/ethernet/state", "tessel/network/ethernet/config"})
        QTest::newRow(topic) << QString(topic) << QByteArray("{}");
    for (const char* topic :
         {"tessel/device/status", "tessel/device/clock/ntp/status", "tessel/device/clock/ntp/config"})
        QTest::newRow(topic) << QString(topic) << QByteArray();
    QTest::newRow("tessel/zuv/config") << QString("tessel/zuv/config") << QByteArray("{ }");
}

void tst_KestrelSim::getRequests()
{
    QFETCH(QString, request);
    QFETCH(QByteArray, payload);

    QVERIFY(startSim({"-i", "0"}));
    publish(request + "/get", payload);
    QVERIFY2(m_sub->waitForTopic(request), qPrintable("no answer on " + request));
    const QJsonDocument answer = QJsonDocument::fromJson(m_sub->messages(request).first().payload);
    QVERIFY(answer.isObject());
    QVERIFY(!answer.object().isEmpty());
}

void tst_KestrelSim::setRequests_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonValue>("value");

    const QByteArray validatorConfig =
        R"({"zuv": {"obu_username": "driver", "obu_password": "pw", "obu_host": "10.0.0.5", "obu_port": 8883},
            "validator": {"passbackTime": 120, "qr_passback": false}})";
    const QByteArray noPort = R"({"zuv": {"obu_host": "10.0.0.5", "obu_port": -1}})";
    const QByteArray manual = R"({"interface": "eth0", "method": "manual", "address": "10.1.1.20",
            "netmask": "255.255.0.0", "gateway": "10.1.0.1", "dns0": "10.1.0.1", "dns1": ""})";
    const QByteArray badAddress = R"({"interface": "eth0", "method": "manual", "address": "10.1.1.300",
            "netmask": "255.255.0.0", "gateway": "10.1.0.1", "dns0": "", "dns1": ""})";

    QTest::newRow("board brightness")
        << "tessel/board/display/set" << QByteArray(R"({"brightness": 35})") << "tessel/board/display"
        << "brightness" << QJsonValue(35);
    QTest::newRow("board brightness mode")
        << "tessel/board/display/set" << QByteArray(R"({"mode": "manual"})") << "tessel/board/display"
        << "mode" << QJsonValue("manual");
    QTest::newRow("board mute") << "tessel/board/audio/set" << QByteArray(R"({"mute": true})")
                                << "tessel/board/audio"
                                << "mute" << QJsonValue(true);
    QTest::newRow("board peripheral off")
        << "tessel/board/power/set" << QByteArray(R"({"usbHub": false})") << "tessel/board/power"
        << "usbHub" << QJsonValue(false);
    QTest::newRow("board shutdown delay")
        << "tessel/board/config/set" << QByteArray(R"({"device": {"delayShutdownFor": 420}})")
        << "tessel/board/config"
        << "device/delayShutdownFor" << QJsonValue(420);
    QTest::newRow("inspector volume")
        << "tessel/inspector/audio/set" << QByteArray(R"({"internal": {"volume": 55}})")
        << "tessel/inspector/audio"
        << "internal/volume" << QJsonValue(55);
    // The user interface sends numbers and a boolean; the service reports text, which is what
    // the user interface parses.
    QTest::newRow("validator port as text")
        << "tessel/zuv/config/set" << validatorConfig << "tessel/zuv/config"
        << "zuv/obu_port" << QJsonValue("8883");
    QTest::newRow("validator passback as text")
        << "tessel/zuv/config/set" << validatorConfig << "tessel/zuv/config"
        << "validator/passbackTime" << QJsonValue("120");
    QTest::newRow("validator qr passback as text")
        << "tessel/zuv/config/set" << validatorConfig << "tessel/zuv/config"
        << "validator/qr_passback" << QJsonValue("false");
    QTest::newRow("validator host") << "tessel/zuv/config/set" << validatorConfig << "tessel/zuv/config"
                                    << "zuv/obu_host" << QJsonValue("10.0.0.5");
    QTest::newRow("validator without port") << "tessel/zuv/config/set" << noPort << "tessel/zuv/config"
                                            << "zuv/obu_port" << QJsonValue("");
    QTest::newRow("ethernet manual config")
        << "tessel/network/ethernet/config/set" << manual << "tessel/network/ethernet/config"
        << "method" << QJsonValue("manual");
    QTest::newRow("ethernet manual address in use")
        << "tessel/network/ethernet/config/set" << manual << "tessel/network/ethernet/state"
        << "ipv4/address" << QJsonValue("10.1.1.20");
    QTest::newRow("ethernet manual primary connection")
        << "tessel/network/ethernet/config/set" << manual << "tessel/network/status"
        << "primaryConnection/ipv4/netmask" << QJsonValue("255.255.0.0");
    QTest::newRow("ethernet bad address keeps config")
        << "tessel/network/ethernet/config/set" << badAddress << "tessel/network/ethernet/config"
        << "method" << QJsonValue("auto");
    QTest::newRow("ntp server") << "tessel/device/clock/ntp/config/set"
                                << QByteArray(R"({"enabled": true, "server": "ntp.example.org"})")
                                << "tessel/device/clock/ntp/config"
                                << "server" << QJsonValue("ntp.example.org");
    QTest::newRow("ntp resynchronised")
        << "tessel/device/clock/ntp/sync" << QByteArray() << "tessel/device/clock/ntp/status"
        << "synced" << QJsonValue(true);
    // Reader requests show in the validator's next status.
    QTest::newRow("card reader enabled")
        << "tessel/rfid/enable" << QByteArray(R"({"autoread": true})") << "tessel/zuv/status"
        << "device/rfid/state" << QJsonValue(2);
    QTest::newRow("barcode reader disabled")
        << "tessel/barcode/disable" << QByteArray() << "tessel/zuv/status"
        << "device/barcode/enabled" << QJsonValue(false);
    QTest::newRow("barcode service disabled")
        << "tessel/barcode/disable" << QByteArray() << "tessel/barcode/status"
        << "device/enabled" << QJsonValue(false);
    // A user interface that comes up later gets what it never asks for.
    QTest::newRow("user interface came up")
        << "tessel/ui/info" << QByteArray(R"({"version": "1.0.21"})") << "tessel/zuv/info"
        << "service/version" << QJsonValue("3.4.1");
    // Cutting a reader's power takes it away from the validator.
    QTest::newRow("card reader powered off")
        << "tessel/board/power/set" << QByteArray(R"({"rfidReader": false})") << "tessel/zuv/status"
        << "state/hasRfid" << QJsonValue(false);
    QTest::newRow("barcode reader powered off")
        << "tessel/board/power/set" << QByteArray(R"({"qrReader": false})") << "tessel/zuv/status"
        << "state/hasQr" << QJsonValue(false);
}

void tst_KestrelSim::setRequests()
{
    QFETCH(QString, request);
    QFETCH(QByteArray, payload);
    QFETCH(QString, topic);
    QFETCH(QString, path);
    QFETCH(QJsonValue, value);

    QVERIFY(startSim({"-i", "0"}));
    publish(request, payload);
    QVERIFY2(waitForValue(topic, path, value), qPrintable(seen(topic)));
}

void tst_KestrelSim::resultsOnlyWhileReaderEnabled()
{
    QVERIFY(startSim({"-i", "0.1", "-s", "11"}));
    const QStringList resultTopics{"tessel/zuv/rfid/scanned", "tessel/zuv/barcode/scanned",
                                   "tessel/rfid/card/found"};

    // Both readers off: passengers come and go without a result.
    publish("tessel/barcode/disable", QByteArray());
    QVERIFY2(waitForValue("tessel/zuv/status", "device/barcode/enabled", false),
             qPrintable(seen("tessel/zuv/status")));
    QTest::qWait(800);
    for (const QString& topic : resultTopics)
        QVERIFY2(m_sub->messages(topic).isEmpty(), qPrintable(seen(topic)));

    publish("tessel/rfid/enable", R"({"autoread": true})");
    QVERIFY2(waitForValue("tessel/zuv/status", "device/rfid/state", 2),
             qPrintable(seen("tessel/zuv/status")));
    QVERIFY2(m_sub->waitForTopic("tessel/zuv/rfid/scanned", 10000), "no card result");

    const QByteArray payload = m_sub->messages("tessel/zuv/rfid/scanned").first().payload;
    QCOMPARE(typeName(valueAt(payload, "transaction")), QString("object"));
    QCOMPARE(typeName(valueAt(payload, "transaction/result")), QString("bool"));
    QCOMPARE(typeName(valueAt(payload, "transaction/type")), QString("number"));
    QCOMPARE(typeName(valueAt(payload, "transaction/fareProductName")), QString("string"));
    if (!valueAt(payload, "transaction/result").toBool())
        QVERIFY(valueAt(payload, "transaction/denyReason/id").toInt() > 0);
    // The reader saw the card first.
    QVERIFY(!m_sub->messages("tessel/rfid/card/found").isEmpty());
    const QByteArray found = m_sub->messages("tessel/rfid/card/found").first().payload;
    QCOMPARE(typeName(valueAt(found, "uid")), QString("string"));
    QCOMPARE(typeName(valueAt(found, "type")), QString("number"));
    QVERIFY2(m_sub->messages("tessel/zuv/barcode/scanned").isEmpty(),
             "a result from the disabled barcode reader");
}

void tst_KestrelSim::consoleCommands_data()
{
    QTest::addColumn<QString>("commands");
    QTest::addColumn<bool>("enableReader");
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonValue>("value");

    const QString status = "tessel/zuv/status";
    QTest::newRow("out of service: no route")
        << "status out-of-service" << false << status << "state/hasRoute" << QJsonValue(false);
    QTest::newRow("out of service: route name")
        << "status out-of-service" << false << status << "route/axisName" << QJsonValue("");
    QTest::newRow("degraded: on-board unit lost")
        << "status degraded" << false << status << "state/hasObu" << QJsonValue(false);
    QTest::newRow("init") << "status init" << false << status << "state/init" << QJsonValue(true);
    QTest::newRow("offline: service down")
        << "status offline" << false << status << "service" << QJsonValue(false);
    QTest::newRow("back online") << "status init\nstatus online" << false << status << "state/init"
                                 << QJsonValue(false);
    QTest::newRow("ignition off event") << "ignition off" << false << "tessel/board/event"
                                        << "data" << QJsonValue(0);
    QTest::newRow("ignition off status") << "ignition off" << false << "tessel/board/status"
                                         << "device/ignition" << QJsonValue(false);
    QTest::newRow("ignition on again") << "ignition off\nignition on" << false << "tessel/board/event"
                                       << "data" << QJsonValue(1);
    QTest::newRow("invalid card") << "invalid 207" << true << "tessel/zuv/rfid/scanned"
                                  << "transaction/denyReason/id" << QJsonValue(207);
    QTest::newRow("invalid card result") << "invalid 200" << true << "tessel/zuv/rfid/scanned"
                                         << "transaction/result" << QJsonValue(false);
    QTest::newRow("invalid ticket") << "invalid 103" << true << "tessel/zuv/barcode/scanned"
                                    << "transaction/denyReason/id" << QJsonValue(103);
    QTest::newRow("valid e-purse") << "valid purse" << true << "tessel/zuv/rfid/scanned"
                                   << "transaction/type" << QJsonValue(2);
    QTest::newRow("valid barcode") << "valid barcode" << false << "tessel/zuv/barcode/scanned"
                                   << "transaction/type" << QJsonValue(0);
    QTest::newRow("raw barcode text") << "valid barcode" << false << "tessel/barcode/barcode"
                                      << "data" << QJsonValue(QJsonValue::Undefined);
    QTest::newRow("passengers queue up") << "valid purse\nvalid journeys" << true << "tessel/zuv/rfid/scanned"
                                         << "transaction/type" << QJsonValue(5);
    QTest::newRow("retry") << "retry" << true << "tessel/zuv/rfid/retry"
                           << "" << QJsonValue(QJsonObject());
    QTest::newRow("card reader updating")
        << "status updating" << false << status << "device/rfid/state" << QJsonValue(4);
    QTest::newRow("clock not synchronised")
        << "status no-ntp" << false << status << "state/hasNtp" << QJsonValue(false);
    const QString maintenance = "tessel/zuv/barcode/maintenance/scanned";
    QTest::newRow("sample configuration barcode")
        << "maintenance" << false << maintenance << "network/eth0/method" << QJsonValue("auto");
    QTest::newRow("configuration barcode as typed")
        << R"(maintenance {"validator": {"obc": "mqtt://10.0.0.5:1884"}})" << false << maintenance
        << "validator/obc" << QJsonValue("mqtt://10.0.0.5:1884");
    QTest::newRow("card removed: validator") << "removed" << false << "tessel/zuv/rfid/removed"
                                             << "" << QJsonValue(QJsonObject());
    QTest::newRow("card removed: reader") << "removed" << false << "tessel/rfid/card/removed"
                                          << "" << QJsonValue(QJsonObject());
    QTest::newRow("quit: service down") << "quit" << false << status << "service" << QJsonValue(false);
}

void tst_KestrelSim::consoleCommands()
{
    QFETCH(QString, commands);
    QFETCH(bool, enableReader);
    QFETCH(QString, topic);
    QFETCH(QString, path);
    QFETCH(QJsonValue, value);

    QVERIFY(startSim({"-i", "0"}));
    if (enableReader) {
        publish("tessel/rfid/enable", R"({"autoread": true})");
        QVERIFY(waitForValue("tessel/zuv/status", "device/rfid/state", 2));
    }
    m_sim->write((commands + "\n").toUtf8());
    if (value.isUndefined()) {
        // Any text will do.
        QVERIFY2(m_sub->waitForTopic(topic), qPrintable(seen(topic)));
        QCOMPARE(typeName(valueAt(m_sub->messages(topic).first().payload, path)), QString("string"));
    } else {
        QVERIFY2(waitForValue(topic, path, value), qPrintable(seen(topic)));
    }
}

void tst_KestrelSim::badCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("port zero") << QStringList{"-P", "0"};
    QTest::newRow("port too big") << QStringList{"-P", "70000"};
    QTest::newRow("port not a number") << QStringList{"-P", "mqtt"};
    QTest::newRow("negative interval") << QStringList{"-i", "-1"};
    QTest::newRow("interval not a number") << QStringList{"-i", "often"};
    QTest::newRow("interval too short") << QStringList{"-i", "0.001"};
    QTest::newRow("seed not a number") << QStringList{"--seed", "x"};

    const QString good = writeFile("good.txt", "+1 valid\n");
    const QString timeless = writeFile("timeless.txt", "+0 ignition off\n+0 ignition on\n");
    QTest::newRow("loop without a scenario") << QStringList{"--loop"};
    QTest::newRow("demo and a scenario") << QStringList{"--demo", "--scenario", good};
    QTest::newRow("once and a scenario") << QStringList{"--once", "--scenario", good};
    QTest::newRow("scenario file missing") << QStringList{"--scenario", m_files.filePath("none.txt")};
    QTest::newRow("looping without time") << QStringList{"--loop", "--scenario", timeless};
    QTest::newRow("credentials file missing") << QStringList{"-C", m_files.filePath("none.txt")};
    QTest::newRow("credentials without a colon")
        << QStringList{"-C", writeFile("no-colon.txt", "zuv 0123456789abcdef\n")};
    QTest::newRow("credentials for one service") << QStringList{
        "-C", writeFile("validator-only.txt", "# the others are missing\nzuv:0123456789abcdef\n")};
}

void tst_KestrelSim::badCommandLine()
{
    QFETCH(QStringList, arguments);

    QProcess sim;
    sim.start(KESTREL_SIM, arguments);
    QVERIFY(sim.waitForFinished(5000));
    QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.exitCode(), 1);
    QVERIFY(sim.readAllStandardError().startsWith("kestrel-sim: "));
}

void tst_KestrelSim::scenarioLines_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("steps");  // "line@msec:command"
    QTest::addColumn<QStringList>("errors"); // each names its line; none when the text is good

    const auto good = [](const char* name, const QByteArray& text, const QStringList& steps) {
        QTest::newRow(name) << text << steps << QStringList();
    };
    const auto bad = [](const char* name, const QByteArray& text, const QStringList& errors) {
        QTest::newRow(name) << text << QStringList() << errors;
    };

    good("whole seconds", "+0 valid\n+2 ignition off\n", {"1@0:valid", "2@2000:ignition off"});
    good("decimals", "+1.5 retry\n+.25 card\n+3. removed\n+0.001 help\n",
         {"1@1500:retry", "2@250:card", "3@3000:removed", "4@1:help"});
    good("comments, blanks, indents and CRLF", "# start\r\n\r\n   +1   valid   purse\r\n\t# end\r\n",
         {"3@1000:valid   purse"});
    good("arguments of every command",
         "+1 valid capping-journeys\n+1 invalid 207\n+1 status out-of-service\n+1 STATUS No-Ntp\n"
         "+1 ignition on\n+1 invalid\n+1 quit\n",
         {"1@1000:valid capping-journeys", "2@1000:invalid 207", "3@1000:status out-of-service",
          "4@1000:STATUS No-Ntp", "5@1000:ignition on", "6@1000:invalid", "7@1000:quit"});
    good("configuration barcode kept whole", R"(+1 maintenance {"validator": {"obc": "mqtt://a#b:1884"}})",
         {R"(1@1000:maintenance {"validator": {"obc": "mqtt://a#b:1884"}})"});
    good("a day at most", "+86400 valid\n", {"1@86400000:valid"});

    bad("no time", "valid\n", {"line 1: \"valid\" is not a time"});
    bad("time without plus", "# absolute?\n2.0 ignition off\n", {"line 2: \"2.0\" is not a time"});
    bad("comma decimal", "+1,5 valid\n", {"line 1: \"+1,5\" is not a time"});
    bad("negative time", "+-1 valid\n", {"line 1: \"+-1\" is not a time"});
    bad("exponent", "+1e3 valid\n", {"line 1: \"+1e3\" is not a time"});
    bad("unit", "+5s valid\n", {"line 1: \"+5s\" is not a time"});
    bad("more than a day", "+86401 valid\n", {"line 1: 86401 s is more than a day"});
    bad("time alone", "+1\n", {"line 1: no command after +1"});
    bad("unknown command", "+1 vaild\n", {"line 1: unknown command \"vaild\""});
    bad("unknown kind", "+1 valid unicorn\n", {"line 1: unknown kind \"unicorn\""});
    bad("deny reason not a number", "+1 invalid soon\n", {"line 1: deny reason must be a positive number"});
    bad("deny reason zero", "+1 invalid 0\n", {"line 1: deny reason must be a positive number"});
    bad("unknown status", "+1 status sleepy\n", {"line 1: status must be one of"});
    bad("status missing", "+1 status\n", {"line 1: status must be one of"});
    bad("ignition neither on nor off", "+1 ignition maybe\n", {"line 1: ignition must be"});
    bad("stray word", "+1 ignition off now\n", {"line 1: \"ignition\" takes one argument"});
    bad("argument to a bare command", "+1 retry twice\n", {"line 1: \"retry\" takes no argument"});
    bad("configuration barcode not JSON", "+1 maintenance {oops\n", {"line 1: a configuration barcode"});
    bad("after quit", "+1 quit\n\n+1 valid\n", {"line 3: never runs: the simulator quits on line 1"});
    bad("every bad line named", "+1 valid\nbad\n+1 valid\n+1 status x\n",
        {"line 2: \"bad\" is not a time", "line 4: status must be one of"});
    bad("nothing to do", "# only a comment\n\n", {"no command"});
    bad("empty", "", {"no command"});
}

void tst_KestrelSim::scenarioLines()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, errors);

    sim::Scenario scenario;
    // A bad text leaves nothing of the one before.
    QVERIFY(scenario.parse("+1 valid\n"));
    const bool ok = scenario.parse(QString::fromUtf8(text));
    QStringList actual;
    for (const sim::Scenario::Step& step : scenario.steps())
        actual << QString("%1@%2:%3").arg(step.line).arg(step.delayMsec).arg(step.command);
    QCOMPARE(actual, steps);
    QCOMPARE(ok, errors.isEmpty());
    const QStringList lines = scenario.errorString().split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), errors.size());
    for (int i = 0; i < errors.size(); ++i)
        QVERIFY2(lines.at(i).startsWith(errors.at(i)), qPrintable(lines.at(i)));
}

void tst_KestrelSim::scenarioStopsBeforeRunning()
{
    const QString file = writeFile("typo.txt", "+0 ignition off\n+1 ignition of\n# fine\n+1 valid unicorn\n");
    sync();
    QProcess sim;
    sim.start(KESTREL_SIM,
              {"-H", m_broker.host(), "-P", QString::number(m_broker.port()), "--scenario", file});
    QVERIFY(sim.waitForFinished(5000));
    QCOMPARE(sim.exitCode(), 1);
    const QString error = QString::fromUtf8(sim.readAllStandardError());
    QVERIFY2(error.contains("kestrel-sim: typo.txt:2: ignition must be"), qPrintable(error));
    QVERIFY2(error.contains("kestrel-sim: typo.txt:4: unknown kind"), qPrintable(error));
    // Not even the good first line ran.
    const QList<BrokerSubscriber::Message> published = sync();
    QVERIFY2(published.isEmpty(), qPrintable(published.value(0).topic));
}

void tst_KestrelSim::scenarioTimeline()
{
    const QString file =
        writeFile("timeline.txt", "# the vehicle parked for half a second, then the validator down and up\n"
                                  "+0.3 ignition off\n"
                                  "\n"
                                  "+0.5   ignition on\n"
                                  "+0.4 status offline\n"
                                  "+0   status online\n"
                                  "+0.3 quit\n");
    stopSim();
    sync();
    m_sim.reset(new QProcess);
    m_simLog.clear();
    QElapsedTimer clock;
    clock.start();
    m_sim->start(KESTREL_SIM,
                 {"-H", m_broker.host(), "-P", QString::number(m_broker.port()), "--scenario", file});
    // The timeline starts when the device's states are out.
    const QList<qint64> at = arrivals({{kLastInitialTopic, "", QJsonValue::Undefined},
                                       {"tessel/board/event", "data", 0},
                                       {"tessel/board/event", "data", 1},
                                       {"tessel/zuv/status", "service", false},
                                       {"tessel/zuv/status", "service", true},
                                       {"tessel/zuv/status", "service", false}},
                                      clock, 10000);
    QVERIFY2(at.size() == 6, qPrintable(QString("%1 of 6 events in order; ").arg(at.size()) + simLog()));
    const qint64 due[] = {300, 800, 1200, 1200, 1500};
    for (int i = 1; i < at.size(); ++i) {
        const qint64 late = at.at(i) - at.at(0) - due[i - 1];
        // The two clocks differ by the subscriber's delays; a step early or late by a whole
        // delay is a fault, tens of milliseconds are a busy machine.
        QVERIFY2(
            late > -100 && late < 400,
            qPrintable(
                QString("event %1 at %2 ms, due at %3 ms").arg(i).arg(at.at(i) - at.at(0)).arg(due[i - 1])));
    }
    // The last line was quit: the simulator leaves by itself.
    QTRY_COMPARE_WITH_TIMEOUT(m_sim->state(), QProcess::NotRunning, 5000);
    QCOMPARE(m_sim->exitCode(), 0);
}

void tst_KestrelSim::scenarioLoops()
{
    const QString file = writeFile("loop.txt", "+0.2 ignition off\n+0.2 ignition on\n");
    stopSim();
    sync();
    m_sim.reset(new QProcess);
    m_simLog.clear();
    QElapsedTimer clock;
    clock.start();
    m_sim->start(KESTREL_SIM, {"-H", m_broker.host(), "-P", QString::number(m_broker.port()), "--scenario",
                               file, "--loop"});
    QList<Expected> events{{kLastInitialTopic, "", QJsonValue::Undefined}};
    for (int round = 0; round < 3; ++round)
        events << Expected{"tessel/board/event", "data", 0} << Expected{"tessel/board/event", "data", 1};
    const QList<qint64> at = arrivals(events, clock, 10000);
    QVERIFY2(at.size() == events.size(), qPrintable(simLog()));
    const qint64 late = at.last() - at.first() - 1200;
    QVERIFY2(
        late > -100 && late < 400,
        qPrintable(QString("third round over after %1 ms, due after 1200 ms").arg(at.last() - at.first())));
}

void tst_KestrelSim::demoScenario()
{
    // The built-in demo is the committed file; it shows every passenger screen.
    sim::Scenario demo;
    QVERIFY2(demo.load(KESTREL_SOURCE_DIR "/tools/scenarios/demo.txt"), qPrintable(demo.errorString()));
    QStringList commands;
    for (const sim::Scenario::Step& step : demo.steps())
        commands << step.command.simplified().toLower();
    QVERIFY(commands.filter(QRegularExpression("^valid \\S+$")).size() >= 3);
    QVERIFY(commands.contains("invalid 207") || commands.contains("invalid 103")); // already validated
    QVERIFY(!commands.filter(QRegularExpression("^invalid (?!207|103)\\d+$")).isEmpty());
    for (const char* needed :
         {"retry", "status out-of-service", "status offline", "status init", "ignition off", "ignition on"})
        QVERIFY2(commands.contains(needed), needed);
    // Each round ends where the next begins: validator online, ignition on.
    QCOMPARE(commands.filter("status ").last(), QString("status online"));
    QCOMPARE(commands.filter("ignition ").last(), QString("ignition on"));

    // The program plays it from its own resources.
    QVERIFY(startSim({"--demo"}));
    publish("tessel/rfid/enable", R"({"autoread": true})");
    QVERIFY2(m_sub->waitForTopic("tessel/zuv/rfid/scanned", 8000), qPrintable(simLog()));
    const QString first = demo.steps().first().command;
    QVERIFY2(simLog().contains("[Sim] Command : " + first), qPrintable(simLog()));
}

void tst_KestrelSim::loggedRequests_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("logged");

    QTest::newRow("valid LEDs") << "tessel/board/led/play/request/1" << QByteArray(R"({"repeat": 3, "steps": [
                                       {"color": {"r": 0, "g": 255, "b": 0}, "duration": 100},
                                       {"color": {"r": 0, "g": 0, "b": 0}, "duration": 50}]})")
                                << "[Sim] LEDs play x3 : (0,255,0) 100 ms, (0,0,0) 50 ms";
    QTest::newRow("LEDs off") << "tessel/board/led/off/request/1" << QByteArray() << "[Sim] LEDs off";
    QTest::newRow("buzzer") << "tessel/board/buzzer/play/request/1"
                            << QByteArray(R"({"onMsec": 100, "offMsec": 200, "repeat": 3})")
                            << "[Sim] Buzzer : on=100 msec, off=200 msec, repeat=3";
    QTest::newRow("sound") << "tessel/inspector/audio/play"
                           << QByteArray(
                                  R"({"device": "internal", "filepath": "/opt/tessel/kestrel/Valid.wav"})")
                           << "[Sim] Playing sound (internal) : /opt/tessel/kestrel/Valid.wav";
    QTest::newRow("reboot") << "tessel/inspector/power/reboot/request/1" << QByteArray()
                            << "[Sim] Reboot requested";
    QTest::newRow("shutdown") << "tessel/inspector/power/shutdown/request/1" << QByteArray()
                              << "[Sim] Shutdown requested";
    QTest::newRow("unparsable request")
        << "tessel/board/audio/set" << QByteArray("{mute")
        << "[Sim] WARN: Ignoring unparsable request on tessel/board/audio/set";
}

void tst_KestrelSim::loggedRequests()
{
    QFETCH(QString, request);
    QFETCH(QByteArray, payload);
    QFETCH(QString, logged);

    QVERIFY(startSim({"-i", "0"}));
    publish(request, payload);
    QTRY_VERIFY2(simLog().contains(logged), qPrintable(simLog()));
}

void tst_KestrelSim::statesAgainAfterReconnection()
{
    QVERIFY(startSim({"-i", "0"}));
    m_broker.stop();
    QVERIFY2(m_broker.restart(), qPrintable(m_broker.errorString()));
    QVERIFY(m_sub->start());
    // The simulator retries every few seconds and then reports every state again.
    QVERIFY2(m_sub->waitForTopic(kLastInitialTopic, 10000), qPrintable(simLog()));
    QVERIFY(waitForValue("tessel/zuv/status", "service", true));
    QVERIFY(waitForValue("tessel/board/status", "device/ignition", true));
}

void tst_KestrelSim::statesAgainForLateUserInterface_data()
{
    QTest::addColumn<QString>("service"); // a topic prefix
    for (const char* prefix : {"tessel/zuv/", "tessel/barcode/", "tessel/board/", "tessel/inspector/",
                               "tessel/network/", "tessel/device/clock/", "tessel/device/status"})
        QTest::newRow(prefix) << QString(prefix);
}

void tst_KestrelSim::statesAgainForLateUserInterface()
{
    QFETCH(QString, service);
    QStringList expected;
    for (auto it = m_initial.cbegin(); it != m_initial.cend(); ++it)
        if (it.key().startsWith(service))
            expected << it.key();
    QVERIFY2(!expected.isEmpty(), qPrintable("no initial state under " + service));

    // A user interface started after the simulator announces itself; every service reports
    // everything again, not only what the user interface would ask for.
    QVERIFY(startSim({"-i", "0"}));
    publish("tessel/ui/info", R"({"version": "1.0.21"})");
    QStringList seen;
    QDeadlineTimer deadline(5000);
    do {
        for (const BrokerSubscriber::Message& message : m_sub->messages())
            if (message.topic.startsWith(service) && !seen.contains(message.topic))
                seen << message.topic;
        if (seen.size() >= expected.size())
            break;
        QTest::qWait(20);
    } while (!deadline.hasExpired());
    seen.sort();
    QCOMPARE(seen, expected);
}

void tst_KestrelSim::proxyStatus_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("powerOff"); // board peripheral switched off first, if any
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("reasonCode");

    QTest::newRow("started") << ""
                             << ""
                             << "online"
                             << ""
                             << "";
    QTest::newRow("degraded") << "status degraded"
                              << ""
                              << "degraded"
                              << "OBC lost"
                              << "#0005";
    QTest::newRow("out of service") << "status out-of-service"
                                    << ""
                                    << "out-of-service"
                                    << "No route"
                                    << "#0006";
    QTest::newRow("init") << "status init"
                          << ""
                          << "init"
                          << ""
                          << "";
    QTest::newRow("offline") << "status offline"
                             << ""
                             << "offline"
                             << "ZUV service down"
                             << "#0002";
    QTest::newRow("card reader powered off") << ""
                                             << "rfidReader"
                                             << "offline"
                                             << "RFID is not operational"
                                             << "#0004";
    QTest::newRow("barcode reader powered off") << ""
                                                << "qrReader"
                                                << "degraded"
                                                << "Barcode not operational"
                                                << "#0005";
    QTest::newRow("card reader updating") << "status updating"
                                          << ""
                                          << "offline"
                                          << "RFID firmware is updating"
                                          << "#0003";
    QTest::newRow("clock not synchronised") << "status no-ntp"
                                            << ""
                                            << "offline"
                                            << "NTP not synchronized"
                                            << "#0007";
}

void tst_KestrelSim::proxyStatus()
{
    QFETCH(QString, command);
    QFETCH(QString, powerOff);
    QFETCH(QString, status);
    QFETCH(QString, reason);
    QFETCH(QString, reasonCode);

    QVERIFY(startProxy());
    QVERIFY(startSim({"-i", "0"}));
    QTRY_COMPARE(m_validator->status(), QString("online"));
    if (!powerOff.isEmpty())
        publish("tessel/board/power/set", QString(R"({"%1": false})").arg(powerOff).toUtf8());
    if (!command.isEmpty())
        m_sim->write((command + "\n").toUtf8());
    QTRY_COMPARE(m_validator->status(), status);
    QCOMPARE(m_validator->reason(), reason);
    QCOMPARE(m_validator->reasonCode(), reasonCode);
}

void tst_KestrelSim::proxyTransactions_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("denyReasonId");
    QTest::addColumn<QString>("detail"); // a details key the result screen shows for this type
    QTest::addColumn<int>("detailType"); // and the value type it needs

    const int integer = QMetaType::Int;
    const int money = QMetaType::Double;
    const int time = QMetaType::QDateTime;
    const int text = QMetaType::QString;
    QTest::newRow("journeys") << "valid journeys" << true << 5 << 0 << "remaining" << integer;
    QTest::newRow("capping journeys")
        << "valid capping-journeys" << true << 16 << 0 << "remaining" << integer;
    QTest::newRow("transfer") << "valid transfer" << true << 12 << 0 << "transferRemainingMin" << integer;
    QTest::newRow("period pass") << "valid pass" << true << 8 << 0 << "expires" << time;
    QTest::newRow("e-purse") << "valid purse" << true << 2 << 0 << "remaining" << money;
    QTest::newRow("capping e-purse") << "valid capping-purse" << true << 15 << 0 << "remaining" << money;
    QTest::newRow("transfer e-purse") << "valid transfer-purse" << true << 14 << 0 << "remaining" << money;
    QTest::newRow("barcode") << "valid barcode" << true << 0 << 0 << "fromStopGroupName" << text;
    QTest::newRow("bank card") << "valid emv" << true << 10 << 0 << "" << 0;
    QTest::newRow("already validated card") << "invalid 207" << false << 5 << 207 << "remaining" << integer;
    QTest::newRow("insufficient balance") << "invalid 205" << false << 2 << 205 << "remaining" << money;
    QTest::newRow("expired ticket") << "invalid 101" << false << 0 << 101 << "toStopGroupName" << text;
    QTest::newRow("card blocked") << "invalid 250" << false << 5 << 250 << "" << 0;
}

void tst_KestrelSim::proxyTransactions()
{
    QFETCH(QString, command);
    QFETCH(bool, valid);
    QFETCH(int, type);
    QFETCH(int, denyReasonId);
    QFETCH(QString, detail);
    QFETCH(int, detailType);

    QVERIFY(startProxy());
    QVERIFY(startSim({"-i", "0"}));
    QTRY_VERIFY(m_validator->barcode()->enabled());
    m_validator->enableRfid();
    QTRY_VERIFY(m_validator->rfid()->enabled());

    // The transaction lives only for the emission: take what is needed there.
    QVariantMap result;
    QString denyReason;
    QObject receiver; // ends the connection with this test
    connect(m_validator.get(), &manager::Validator::ticketValidated, &receiver,
            [&](const Transaction& transaction) {
                result = transaction.toMap();
                denyReason = transaction.denyReason();
            });
    m_sim->write((command + "\n").toUtf8());
    QTRY_VERIFY(!result.isEmpty());

    QCOMPARE(result.value("valid").toBool(), valid);
    QCOMPARE(result.value("type").toInt(), type);
    QCOMPARE(result.value("denyReasonId").toInt(), denyReasonId);
    QVERIFY(!result.value("fareProduct").toString().isEmpty());
    if (!valid)
        QVERIFY2(denyReason != "Unknown Error", qPrintable(denyReason));
    if (!detail.isEmpty()) {
        const QVariant value = result.value("details").toMap().value(detail);
        QCOMPARE(value.userType(), detailType);
        if (detailType == QMetaType::QDateTime)
            QVERIFY(value.toDateTime().isValid());
        if (detailType == QMetaType::QString)
            QVERIFY(!value.toString().isEmpty());
    }
}

void tst_KestrelSim::proxyReadersAndConfig()
{
    QVERIFY(startProxy());
    QVERIFY(startSim({"-i", "0"}));
    QTRY_COMPARE(m_validator->status(), QString("online"));

    QVERIFY(!m_validator->version().isEmpty());
    QVERIFY(!m_validator->route().isEmpty());
    QVERIFY(!m_validator->vehicle().isEmpty());
    ValidatorRfid* rfid = m_validator->rfid();
    QVERIFY(rfid->active());
    QVERIFY(!rfid->enabled()); // until the user interface asks
    QVERIFY(!rfid->firmware().isEmpty());
    QCOMPARE(rfid->numberOfSlots(), 4);
    QCOMPARE(rfid->sams().size(), 2);
    QVERIFY(rfid->sam()->production().isValid());
    QVERIFY(!rfid->sam()->atr().isEmpty());
    QVERIFY(m_validator->barcode()->active());
    QVERIFY(!m_validator->barcode()->firmware().isEmpty());

    // The configuration travels as numbers and comes back as the service's text.
    ValidatorConfig* config = m_validator->config();
    QTRY_COMPARE(config->obuUrl().port(), 1883);
    QVERIFY(config->passbackSecs() > 0);
    QVERIFY(config->passbackQrEnabled());
    config->setObuUrl(QUrl("mqtt://driver:s3cret@10.0.0.5:8883"));
    config->setPassbackSecs(45);
    config->setPassbackQrEnabled(false);
    QSignalSpy changed(m_validator.get(), &manager::Validator::configChanged);
    m_validator->saveConfig();
    QVERIFY(changed.wait());
    // Whatever the simulator reported is now held: undo the local edits and ask again.
    config->setObuUrl(QUrl());
    config->setPassbackSecs(0);
    config->setPassbackQrEnabled(true);
    m_validator->refreshConfig();
    QVERIFY(changed.wait());
    QCOMPARE(config->obuUrl(), QUrl("mqtt://driver:s3cret@10.0.0.5:8883"));
    QCOMPARE(config->passbackSecs(), 45);
    QCOMPARE(config->passbackQrEnabled(), false);
    // The OBU password travels on the broker but never into the log.
    QVERIFY(simLog().contains("[Sim] Validator config : OBU driver@10.0.0.5:8883"));
    QVERIFY(!simLog().contains("s3cret"));

    // A configuration barcode and a card taken away reach the proxy's signals.
    QSignalSpy barcode(m_validator.get(), &manager::Validator::maintenanceBarcodeScanned);
    QSignalSpy removed(m_validator.get(), &manager::Validator::cardRemoved);
    m_sim->write("maintenance\nremoved\n");
    QTRY_COMPARE(barcode.count(), 1);
    QCOMPARE(barcode.at(0).at(0).toJsonObject()["validator"].toObject()["obc"].toString(),
             QString("mqtt://obu.local:1883"));
    QTRY_COMPARE(removed.count(), 1);
}

void tst_KestrelSim::deviceProxies()
{
    QVERIFY(startProxy());
    manager::Board board(*m_client, "tessel/board");
    manager::Inspector inspector(*m_client, "tessel/inspector");
    manager::Network network(*m_client, "tessel/network");
    manager::Clock clock(*m_client, "tessel/device", "true"); // no time zones needed here
    QVERIFY(startSim({"-i", "0"}));

    // As reported at start.
    QTRY_COMPARE(board.status(), QString("online"));
    QVERIFY(board.ignition());
    QVERIFY(!board.poleId().isEmpty());
    QVERIFY(board.temperature() > 0);
    QVERIFY(board.voltage() > 0);
    QVERIFY(!board.info().value("firmware").toString().isEmpty());
    QTRY_COMPARE(board.displayBrightnessMode(), QString("auto"));
    QTRY_VERIFY(board.peripheralPower("rfidReader"));
    QTRY_VERIFY(board.delayShutdownFor() > 0);
    QTRY_COMPARE(inspector.status(), QString("online"));
    QTRY_VERIFY(inspector.audioVolume() > 0);
    QTRY_COMPARE(network.primaryConnection()->interface(), QString("eth0"));
    QVERIFY(!network.connectionState().isEmpty());
    QVERIFY(!network.primaryConnection()->ipv4()->address().isEmpty());
    manager::Ethernet* ethernet = network.ethernet();
    QTRY_COMPARE(ethernet->interface(), QString("eth0"));
    QTRY_COMPARE(ethernet->method(), QString("auto"));
    QVERIFY(!ethernet->mac().isEmpty());
    QTRY_VERIFY(clock.ntpEnabled());
    QTRY_VERIFY(clock.ntpSynced());
    QTRY_VERIFY(!clock.ntpServer().isEmpty());

    // Changes come back as the proxies' own set requests take effect.
    board.setDisplayBrightnessMode("manual");
    QTRY_COMPARE(board.displayBrightnessMode(), QString("manual"));
    board.setDisplayBrightness(35);
    QTRY_COMPARE(board.displayBrightness(), 35);
    board.setAudioEnabled(false);
    QTRY_VERIFY(!board.audioEnabled());
    board.setPeripheralPower("usbHub", false);
    QTRY_VERIFY(!board.peripheralPower("usbHub"));
    board.setDelayShutdownFor(500);
    QTRY_COMPARE(board.delayShutdownFor(), 500);
    m_sim->write("ignition off\n");
    QTRY_VERIFY(!board.ignition());
    inspector.setAudioVolume(40);
    QTRY_COMPARE(inspector.audioVolume(), 40);
    clock.setNtpServer("ntp.example.org");
    QTRY_COMPARE(clock.ntpServer(), QString("ntp.example.org"));
    QTRY_VERIFY(clock.ntpSynced());

    // Spoken as the services do, the connection passes the diagnostics' check.
    QCOMPARE(network.connectionState(), QString("Connected"));
    QCOMPARE(network.connectivity(), QString("Full"));
    QCOMPARE(ethernet->state(), QString("Connected"));
    const QString deviceId = "KST-1";
    Diagnostics diagnostics(deviceId, board, network, *m_validator);
    QCOMPARE(diagnostics.ethernet(), QString("OK"));

    ethernet->setMethod("manual");
    ethernet->config()->setAddress("10.1.1.20");
    ethernet->config()->setMask("255.255.0.0");
    ethernet->config()->setGateway("10.1.0.1");
    ethernet->config()->setDns0("10.1.0.1");
    ethernet->save();
    QTRY_COMPARE(ethernet->ipv4()->address(), QString("10.1.1.20"));
    QCOMPARE(ethernet->method(), QString("manual"));
    QTRY_COMPARE(network.primaryConnection()->ipv4()->address(), QString("10.1.1.20"));
}

void tst_KestrelSim::updateWalkThrough()
{
    QVERIFY(startProxy());
    manager::Update update(*m_client, "tessel/device");
    QVERIFY(startSim({"-i", "0"}));
    QTRY_COMPARE(update.status(), QString("No pending updates"));
    const QString installed = update.current();
    QVERIFY(!installed.isEmpty());

    // The check finds the next release; the proxy settles after its own wait.
    update.check();
    QTRY_COMPARE_WITH_TIMEOUT(update.status(), QString("Ready to install"), 10000);
    const QString release = update.pending();
    QVERIFY(!release.isEmpty() && release != installed);

    QStringList statuses;
    connect(&update, &manager::Update::statusChanged, this, [&] { statuses << update.status(); });
    update.install();
    QTRY_COMPARE_WITH_TIMEOUT(update.current(), release, 10000);
    QTRY_COMPARE(update.status(), QString("No pending updates"));
    QVERIFY(update.pending().isEmpty());
    QCOMPARE(statuses, QStringList({"Downloading", "Installing", "No pending updates"}));
}

QTEST_GUILESS_MAIN(tst_KestrelSim)
#include "tst_kestrelsim.moc"
