#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QProcess;
class QTemporaryDir;

// A private mosquitto broker for one test: its own configuration in a temporary directory, a free
// port on 127.0.0.1, no persistence (a restart forgets retained messages). The broker process dies
// with the fixture, and with the test process should that crash.
//
//     BrokerFixture broker;
//     QVERIFY2(broker.start(), qPrintable(broker.errorString()));
//     client.setPort(broker.port());
//     broker.publish("tessel/board/status", R"({"service": true})");
//     broker.stop();          // the clients see the connection drop
//     QVERIFY(broker.restart());  // same port, same configuration
class BrokerFixture
{
public:
    BrokerFixture();
    ~BrokerFixture();
    BrokerFixture(const BrokerFixture&) = delete;
    BrokerFixture& operator=(const BrokerFixture&) = delete;

    // Anonymous broker; returns once it accepts connections.
    bool start();
    // Broker with a password file holding this one user; anonymous clients are refused.
    bool start(const QString& user, const QString& password);
    // Broker with this configuration, in which "@PORT@" stands for the fixture's port; the fixture
    // adds no persistence and logging to stderr (and,
    // run as root, stays root). publish() and BrokerSubscriber log in as user (none when empty).
    bool startWithConfig(const QString& config, const QString& user = QString(),
                         const QString& password = QString());
    // Who publish() and BrokerSubscriber log in as from now on (subscribers already started keep
    // theirs), and further mosquitto_pub/mosquitto_sub options (certificates for TLS).
    void setCredentials(const QString& user, const QString& password);
    void setClientOptions(const QStringList& options) { m_clientOptions = options; }
    QStringList clientOptions() const { return m_clientOptions; }

    // Terminates the broker (SIGTERM, then SIGKILL); connected clients see the connection drop.
    void stop();
    // Kills the broker at once (SIGKILL), as a crash would: no orderly goodbye to the clients.
    void kill();
    // Starts the stopped broker again on the same port with the same configuration.
    bool restart();
    // Asks the running broker to read its configuration and certificate files again (SIGHUP), as
    // an operator reloads it; returns once it has done so. Connected clients stay connected.
    bool reload();
    bool isRunning() const;

    QString host() const { return QStringLiteral("127.0.0.1"); }
    quint16 port() const { return m_port; }
    // Credentials of the password-file broker (empty for the anonymous one); publish() and
    // BrokerSubscriber use them.
    QString user() const { return m_user; }
    QString password() const { return m_password; }

    // Why start() or restart() failed, with the broker's own output.
    QString errorString() const { return m_error; }
    // Everything the broker printed so far: connections ("New client connected from 127.0.0.1:40000
    // as kestrel (p2, c1, k5, u'operator')."), subscriptions ("kestrel 0 tessel/board/status"),
    // disconnections. Kept across restarts.
    QString log() const;

    // Publishes one message with mosquitto_pub and returns once it has been sent. An empty
    // payload is sent as a zero-length message (with retain: clears the retained message).
    bool publish(const QString& topic, const QByteArray& payload, bool retain = false, int qos = 0) const;

    // A TCP port on 127.0.0.1 that nobody listens on right now.
    static quint16 freePort();

private:
    // A fresh directory and log for a new broker, the clients' login remembered.
    bool prepare(const QString& user, const QString& password);
    bool writeAndLaunch(const QString& config);
    bool launch();
    bool waitListening(int timeoutMillis);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_process;
    QString m_config;
    quint16 m_port = 0;
    QString m_user;
    QString m_password;
    QStringList m_clientOptions;
    QString m_error;
    mutable QByteArray m_log;
};

// A mosquitto_sub on one or more topic filters of a BrokerFixture, collecting what arrives (retained
// messages included, flagged as such) in arrival order.
//
//     BrokerSubscriber sub(broker, "tessel/ui/#");
//     QVERIFY(sub.start());                  // returns once the broker confirmed the subscription
//     ... make the code under test publish ...
//     QVERIFY(sub.waitForTopic("tessel/ui/status"));
//     QCOMPARE(sub.messages("tessel/ui/status").last().payload, QByteArray(R"({"service": false})"));
class BrokerSubscriber
{
public:
    struct Message
    {
        QString topic;
        QByteArray payload;
        bool retained = false;
    };

    BrokerSubscriber(const BrokerFixture& broker, const QString& filter);
    BrokerSubscriber(const BrokerFixture& broker, const QStringList& filters);
    ~BrokerSubscriber();
    BrokerSubscriber(const BrokerSubscriber&) = delete;
    BrokerSubscriber& operator=(const BrokerSubscriber&) = delete;

    // Starts mosquitto_sub and waits until the broker has acknowledged the subscription.
    bool start(int timeoutMillis = 5000);
    void stop();

    // Messages received so far (the event loop must have run: the wait functions run it).
    QList<Message> messages() const { return m_messages; }
    QList<Message> messages(const QString& topic) const;
    int count() const { return m_messages.size(); }
    void clear() { m_messages.clear(); }

    // Run the event loop until at least `total` messages, or one on `topic`, have arrived.
    bool waitForCount(int total, int timeoutMillis = 5000);
    bool waitForTopic(const QString& topic, int timeoutMillis = 5000);

private:
    void readOutput();

    const BrokerFixture& m_broker;
    QStringList m_filters;
    std::unique_ptr<QProcess> m_process;
    QByteArray m_pending;
    QList<Message> m_messages;
    bool m_subscribed = false;
};
