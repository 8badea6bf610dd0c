/*
 * Tests MqttClient against a real broker started by BrokerFixture and against FakeBroker, a
 * loopback listener that answers every read with fixed bytes or stays silent. Each slot builds its
 * own broker and client, drives the client through connect, subscribe, publish, disconnect and
 * broker restarts, then checks the emitted signals (SignalRecorder, QSignalSpy), the client's log
 * lines (LogCapture) and the broker's own log. init runs before every slot and turns debug output
 * on, since several checks read debug lines. main doubles as the entry point of a child process:
 * given "--will-client" and three more arguments, it runs runWillClient instead of the tests, and
 * lastWillOnSigkill starts and kills that process.
 */
#include "Common/MqttClient.h"
#include "support/BrokerFixture.h"
#include "support/LogCapture.h"
#include "support/SelfCommand.h"
#include "support/SignalRecorder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <sys/prctl.h>
#include <unistd.h>

using manager::MqttClient;

namespace {

// Exact warning the client logs when a connection drops or cannot be made. It is compared whole
// against the log after a broker stop, a refused first attempt, a watchdog cut and an unresolvable
// host, so any change in the client's wording fails all four.
const QString kTransportInvalid =
    "[MqttClient] Transport invalid: The underlying transport caused an error. For example, the "
    "connection might have been interrupted unexpectedly.";

// A listener that speaks just enough MQTT to refuse: it answers the first bytes of every
// connection with a fixed reply (a CONNACK, garbage), or with nothing at all.
class FakeBroker : public QObject
{
public:
    // Port 0 lets the system pick any free loopback port, which port() reads back. Every accepted
    // socket is counted, its input is discarded, and m_reply is written back on each read, so a
    // client that sends twice gets the reply twice. An empty reply makes a listener that never
    // answers.
    explicit FakeBroker(const QByteArray& reply) : m_reply(reply)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several queued sockets, so the loop drains
            // them all.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                ++m_connections;
                // Using the socket as context object drops this connection when the socket is
                // deleted.
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    socket->readAll();
                    if (!m_reply.isEmpty())
                        socket->write(m_reply);
                });
                // The fake never closes a socket itself, so each disconnection counted here was
                // made by the client.
                QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                    ++m_closedByClient;
                    socket->deleteLater();
                });
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    int connections() const { return m_connections; }
    int closedByClient() const { return m_closedByClient; }

private:
    QTcpServer m_server;
    QByteArray m_reply;
    int m_connections = 0;
    int m_closedByClient = 0;
};

// Four-byte reply: three fixed bytes and a last byte chosen by each refusals row, from 0 to 9.
QByteArray connack(char code)
{
    return QByteArray("\x20\x02\x00", 3) + code;
}

// Broker log lines of one client's subscriptions ("kestrel 0 a/b"), in order.
QStringList brokerSubscriptions(const BrokerFixture& broker, const QString& clientId)
{
    QStringList result;
    // Matches broker log lines of the form "<digits>: <id> <one digit> <topic>". The id is escaped
    // so characters with regex meaning match literally, and MultilineOption makes ^ and $ work per
    // line.
    const QRegularExpression line("^\\d+: " + QRegularExpression::escape(clientId) + " (\\d) (.+)$",
                                  QRegularExpression::MultilineOption);
    auto it = line.globalMatch(broker.log());
    while (it.hasNext()) {
        const auto match = it.next();
        // Each line becomes "topic @qos" in log order, with duplicates kept; for example "17:
        // kestrel 1 b/#" gives "b/# @1".
        result.append(match.captured(2) + " @" + match.captured(1));
    }
    return result;
}

// Concatenates the list times times; {"a","b"} with 2 gives a, b, a, b, and 0 or less gives an
// empty list.
QStringList repeated(const QStringList& list, int times)
{
    QStringList result;
    for (int i = 0; i < times; ++i)
        result += list;
    return result;
}

// Runs as a separate process: connects with a last will and waits to be killed.
int runWillClient(int argc, char** argv)
{
    // Never outlive the test, whatever happens to it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A parent id of 1 means the test died before prctl took effect, so no kill signal would ever
    // come; quit instead of waiting forever.
    if (getppid() == 1)
        return 1;
    QCoreApplication app(argc, argv);
    MqttClient client;
    // argv[2] is the port, argv[3] the will topic and argv[4] the will payload; main only calls
    // this when argc is 5.
    client.setPort(QByteArray(argv[2]).toUInt());
    client.setClientId("kestrel-will");
    client.setWillTopic(QString::fromUtf8(argv[3]));
    client.setWillMessage(QByteArray(argv[4]));
    // The parent polls this word on the child's stdout before killing it; the flush matters
    // because output to a pipe is buffered.
    QObject::connect(&client, &MqttClient::connected, [] {
        std::printf("connected\n");
        std::fflush(stdout);
    });
    client.connect();
    // Runs until the parent's SIGKILL; the will then has to come from the broker.
    return app.exec();
}

} // namespace

// Each private slot is one test case run by QTest::qExec in declaration order, and a slot with a
// _data partner runs once per row. Every case builds its own broker and client, so no state
// carries over between cases.
class TestMqttClient : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void subscribeBeforeFirstConnect();
    void settingsReachBroker_data();
    void settingsReachBroker();
    void publishOnlyWhileConnected();
    void refusedRequests();
    void receivedSlotMayPublish();
    void burstArrivesInOrder();
    void renewsSubscriptionsAfterBrokerRestart();
    void brokerDownAtStartRetriesEvery3000ms();
    void refusals_data();
    void refusals();
    void wrongCredentials();
    void silentListenerCutByWatchdog();
    void hostNames_data();
    void hostNames();
    void encryptionFallsBackToPlain();
    void disconnectReconnectsWithoutWill();
    void changedSettingsApplyAtOnce_data();
    void changedSettingsApplyAtOnce();
    void secretsMaskedInLoggedPayloads_data();
    void secretsMaskedInLoggedPayloads();
    void oversizedPayloadsDropped_data();
    void oversizedPayloadsDropped();
    void invalidPortRefused_data();
    void invalidPortRefused();
    void lastWillOnSigkill();
    void idleConnectionOutlivesKeepAlive();
};

// QTest calls this before every slot, which also undoes the debug switch-off in
// burstArrivesInOrder.
void TestMqttClient::init()
{
    // Some checks read debug lines: make sure they are produced whatever the environment says.
    QLoggingCategory::setFilterRules("default.debug=true");
}

void TestMqttClient::subscribeBeforeFirstConnect()
{
    // A subscription asked for while disconnected is kept and sent only once the connection is up;
    // the log is checked for it on both sides of connect().
    BrokerFixture broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    MqttClient client;
    client.setPort(broker.port());
    client.setClientId("kestrel");
    QSignalSpy received(&client, &MqttClient::received);
    LogCapture log;

    client.subscribe("tessel/board/#", 0);
    QVERIFY(!log.contains("Subscribing"));
    client.connect();
    QTRY_VERIFY(client.isConnected());
    QCOMPARE(log.startingWith("[MqttClient] Subscribing"),
             QStringList{"[MqttClient] Subscribing to 'tessel/board/#' with QoS = 0"});
    QTRY_COMPARE(brokerSubscriptions(broker, "kestrel"), QStringList{"tessel/board/# @0"});

    QVERIFY(broker.publish("tessel/board/status", "{\n  \"service\": true\n}"));
    QTRY_COMPARE(received.count(), 1);
    // Arguments of received are payload, topic and retained flag.
    QCOMPARE(received.at(0).at(0).toByteArray(), QByteArray("{\n  \"service\": true\n}"));
    QCOMPARE(received.at(0).at(1).toByteArray(), QByteArray("tessel/board/status"));
    QCOMPARE(received.at(0).at(2).toBool(), false);

    // A message the broker kept is marked as such when a subscription hands it over, and only then.
    QVERIFY(broker.publish("tessel/board/info", "{}", true));
    QTRY_COMPARE(received.count(), 2);
    QCOMPARE(received.at(1).at(2).toBool(), false);
    // Subscribing again makes the broker hand over its kept copy, and this delivery comes flagged
    // as retained.
    client.subscribe("tessel/board/info", 0);
    QTRY_COMPARE(received.count(), 3);
    QCOMPARE(received.at(2).at(1).toByteArray(), QByteArray("tessel/board/info"));
    QCOMPARE(received.at(2).at(2).toBool(), true);
    // An empty retained payload removes the kept message from the broker.
    QVERIFY(broker.publish("tessel/board/info", "", true));
}

void TestMqttClient::settingsReachBroker_data()
{
    // expected is the text the broker logs after "as <client id>": the c and k values follow the
    // clean session and keep-alive columns, and the u'...' part appears only when a user name is
    // set.
    QTest::addColumn<bool>("cleanSession");
    QTest::addColumn<int>("keepAlive");
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("expected");

    QTest::newRow("defaults") << true << 5 << QString() << "(p2, c1, k5)";
    QTest::newRow("persistent session") << false << 30 << QString() << "(p2, c0, k30)";
    QTest::newRow("user name") << true << 5 << "operator"
                               << "(p2, c1, k5, u'operator')";
}

void TestMqttClient::settingsReachBroker()
{
    QFETCH(bool, cleanSession);
    QFETCH(int, keepAlive);
    QFETCH(QString, username);
    QFETCH(QString, expected);

    BrokerFixture broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    LogCapture log;
    MqttClient client;
    client.setPort(broker.port());
    client.setClientId("kestrel");
    client.setCleanSession(cleanSession);
    // The keep-alive setter takes a quint8, so values above 255 cannot be passed.
    client.setKeepAlive(quint8(keepAlive));
    client.setUsername(username);
    client.setPassword("s3cret-pw");
    client.connect();
    QTRY_VERIFY(client.isConnected());
    QTRY_VERIFY2(broker.log().contains("as kestrel " + expected), qPrintable(broker.log()));
    // Every row sets a password; it must reach the broker without ever showing in the client's
    // log.
    QVERIFY(!log.contains("s3cret-pw"));
}

void TestMqttClient::publishOnlyWhileConnected()
{
    BrokerFixture broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    BrokerSubscriber sub(broker, "out/#");
    QVERIFY(sub.start());
    MqttClient client;
    client.setPort(broker.port());
    LogCapture log;

    // publish returns false while disconnected and logs nothing.
    QVERIFY(!client.publish("early", "out/a", 0, false));
    client.connect();
    // connect() only starts the attempt; the connection completes through the event loop, so
    // publishing is still refused here.
    QCOMPARE(client.state(), MqttClient::State::Connecting);
    QVERIFY(!client.publish("connecting", "out/a", 0, false));
    QVERIFY(!log.contains("Publishing"));

    QTRY_VERIFY(client.isConnected());
    QVERIFY(client.publish("now", "out/a", 0, false));
    QVERIFY(client.publish("kept", "out/b", 0, true));
    // Waits for both messages; only the first payload is checked here, and the second is checked
    // below through the retained copy.
    QVERIFY(sub.waitForCount(2));
    QCOMPARE(sub.messages().at(0).payload, QByteArray("now"));
    // Exactly one debug line per publish, with the payload after a newline that follows the
    // header.
    QCOMPARE(log.count(QtDebugMsg,
                       "[MqttClient] Publishing to topic 'out/a' with Qos = 0 and Retain = false:\nnow"),
             1);

    // The retain flag reached the broker: a late subscriber still gets the message.
    BrokerSubscriber late(broker, "out/b");
    QVERIFY(late.start());
    QVERIFY(late.waitForTopic("out/b"));
    QVERIFY(late.messages().at(0).retained);
    QCOMPARE(late.messages().at(0).payload, QByteArray("kept"));
}

void TestMqttClient::refusedRequests()
{
    BrokerFixture broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    MqttClient client;
    client.setPort(broker.port());
    client.connect();
    QTRY_VERIFY(client.isConnected());
    SignalRecorder recorder(&client);

    // A filter with # before its last level is invalid in MQTT, and a publish topic may hold no
    // wildcard. Both refusals emit error at once (QCOMPARE, not QTRY), with no disconnected, and
    // the connection stays up.
    client.subscribe("a/#/b", 0);
    QCOMPARE(recorder.names(), QStringList{"error"});
    QCOMPARE(recorder.argsOf("error").at(0).toString(), QString("Subscription to a/#/b failed."));
    recorder.clear();
    QVERIFY(!client.publish("x", "a/+", 0, false));
    QCOMPARE(recorder.names(), QStringList{"error"});
    QCOMPARE(recorder.argsOf("error").at(0).toString(), QString("Publish to a/+ failed."));
    QVERIFY(client.isConnected());
}

void TestMqttClient::receivedSlotMayPublish()
{
    BrokerFixture broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    MqttClient client;
    client.setPort(broker.port());
    client.subscribe("ping", 0);
    client.subscribe("pong", 0);
    QList<QByteArray> topics;
    // Publishing from inside the received handler must work. The client is subscribed to both
    // topics, so each answer comes back too: two pings plus two pongs make four.
    QObject::connect(&client, &MqttClient::received, [&](const QByteArray& data, const QByteArray& from) {
        topics.append(from);
        if (from == "ping")
            QVERIFY(client.publish(data + "-answer", "pong", 0, false));
    });
    client.connect();
    QTRY_VERIFY(client.isConnected());
    QVERIFY(broker.publish("ping", "1"));
    QVERIFY(broker.publish("ping", "2"));
    QTRY_COMPARE(topics.size(), 4);
    QCOMPARE(topics.count("ping"), 2);
    QCOMPARE(topics.count("pong"), 2);
    // A pong exists only after its ping was handled, so the first delivery is always a ping.
    QCOMPARE(topics.first(), QByteArray("ping"));
}

void TestMqttClient::burstArrivesInOrder()
{
    BrokerFixture broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    MqttClient client;
    client.setPort(broker.port());
    client.subscribe("burst", 0);
    QList<QByteArray> payloads;
    QObject::connect(&client, &MqttClient::received,
                     [&](const QByteArray& data, const QByteArray&) { payloads.append(data); });
    client.connect();
    QTRY_VERIFY(client.isConnected());
    // Five hundred payloads in the test output help nobody.
    QLoggingCategory::setFilterRules("default.debug=false");
    QList<QByteArray> sent;
    // Payloads are the index followed by i % 7 * 300 padding bytes, from 0 to 1800; for example i
    // = 10 gives "10" plus 900 'x'. All 500 go out back to back without waiting, and all must come
    // back once each, in order.
    for (int i = 0; i < 500; ++i) {
        sent.append(QByteArray::number(i) + QByteArray(i % 7 * 300, 'x'));
        QVERIFY(client.publish(sent.last(), "burst", 0, false));
    }
    QTRY_COMPARE(payloads.size(), sent.size());
    QCOMPARE(payloads, sent);
}

void TestMqttClient::renewsSubscriptionsAfterBrokerRestart()
{
    BrokerFixture broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    MqttClient client;
    client.setPort(broker.port());
    client.setClientId("kestrel");
    // A short retry delay lets the reconnection after each broker restart come quickly.
    client.setRetryMillis(200);
    client.subscribe("a/1", 0);
    client.subscribe("b/#", 0);
    // The same topic and QoS requested twice before connecting is sent once.
    client.subscribe("a/1", 0);
    client.connect();
    QTRY_VERIFY(client.isConnected());
    // Requested again while connected: already in place, nothing is sent. A new QoS is sent and
    // kept; a new topic is added at the end.
    client.subscribe("a/1", 0);
    client.subscribe("b/#", 1);
    client.subscribe("c/+/d", 0);
    // The first connection sends a/1 and b/# at QoS 0; then the QoS change sends b/# @1, the new
    // topic sends c/+/d, and the repeated a/1 sends nothing.
    QTRY_COMPARE(brokerSubscriptions(broker, "kestrel"),
                 (QStringList{"a/1 @0", "b/# @0", "b/# @1", "c/+/d @0"}));

    SignalRecorder recorder(&client);
    LogCapture log;
    // After each reconnection the kept list is sent once, in first-request order, with b/# at its
    // latest QoS.
    const QStringList renewed{"a/1 @0", "b/# @1", "c/+/d @0"};
    for (int restart = 1; restart <= 2; ++restart) {
        recorder.clear();
        broker.stop();
        // A broker stop yields disconnected and then error, in that order.
        QTRY_COMPARE(recorder.names(), (QStringList{"disconnected", "error"}));
        QCOMPARE(recorder.argsOf("error").at(0).toString(), QString("Mqtt client error"));
        QVERIFY2(broker.restart(), qPrintable(broker.errorString()));
        QTRY_VERIFY_WITH_TIMEOUT(client.isConnected(), 10000);
        // mid(2) skips the two signals of the drop: exactly one connected follows.
        QCOMPARE(recorder.names().mid(2), QStringList{"connected"});
        // The broker log runs on across restarts: each connection adds the list once.
        QTRY_COMPARE(brokerSubscriptions(broker, "kestrel").mid(4), repeated(renewed, restart));
        // Owners subscribing again on every connection add nothing.
        for (const char* topic : {"a/1", "c/+/d"})
            client.subscribe(topic, 0);
        client.subscribe("b/#", 1);
    }
    // One transport warning per broker stop, two stops in all.
    QCOMPARE(log.count(QtWarningMsg, kTransportInvalid), 2);
    // Only the renewals log Subscribing lines, three per reconnection; the repeated calls inside
    // the loop log nothing.
    QCOMPARE(log.startingWith("[MqttClient] Subscribing"),
             repeated(QStringList{"[MqttClient] Subscribing to 'a/1' with QoS = 0",
                                  "[MqttClient] Subscribing to 'b/#' with QoS = 1",
                                  "[MqttClient] Subscribing to 'c/+/d' with QoS = 0"},
                      2));

    QSignalSpy received(&client, &MqttClient::received);
    QVERIFY(broker.publish("c/x/d", "after restart"));
    QTRY_COMPARE(received.count(), 1);
    // After a further 100 ms the count is still 1: the message is delivered once.
    QTest::qWait(100);
    QCOMPARE(received.count(), 1);
}

void TestMqttClient::brokerDownAtStartRetriesEvery3000ms()
{
    BrokerFixture broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    // Starting then stopping leaves a known port with nothing listening, so every attempt is
    // refused. No retry delay is set, so the default is measured.
    broker.stop();

    MqttClient client;
    client.setPort(broker.port());
    SignalRecorder recorder(&client);
    LogCapture log;
    // A refused attempt takes well under a millisecond on the loopback: the time between two
    // disconnections is the retry delay.
    QElapsedTimer clock;
    clock.start();
    QList<qint64> disconnections;
    QObject::connect(&client, &MqttClient::disconnected, [&] { disconnections.append(clock.elapsed()); });

    client.connect();
    // Failures come through the event loop, never from inside connect().
    QCOMPARE(client.state(), MqttClient::State::Connecting);
    // Nothing is emitted from within connect() itself.
    QVERIFY(recorder.names().isEmpty());
    QTRY_COMPARE(recorder.names(), (QStringList{"disconnected", "error"}));
    QCOMPARE(recorder.argsOf("error").at(0).toString(), QString("Mqtt client error"));
    // At this point exactly one warning exists, from the first attempt.
    QCOMPARE(log.texts(QtWarningMsg), QStringList{kTransportInvalid});
    QCOMPARE(log.startingWith("[MqttClient] State is"),
             (QStringList{"[MqttClient] State is Connecting.", "[MqttClient] State is Disconnected."}));

    // Three disconnections need two retries, about 6 s, hence the 10 s timeout.
    QTRY_VERIFY_WITH_TIMEOUT(disconnections.size() >= 3, 10000);
    // One info line per attempt: attempts and disconnections match.
    QCOMPARE(log.count(QtInfoMsg, "[MqttClient] Connecting to host"), disconnections.size());
    for (int i = 1; i < disconnections.size(); ++i) {
        const qint64 gap = disconnections.at(i) - disconnections.at(i - 1);
        // Accepts 2950 to 3599 ms as slack for timers and load; 3004 passes, 2900 fails.
        QVERIFY2(gap >= 2950 && gap < 3600, qPrintable(QString("gap %1 ms").arg(gap)));
    }

    // Still trying: the broker's return is picked up by a later attempt.
    QVERIFY2(broker.restart(), qPrintable(broker.errorString()));
    // The next attempt is at most about 3 s away, so 5 s is enough.
    QTRY_VERIFY_WITH_TIMEOUT(client.isConnected(), 5000);
}

void TestMqttClient::refusals_data()
{
    // Per row: the bytes the fake broker sends back, the exact warning expected after the
    // "[MqttClient] " prefix, and the client id to use.
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QString>("clientId");

    QTest::newRow("protocol version")
        << connack(1)
        << "Invalid protocol version: 4. Broker does not accept a connection using the specified "
           "protocol version."
        << QString("kestrel");
    QTest::newRow("identifier rejected")
        << connack(2)
        << "Id rejected: kestrel. The client ID is malformed. This might be related to its length."
        << QString("kestrel");
    QTest::newRow("server unavailable")
        << connack(3)
        << "Server unavailable: 127.0.0.1:%1. The network connection has been established, but the service "
           "is unavailable on the broker side."
        << QString("kestrel");
    QTest::newRow("bad user name or password")
        << connack(4) << "Bad username or password. The data in the username or password is malformed."
        << QString("kestrel");
    QTest::newRow("not authorized") << connack(5)
                                    << "Not authorized: kestrel. The client is not authorized to connect."
                                    << QString("kestrel");
    // A code outside the known ones gives the generic text.
    QTest::newRow("unknown refusal") << connack(9) << "Unknown error." << QString("kestrel");
    // The reply bytes here are the ones the row name refers to; the client reports a protocol
    // violation for them.
    QTest::newRow("reserved packet type")
        << QByteArray("\x00\x00", 2)
        << "Protocol violation:The client encountered a protocol violation, and therefore closed the "
           "connection."
        << QString("kestrel");
    // The library cannot send an empty id without a clean session; a broker would refuse it too.
    QTest::newRow("empty id without clean session")
        << connack(0) << "Id rejected: . The client ID is malformed. This might be related to its length."
        << QString();
}

void TestMqttClient::refusals()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, warning);
    QFETCH(QString, clientId);

    FakeBroker fake(reply);
    MqttClient client;
    client.setPort(fake.port());
    client.setClientId(clientId);
    // Clean session is off only for the empty-id row, the combination the row's comment says
    // cannot be sent.
    client.setCleanSession(!clientId.isEmpty());
    // A 60 s retry keeps this case to a single attempt.
    client.setRetryMillis(60000);
    SignalRecorder recorder(&client);
    LogCapture log;
    client.connect();
    QTRY_COMPARE(recorder.names(), (QStringList{"disconnected", "error"}));
    QCOMPARE(recorder.argsOf("error").at(0).toString(), QString("Mqtt client error"));
    QCOMPARE(log.texts(QtWarningMsg),
             QStringList{"[MqttClient] " + warning.replace("%1", QString::number(fake.port()))});
    // After a refusal the client is back in Disconnected, waiting for its retry.
    QCOMPARE(client.state(), MqttClient::State::Disconnected);
}

void TestMqttClient::wrongCredentials()
{
    BrokerFixture broker;
    // The broker accepts only this user and password; a wrong password is reported as Not
    // authorized.
    QVERIFY2(broker.start("operator", "right-pw"), qPrintable(broker.errorString()));
    MqttClient client;
    client.setPort(broker.port());
    client.setClientId("kestrel");
    client.setUsername("operator");
    client.setPassword("wrong-pw");
    client.setRetryMillis(100);
    SignalRecorder recorder(&client);
    LogCapture log;
    client.connect();
    QTRY_COMPARE(recorder.names(), (QStringList{"disconnected", "error"}));
    QCOMPARE(log.texts(QtWarningMsg),
             QStringList{"[MqttClient] Not authorized: kestrel. The client is not authorized to connect."});

    // The corrected password is used by the next attempt.
    client.setPassword("right-pw");
    QTRY_VERIFY(client.isConnected());
    // Neither password may appear in the log, before or after the change.
    QVERIFY(!log.contains("wrong-pw"));
    QVERIFY(!log.contains("right-pw"));
}

void TestMqttClient::silentListenerCutByWatchdog()
{
    // A listener that accepts but never answers, so the MQTT handshake never completes.
    FakeBroker silent{QByteArray()};
    MqttClient client;
    client.setPort(silent.port());
    client.setRetryMillis(300);
    SignalRecorder recorder(&client);
    LogCapture log;
    QElapsedTimer timer;
    timer.start();
    client.connect();
    QTRY_COMPARE(recorder.names(), (QStringList{"disconnected", "error"}));
    const qint64 cutAfter = timer.elapsed();
    // With retryMillis 300 the cut must not come sooner than 280 ms, which leaves room for timer
    // slack.
    QVERIFY2(cutAfter >= 280, qPrintable(QString("cut after %1 ms").arg(cutAfter)));
    QCOMPARE(log.texts(QtWarningMsg), QStringList{kTransportInvalid});
    // The client itself closes the silent socket.
    QTRY_COMPARE(silent.closedByClient(), 1);
    // And again on the next attempt.
    QTRY_VERIFY(silent.connections() >= 2);
    QTRY_COMPARE(recorder.count("error"), 2);
    QCOMPARE(recorder.count("connected"), 0);
}

void TestMqttClient::hostNames_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("reachable");

    QTest::newRow("name") << "localhost" << true;
    QTest::newRow("address") << "127.0.0.1" << true;
    // The .invalid domain is reserved and never resolves.
    QTest::newRow("unresolvable") << "no-such-host.invalid" << false;
}

void TestMqttClient::hostNames()
{
    QFETCH(QString, host);
    QFETCH(bool, reachable);

    BrokerFixture broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    MqttClient client;
    client.setHostname(host);
    client.setPort(broker.port());
    client.setRetryMillis(2000);
    SignalRecorder recorder(&client);
    LogCapture log;
    client.connect();
    if (reachable) {
        QTRY_VERIFY(client.isConnected());
        // The log names the host as given, not a resolved address.
        QVERIFY(log.contains("[MqttClient] Connected to broker " + host));
    } else {
        // A failed lookup ends like a transport failure: disconnected, then error, and the same
        // warning. The 2 s retry keeps a second attempt out of the 4 s window.
        QTRY_COMPARE_WITH_TIMEOUT(recorder.names(), (QStringList{"disconnected", "error"}), 4000);
        QCOMPARE(log.texts(QtWarningMsg), QStringList{kTransportInvalid});
    }
}

void TestMqttClient::encryptionFallsBackToPlain()
{
    BrokerFixture broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    MqttClient client;
    client.setPort(broker.port());
    client.setEncrypted(true);
    LogCapture log;
    client.connect();
    // The warning is logged inside connect(), and the client then connects unencrypted.
    QCOMPARE(log.texts(QtWarningMsg), QStringList{"[MqttClient] Encryption not yet supported"});
    QTRY_VERIFY(client.isConnected());
}

void TestMqttClient::disconnectReconnectsWithoutWill()
{
    BrokerFixture broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    BrokerSubscriber watcher(broker, "ui/status");
    QVERIFY(watcher.start());

    MqttClient client;
    client.setPort(broker.port());
    client.setClientId("kestrel");
    client.setWillTopic("ui/status");
    client.setWillMessage("{\"service\": false}");
    client.setRetryMillis(200);
    // A will is set; a DISCONNECT that the client sends itself must keep the broker from
    // publishing it.
    client.connect();
    QTRY_VERIFY(client.isConnected());

    SignalRecorder recorder(&client);
    LogCapture log;
    // Settings changed now apply to the reconnection that follows the disconnect.
    client.setClientId("kestrel-2");
    client.disconnect();
    // A requested disconnect emits no error and logs no warning, and the client then reconnects on
    // its own after retryMillis.
    QTRY_COMPARE(recorder.names(), QStringList{"disconnected"});
    QVERIFY(log.texts(QtWarningMsg).isEmpty());
    QTRY_VERIFY(client.isConnected());
    QCOMPARE(recorder.names(), (QStringList{"disconnected", "connected"}));
    // "disconnected" is the broker's word for a DISCONNECT packet; a dropped socket "closed its connection".
    QTRY_VERIFY(broker.log().contains("Client kestrel disconnected."));
    // The reconnection uses the client id changed before the disconnect.
    QVERIFY(broker.log().contains("as kestrel-2 "));

    // Anything the broker published for the old connection would arrive before this marker.
    QVERIFY(client.publish("marker", "ui/status", 0, false));
    // The watcher's first message is the marker, so no will was published when the old connection
    // ended.
    QVERIFY(watcher.waitForCount(1));
    QCOMPARE(watcher.messages().at(0).payload, QByteArray("marker"));
}

void TestMqttClient::changedSettingsApplyAtOnce_data()
{
    QTest::addColumn<QString>("from");   // connected, connecting (to a listener that never answers)
    QTest::addColumn<QString>("action"); // connect after disconnect, reconnect
    QTest::addColumn<QStringList>("emitted");

    QTest::newRow("connect while the disconnect is under way")
        << "connected"
        << "disconnect+connect" << QStringList{"disconnected", "connected"};
    QTest::newRow("reconnect while connected") << "connected"
                                               << "reconnect" << QStringList{"connected"};
    QTest::newRow("reconnect while connecting") << "connecting"
                                                << "reconnect" << QStringList{"connected"};
}

void TestMqttClient::changedSettingsApplyAtOnce()
{
    QFETCH(QString, from);
    QFETCH(QString, action);
    QFETCH(QStringList, emitted);

    // The real broker is the target for the changed settings; the silent listener provides a
    // "connecting" state that never finishes.
    BrokerFixture broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    FakeBroker silent{QByteArray()};
    MqttClient client;
    client.setClientId("kestrel");
    // Neither the retry nor the watchdog can come within the test: a connection seen is the
    // one asked for.
    client.setRetryMillis(60000);
    client.setPort(from == "connected" ? broker.port() : silent.port());
    client.connect();
    if (from == "connected")
        QTRY_VERIFY(client.isConnected());
    else
        QTRY_COMPARE(silent.connections(), 1);

    SignalRecorder recorder(&client);
    LogCapture log;
    // The new id and port must be used at once by reconnect() or by disconnect() followed by
    // connect(), not at the next 60 s retry.
    client.setClientId("kestrel-2");
    client.setPort(broker.port());
    if (action == "reconnect") {
        client.reconnect();
    } else {
        client.disconnect();
        client.connect();
    }
    QTRY_VERIFY(client.isConnected());
    QTRY_VERIFY2(broker.log().contains("as kestrel-2 "), qPrintable(broker.log()));
    // reconnect() emits only connected, even when leaving a live connection; disconnect() followed
    // by connect() emits both signals.
    QCOMPARE(recorder.names(), emitted);
    QCOMPARE(log.texts(QtWarningMsg), QStringList());
    if (from == "connected")
        QVERIFY(broker.log().contains("Client kestrel disconnected.")); // a DISCONNECT: no will
}

void TestMqttClient::secretsMaskedInLoggedPayloads_data()
{
    // The masked payload is written back as indented JSON, which is what toJson() produces by
    // default, so the expected text is built the same way. Masked values become "********".
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("logged"); // what the log line carries after the topic

    QTest::newRow("nested secret")
        << QByteArray(R"({"mqtt": {"password": "pw-1", "host": "h"}})")
        << QString::fromUtf8(
               QJsonDocument(QJsonObject{{"mqtt", QJsonObject{{"password", "********"}, {"host", "h"}}}})
                   .toJson());
    QTest::newRow("secret in an array")
        << QByteArray(R"([{"settingsPin": "1234"}])")
        << QString::fromUtf8(QJsonDocument(QJsonArray{QJsonObject{{"settingsPin", "********"}}}).toJson());
    // Field names match regardless of case, on keys at any depth, including the Password key
    // inside MQTT.
    QTest::newRow("name in another case")
        << QByteArray(R"({"MQTT": {"Password": "pw-1"}})")
        << QString::fromUtf8(
               QJsonDocument(QJsonObject{{"MQTT", QJsonObject{{"Password", "********"}}}}).toJson());
    // JSON of its own in a text, the name escaped in it: the text may name a secret.
    QTest::newRow("escaped name in a text")
        << QByteArray(R"({"note": "{\"pass\\u0077ord\": \"pw-1\"}", "host": "h"})")
        << QString::fromUtf8(QJsonDocument(QJsonObject{{"note", "********"}, {"host", "h"}}).toJson());
    QTest::newRow("unparsable, mentions a secret")
        << QByteArray(R"({"password": "pw-1")") << "(19 bytes, not shown)";
    // A payload that is neither JSON nor names a secret is logged as it is.
    QTest::newRow("no secret") << QByteArray("plain text") << "plain text";
}

void TestMqttClient::secretsMaskedInLoggedPayloads()
{
    QFETCH(QByteArray, payload);
    QFETCH(QString, logged);

    BrokerFixture broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    MqttClient client;
    client.setPort(broker.port());
    client.setSecretFields({"password", "settingsPin"});
    client.subscribe("in", 0);
    client.connect();
    QTRY_VERIFY(client.isConnected());
    QSignalSpy received(&client, &MqttClient::received);
    LogCapture log;
    QVERIFY(broker.publish("in", payload));
    QTRY_COMPARE(received.count(), 1);
    QCOMPARE(received.at(0).at(0).toByteArray(), payload); // only the log is masked
    QVERIFY(client.publish(payload, "out", 0, false));
    // filter("\n") keeps only the lines that carry a payload; incoming and outgoing payloads are
    // masked alike.
    QCOMPARE(
        log.texts(QtDebugMsg).filter("\n"),
        (QStringList{"[MqttClient] Received on topic: in\n" + logged,
                     "[MqttClient] Publishing to topic 'out' with Qos = 0 and Retain = false:\n" + logged}));
    QVERIFY(!log.contains("pw-1"));
    QVERIFY(!log.contains("1234"));
}

void TestMqttClient::oversizedPayloadsDropped_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("delivered");
    // The limit itself is delivered and one byte more is dropped; the warning names the limit as
    // 262144.
    QTest::newRow("at the limit") << MqttClient::kMaxPayloadBytes << true;
    QTest::newRow("one byte over") << MqttClient::kMaxPayloadBytes + 1 << false;
    QTest::newRow("10 MB") << 10 * 1024 * 1024 << false;
}

void TestMqttClient::oversizedPayloadsDropped()
{
    QFETCH(int, size);
    QFETCH(bool, delivered);
    BrokerFixture broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    MqttClient client;
    client.setPort(broker.port());
    client.subscribe("tessel/ethernet/config", 0);
    client.connect();
    QTRY_VERIFY(client.isConnected());
    QList<QByteArray> payloads;
    QObject::connect(&client, &MqttClient::received,
                     [&](const QByteArray& data, const QByteArray&) { payloads.append(data); });
    LogCapture log;
    // The payload is exactly size bytes and valid JSON; size 5 gives "[000]".
    QByteArray big = "[" + QByteArray(size - 2, '0') + "]";
    QVERIFY(broker.publish("tessel/ethernet/config", big));
    // The small message published after it serves as a marker: once it has arrived, the large one
    // was already delivered or dropped.
    QVERIFY(broker.publish("tessel/ethernet/config", "{}"));
    QTRY_VERIFY(payloads.contains("{}"));
    QCOMPARE(payloads, delivered ? (QList<QByteArray>{big, "{}"}) : QList<QByteArray>{"{}"});
    const QStringList expected{QString("[MqttClient] Dropped a message of %1 bytes on topic "
                                       "tessel/ethernet/config (limit 262144)")
                                   .arg(size)};
    QCOMPARE(log.texts(QtWarningMsg), delivered ? QStringList() : expected);
    // Dropping a message leaves the connection up.
    QVERIFY(client.isConnected());
}

void TestMqttClient::invalidPortRefused_data()
{
    // Values 0 and above 65535 are refused; setPort takes a quint32, so such values can be passed.
    QTest::addColumn<quint32>("port");
    QTest::newRow("above 65535") << quint32(110263);
    QTest::newRow("65536") << quint32(65536);
    QTest::newRow("zero") << quint32(0);
}

void TestMqttClient::invalidPortRefused()
{
    QFETCH(quint32, port);
    BrokerFixture broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    MqttClient client;
    client.setPort(broker.port());
    LogCapture log;
    // The bad value is refused with a warning naming it and the kept port; 65536 keeps the
    // broker's port.
    client.setPort(port);
    QCOMPARE(
        log.texts(QtWarningMsg),
        QStringList{
            QString("[MqttClient] WARN: Ignoring invalid port %1, keeping %2").arg(port).arg(broker.port())});
    client.connect();
    // The kept port still works for the connection.
    QTRY_VERIFY(client.isConnected());
}

void TestMqttClient::lastWillOnSigkill()
{
    BrokerFixture broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    BrokerSubscriber watcher(broker, "ui/status");
    QVERIFY(watcher.start());

    QProcess child;
    // Runs this same test binary as a child in --will-client mode, pointed at this broker.
    const QStringList self = selfCommand();
    child.start(self.first(), self.mid(1) + QStringList{"--will-client", QString::number(broker.port()),
                                                        "ui/status", "{\"service\": false}"});
    QVERIFY(child.waitForStarted());
    QByteArray output;
    // Output is accumulated across polls, since the word may arrive in more than one read.
    QTRY_VERIFY_WITH_TIMEOUT((output += child.readAllStandardOutput()).contains("connected"), 5000);
    // No will is published while the child is still connected.
    QVERIFY(watcher.messages().isEmpty());

    // SIGKILL gives the client no chance to send a DISCONNECT, so the broker publishes the will.
    child.kill();
    QVERIFY(child.waitForFinished());
    QVERIFY(watcher.waitForTopic("ui/status"));
    QCOMPARE(watcher.messages().at(0).payload, QByteArray("{\"service\": false}"));

    BrokerSubscriber late(broker, "ui/status");
    QVERIFY(late.start());
    QVERIFY(late.waitForTopic("ui/status"));
    // A late subscriber still gets the will, flagged as retained, so it was set with the retain
    // flag.
    QVERIFY(late.messages().at(0).retained);
    QCOMPARE(late.messages().at(0).payload, QByteArray("{\"service\": false}"));
}

void TestMqttClient::idleConnectionOutlivesKeepAlive()
{
    // The broker drops a client silent for 1.5 keep-alive intervals (5 s, the library's minimum):
    // the pings must go out while nothing else does. Slow by nature.
    BrokerFixture broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    MqttClient client;
    client.setPort(broker.port());
    client.connect();
    QTRY_VERIFY(client.isConnected());
    QSignalSpy disconnected(&client, &MqttClient::disconnected);
    // 8000 ms exceeds the broker's 7.5 s cutoff (1.5 × 5 s): no disconnection in that time shows
    // the pings went out.
    QVERIFY(!disconnected.wait(8000));
    QVERIFY(client.isConnected());
}

int main(int argc, char** argv)
{
    // Child mode is checked before any QCoreApplication exists, because runWillClient creates its
    // own. argc of 5 means the program, the flag, the port, the topic and the payload.
    if (argc == 5 && qstrcmp(argv[1], "--will-client") == 0)
        return runWillClient(argc, argv);
    QCoreApplication app(argc, argv);
    TestMqttClient test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mqttclient.moc"
