/*
 * Tests ServiceProxy, which routes MQTT messages on a base topic plus a sub-topic to registered
 * handlers, parses their JSON payloads under a set of options, publishes get and set requests, and
 * runs a refresh monitor on a timer. RecordingProxy subclasses it: each handler appends a Call,
 * refreshNow only counts, and the protected members are made public. The routing, parsing and
 * monitor tests never connect the MqttClient and hand payloads straight to onMqttReceived. The
 * other tests run a BrokerFixture so real subscriptions and publications pass through a broker,
 * with LogCapture checking the tagged log lines.
 */
#include "Common/MqttClient.h"
#include "Peripheral/ServiceProxy.h"
#include "support/BrokerFixture.h"
#include "support/LogCapture.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

using manager::MqttClient;
using manager::ServiceProxy;

namespace {

// A proxy with two state topics whose handlers only record what reached them.
class RecordingProxy : public ServiceProxy
{
public:
    using Options = ServiceProxy::Options;

    // One handler invocation: the sub-topic the route was registered with, the parsed payload and
    // the full topic it arrived on.
    struct Call
    {
        QString route;
        QJsonObject object;
        QString topic;
    };

    // Sub-topics in eventSubTopics tell of a moment, the others of a state.
    RecordingProxy(MqttClient& mqtt, const QString& base, const Options& options,
                   const QStringList& subTopics = {"/status", "/info"},
                   const QStringList& eventSubTopics = {})
        : ServiceProxy(mqtt, base)
    {
        // Options are set here only, before any route exists or any message can reach the proxy.
        setOptions(options);
        for (const QString& subTopic : subTopics)
            addRoute(subTopic, [this, subTopic](const QJsonObject& object, const QString& topic) {
                calls.append({subTopic, object, topic});
            });
        for (const QString& subTopic : eventSubTopics)
            addEventRoute(subTopic, [this, subTopic](const QJsonObject& object, const QString& topic) {
                calls.append({subTopic, object, topic});
            });
    }

    using ServiceProxy::publishJson;
    using ServiceProxy::publishJsonTo;
    using ServiceProxy::requestGet;
    using ServiceProxy::startMonitor;
    using ServiceProxy::subscribeRoutes;

    // Counts calls instead of asking a service, so monitor() can measure the timer's ticks.
    void refreshNow() override { ++refreshes; }
    // Reads the base class's monitor timer directly, so startMonitor(0) can be seen to stop it.
    bool monitorActive() const { return m_timer.isActive(); }

    QList<Call> calls;
    int refreshes = 0;
};

// Options with only logTag set and every other field left at its default; the tag prefixes the
// proxy's log lines, e.g. "[Board] Monitor started".
RecordingProxy::Options tagged(const QString& tag)
{
    RecordingProxy::Options options;
    options.logTag = tag;
    return options;
}

} // namespace

class TestServiceProxy : public QObject
{
    Q_OBJECT
private slots:
    void routing_data();
    void routing();
    void parsing_data();
    void parsing();
    void everyProxySeesEveryMessage();
    void retainedEventsAreStale();
    void subscribesEachRouteOnce();
    void outgoingMessages();
    void nothingSentWhileDisconnected();
    void monitor();

private:
    // The fixed client id "kestrel" is the one subscribesEachRouteOnce looks for in the broker's
    // log.
    void connectClient(MqttClient& client, const BrokerFixture& broker);
};

void TestServiceProxy::connectClient(MqttClient& client, const BrokerFixture& broker)
{
    client.setPort(broker.port());
    client.setClientId("kestrel");
    client.connect();
    QTRY_VERIFY(client.isConnected());
}

// With exact matching, the topic must be base plus sub-topic exactly, so a trailing "/get", a
// prefix before the base, "boards" for "board" and a case change are all refused. With substring
// matching, a topic is routed if it contains base plus sub-topic anywhere, e.g.
// "x/tessel/board/info/y" contains "tessel/board/info". An empty route means no handler may run.
void TestServiceProxy::routing_data()
{
    QTest::addColumn<bool>("bySubstring");
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QString>("route");

    QTest::newRow("status") << false << "tessel/board/status"
                            << "/status";
    QTest::newRow("info") << false << "tessel/board/info"
                          << "/info";
    QTest::newRow("request of the same topic") << false << "tessel/board/status/get" << QString();
    QTest::newRow("base inside a longer topic") << false << "x/tessel/board/status" << QString();
    QTest::newRow("other base with the same start") << false << "tessel/boards/status" << QString();
    QTest::newRow("case differs") << false << "tessel/Board/status" << QString();
    QTest::newRow("unknown sub-topic") << false << "tessel/board/config" << QString();
    QTest::newRow("substring: exact") << true << "tessel/board/status"
                                      << "/status";
    QTest::newRow("substring: longer topic") << true << "tessel/board/status/ntp"
                                             << "/status";
    QTest::newRow("substring: base inside") << true << "x/tessel/board/info/y"
                                            << "/info";
    QTest::newRow("substring: unknown") << true << "tessel/board/config" << QString();
}

void TestServiceProxy::routing()
{
    QFETCH(bool, bySubstring);
    QFETCH(QString, topic);
    QFETCH(QString, route);

    // Never connected: routing depends only on the topic string given to onMqttReceived.
    MqttClient client;
    RecordingProxy::Options options = tagged("[Board] ");
    options.matchBySubstring = bySubstring;
    RecordingProxy proxy(client, "tessel/board", options);
    proxy.onMqttReceived(R"({"service": true})", topic);
    if (route.isEmpty()) {
        QVERIFY(proxy.calls.isEmpty());
        return;
    }
    // Exactly one call, so a topic matching one route is not also handed to the other.
    QCOMPARE(proxy.calls.size(), 1);
    QCOMPARE(proxy.calls.at(0).route, route);
    QCOMPARE(proxy.calls.at(0).topic, topic);
    QCOMPARE(proxy.calls.at(0).object, QJsonObject({{"service", true}}));
}

// Each row gives the options, the payload, whether the handler runs, and the critical log line
// expected. A JSON array still reaches the handler but as an empty object. An empty payload passes
// as {} only with emptyPayloadAsObject. With rawPayloadOnParseError and an empty tag, the line
// ends with the payload itself instead of the parser's text. A repeated member name is refused
// with its own message.
void TestServiceProxy::parsing_data()
{
    QTest::addColumn<bool>("emptyAsObject");
    QTest::addColumn<bool>("rawPayload");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("handled");
    // The whole critical line, or (ending in ": ") its start, followed by the parser's error text.
    QTest::addColumn<QString>("critical");

    const QString error = "Failed to parse JSON message: ";
    QTest::newRow("object") << false << false << "[Board] " << QByteArray(R"({"a": 1})") << true << QString();
    QTest::newRow("array reads as empty object")
        << false << false << "[Board] " << QByteArray("[1, 2]") << true << QString();
    QTest::newRow("empty as object") << true << false << "[Board] " << QByteArray() << true << QString();
    QTest::newRow("empty refused") << false << false << "[Update] " << QByteArray() << false
                                   << "[Update] " + error;
    QTest::newRow("malformed") << true << false << "[Board] " << QByteArray(R"({"a": )") << false
                               << "[Board] " + error;
    QTest::newRow("malformed, raw payload logged")
        << false << true << QString() << QByteArray("{oops") << false << error + "{oops";
    QTest::newRow("member name repeated")
        << false << false << "[Board] " << QByteArray(R"({"a": {"b": 1}, "a": 2})") << false
        << "[Board] " + error + "member name repeated in one object";
}

void TestServiceProxy::parsing()
{
    QFETCH(bool, emptyAsObject);
    QFETCH(bool, rawPayload);
    QFETCH(QString, tag);
    QFETCH(QByteArray, payload);
    QFETCH(bool, handled);
    QFETCH(QString, critical);

    MqttClient client;
    RecordingProxy::Options options = tagged(tag);
    options.emptyPayloadAsObject = emptyAsObject;
    options.rawPayloadOnParseError = rawPayload;
    RecordingProxy proxy(client, "tessel/board", options);
    LogCapture log;
    proxy.onMqttReceived(payload, "tessel/board/status");

    QCOMPARE(proxy.calls.size(), handled ? 1 : 0);
    // Only the object row carries content; the array and empty rows must arrive as an empty
    // object.
    if (handled && payload != R"({"a": 1})")
        QCOMPARE(proxy.calls.at(0).object, QJsonObject());
    const QStringList lines = log.texts(QtCriticalMsg);
    if (critical.isEmpty()) {
        QVERIFY(lines.isEmpty());
    } else {
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.at(0).startsWith(critical), qPrintable(lines.at(0)));
        // A critical value ending in ": " stands for the start of the line, so the parser's text
        // must follow it and make the line longer.
        if (critical.endsWith(": "))
            QVERIFY2(lines.at(0).size() > critical.size(), "the parser's error text is missing");
        else
            QCOMPARE(lines.at(0), critical);
    }

    // A topic no handler takes is not even parsed: nothing to report.
    log.clear();
    // The same payload, even a malformed one, logs nothing on an unrouted topic.
    proxy.onMqttReceived(payload, "tessel/board/unrouted");
    QVERIFY(log.texts(QtCriticalMsg).isEmpty());
}

// Three proxies on one client all receive every message on it. Exact matching keeps each one to
// its own topics, although "tessel/network" is a prefix of the ethernet proxy's base, and the
// board proxy gets nothing.
void TestServiceProxy::everyProxySeesEveryMessage()
{
    BrokerFixture broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    MqttClient client;
    RecordingProxy network(client, "tessel/network", tagged("[Network] "), {"/state"});
    RecordingProxy ethernet(client, "tessel/network/ethernet", tagged("[Network][Ethernet] "), {"/state"});
    RecordingProxy board(client, "tessel/board", tagged("[Board] "), {"/state"});
    // One wildcard subscription on the client itself, made before connecting, feeds all three
    // proxies.
    client.subscribe("tessel/#", 0);
    connectClient(client, broker);

    QVERIFY(broker.publish("tessel/network/ethernet/state", R"({"up": true})"));
    QVERIFY(broker.publish("tessel/network/state", R"({"online": true})"));
    QTRY_COMPARE(network.calls.size(), 1);
    QTRY_COMPARE(ethernet.calls.size(), 1);
    QCOMPARE(network.calls.at(0).object, QJsonObject({{"online", true}}));
    QCOMPARE(ethernet.calls.at(0).object, QJsonObject({{"up", true}}));
    QCOMPARE(ethernet.calls.at(0).topic, QString("tessel/network/ethernet/state"));
    QVERIFY(board.calls.isEmpty());
}

void TestServiceProxy::retainedEventsAreStale()
{
    // Kept by the broker, a state is news to a new connection; an event (a card scanned) would
    // happen again at every connection.
    BrokerFixture broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    // The third argument retains the message, so the broker delivers it to each new subscription.
    QVERIFY(broker.publish("tessel/board/status", R"({"service": true})", true));
    QVERIFY(broker.publish("tessel/board/event", R"({"name": "old"})", true));
    MqttClient client;
    // A short retry keeps the reconnection in the second pass quick.
    client.setRetryMillis(100);
    RecordingProxy board(client, "tessel/board", tagged("[Board] "), {"/status"}, {"/event"});
    // Subscribes both routes, the state and the event one, before any connection exists.
    board.subscribeRoutes();
    LogCapture log;
    // The log is never cleared in this loop, so the warning count grows with each connection: 1,
    // then 2. Each time the retained status is handled and the retained event is dropped.
    for (int connection = 1; connection <= 2; ++connection) {
        board.calls.clear();
        if (connection == 2)
            client.reconnect();
        else
            connectClient(client, broker);
        QTRY_COMPARE(log.texts(QtWarningMsg)
                         .filter("[Board] WARN: Ignoring a retained event on tessel/board/event")
                         .size(),
                     connection);
        QTRY_COMPARE(board.calls.size(), 1);
        QCOMPARE(board.calls.at(0).route, QString("/status"));
    }
    // Live, it is one, retained or not when published.
    for (bool retain : {false, true}) {
        board.calls.clear();
        QVERIFY(broker.publish("tessel/board/event", R"({"name": "now"})", retain));
        QTRY_COMPARE(board.calls.size(), 1);
        QCOMPARE(board.calls.at(0).route, QString("/event"));
    }
    // A retained message with an empty payload removes the broker's retained copy.
    QVERIFY(broker.publish("tessel/board/event", "", true));
    QVERIFY(broker.publish("tessel/board/status", "", true));
}

void TestServiceProxy::subscribesEachRouteOnce()
{
    BrokerFixture broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    MqttClient client;
    client.setRetryMillis(100);
    // Three routes must give exactly three subscriptions, one per route.
    RecordingProxy proxy(client, "tessel/board", tagged("[Board] "), {"/status", "/info", "/config"});
    proxy.subscribeRoutes();
    connectClient(client, broker);

    const auto subscriptions = [&] {
        QStringList result;
        // Each broker log line holding " kestrel <digit> <topic>" becomes "<topic> @<digit>", in
        // log order.
        auto it = QRegularExpression(" kestrel (\\d) (\\S+)").globalMatch(broker.log());
        while (it.hasNext()) {
            const auto match = it.next();
            result.append(match.captured(2) + " @" + match.captured(1));
        }
        return result;
    };
    const QStringList once{"tessel/board/status @0", "tessel/board/info @0", "tessel/board/config @0"};
    QTRY_COMPARE(subscriptions(), once);

    // The client renews them after a reconnection; the proxy adds none.
    client.disconnect();
    QTRY_VERIFY(!client.isConnected());
    QTRY_VERIFY(client.isConnected());
    QTRY_COMPARE(subscriptions(), once + once);
}

// requestGet sends base plus sub-topic plus "/get" with "{}", or with an empty payload when its
// second argument is true. publishJson appends the sub-topic to the base; publishJsonTo takes the
// full topic. Both send indented JSON, and nothing is retained.
void TestServiceProxy::outgoingMessages()
{
    BrokerFixture broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    // Started before the proxy publishes, so none of the four messages is missed.
    BrokerSubscriber sub(broker, QStringList{"tessel/board/#", "tessel/inspector/#"});
    QVERIFY(sub.start());
    MqttClient client;
    RecordingProxy proxy(client, "tessel/board", tagged("[Board] "));
    connectClient(client, broker);

    const QJsonObject change{{"display", QJsonObject{{"brightness", 80}, {"auto", false}}}};
    QVERIFY(proxy.requestGet("/status"));
    QVERIFY(proxy.requestGet("/info", true));
    QVERIFY(proxy.publishJson("/config/set", change));
    QVERIFY(proxy.publishJsonTo("tessel/inspector/reboot/request/1", QJsonObject{}));
    // Messages are checked by index, so this relies on the broker delivering them in publish
    // order.
    QVERIFY(sub.waitForCount(4));

    const QList<BrokerSubscriber::Message> messages = sub.messages();
    QCOMPARE(messages.at(0).topic, QString("tessel/board/status/get"));
    QCOMPARE(messages.at(0).payload, QByteArray("{}"));
    QCOMPARE(messages.at(1).topic, QString("tessel/board/info/get"));
    QCOMPARE(messages.at(1).payload, QByteArray());
    QCOMPARE(messages.at(2).topic, QString("tessel/board/config/set"));
    // The JSON library's default, indented form.
    QCOMPARE(messages.at(2).payload, QJsonDocument(change).toJson(QJsonDocument::Indented));
    QVERIFY(messages.at(2).payload.contains("\n    \"display\": {\n        \"auto\": false,"));
    QCOMPARE(QJsonDocument::fromJson(messages.at(2).payload).object(), change);
    QCOMPARE(messages.at(3).topic, QString("tessel/inspector/reboot/request/1"));
    // The indented form of an empty object: "{", a newline, "}" and a final newline.
    QCOMPARE(messages.at(3).payload, QByteArray("{\n}\n"));
    for (const BrokerSubscriber::Message& message : messages)
        QVERIFY(!message.retained);
}

// With the client never connected, both calls report failure.
void TestServiceProxy::nothingSentWhileDisconnected()
{
    MqttClient client;
    RecordingProxy proxy(client, "tessel/board", tagged("[Board] "));
    QVERIFY(!proxy.requestGet("/status"));
    QVERIFY(!proxy.publishJson("/config/set", QJsonObject{{"a", 1}}));
}

// startMonitor(n) logs the interval, refreshes at once and then every n ms. Zero stops the timer
// and logs that, and a new call replaces the running interval.
void TestServiceProxy::monitor()
{
    MqttClient client;
    RecordingProxy proxy(client, "tessel/board", tagged("[Board] "));
    LogCapture log;

    proxy.startMonitor(40);
    QCOMPARE(log.texts(QtInfoMsg), QStringList{"[Board] Monitor started : 40 msec(s)"});
    QCOMPARE(proxy.refreshes, 1); // at once, not after the first interval
    QVERIFY(proxy.monitorActive());
    QTRY_VERIFY(proxy.refreshes >= 3);

    proxy.startMonitor(0);
    QCOMPARE(log.texts(QtInfoMsg).last(), QString("[Board] Monitor stopped"));
    QVERIFY(!proxy.monitorActive());
    const int stoppedAt = proxy.refreshes;
    // Three 40 ms intervals pass with the timer stopped; the count must not move.
    QTest::qWait(120);
    QCOMPARE(proxy.refreshes, stoppedAt);

    // A new interval replaces the old one.
    proxy.startMonitor(1000);
    proxy.startMonitor(30);
    // Both calls refresh at once, so those two count towards the four.
    QTRY_VERIFY(proxy.refreshes >= stoppedAt + 4);
}

// A QCoreApplication without a GUI; its event loop drives the timers, sockets and QTRY waits.
QTEST_GUILESS_MAIN(TestServiceProxy)
#include "tst_serviceproxy.moc"
