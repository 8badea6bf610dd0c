#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

class QSocketNotifier;
class QTimer;
struct mosquitto;
struct mosquitto_message;

namespace manager {

// The program's one broker connection, on libmosquitto driven from the Qt event loop (no library
// thread). Keeps itself connected: a watchdog cuts hanging attempts, a retry follows every
// disconnection, and every subscription ever requested is renewed on each connection, before
// connected() is emitted. Failures are always reported from the event loop, never from inside
// connect(). Destroying the client sends no DISCONNECT: the broker publishes the last will.
// reconnect() applies changed settings at once and, when it succeeds, is seen by the owners only
// as a new connected(): no disconnected(), no error.
class MqttClient : public QObject
{
    Q_OBJECT
public:
    enum class State { Disconnected, Connecting, Connected };
    Q_ENUM(State)

    // Payloads above this size are dropped unread, with a warning.
    static constexpr int kMaxPayloadBytes = 256 * 1024;

    explicit MqttClient(QObject* parent = nullptr);
    ~MqttClient() override;

    void setHostname(const QString& hostname) { hostname_ = hostname; }
    // A port outside 1..65535 is refused with a warning; the one in force stays.
    void setPort(quint32 port);
    void setUsername(const QString& username) { username_ = username; }
    void setPassword(const QString& password) { password_ = password; }
    void setRetryMillis(unsigned millis) { retryMillis = int(millis); }
    void setEncrypted(bool encrypted) { this->encrypted = encrypted; }
    void setCleanSession(bool clean) { cleanSession = clean; }
    void setClientId(const QString& id) { clientId = id; }
    void setKeepAlive(quint8 seconds) { keepAlive = seconds; }
    void setWillMessage(const QByteArray& message) { willMessage = message; }
    void setWillQoS(quint8 qos) { willQos = qos; }
    void setWillRetain(bool retain) { willRetain = retain; }
    void setWillTopic(const QString& topic) { willTopic = topic; }
    // Members of these names are masked wherever a payload is logged: at any depth of a JSON
    // payload, in any case, escaped or as the last level of a whole key ("mqtt/password"), and so
    // is any text within that may name one. A payload that may name one and does not parse is not
    // logged at all.
    void setSecretFields(const QStringList& names) { m_secretFields = names; }
    // The payload as it may appear in a log line.
    QString loggable(const QByteArray& payload) const;

    State state() const { return m_state; }
    bool isConnected() const { return m_state == State::Connected; }

public slots:
    void connect();
    void disconnect();
    // Drops the connection (or the attempt under way) and connects again with the current
    // settings, without waiting for the retry delay.
    void reconnect();
    void subscribe(const QString& topic, quint8 qos = 0);
    bool publish(const QByteArray& data, const QString& topic, quint8 qos = 0, bool retain = false);

signals:
    void connected();
    void disconnected();
    // retained: the broker kept the message and hands it over on subscription; a live message is
    // never marked so.
    void received(const QByteArray& data, const QByteArray& from, bool retained);
    void error(const QString& error);

private slots:
    void onConnected();
    void onDisconnected();
    void onStateChanged(manager::MqttClient::State state);
    void onTimeout();
    void onReconnect();
    void onReceived(const QByteArray& message, const QString& topic, bool retained);

private:
    // The library's callbacks only queue what happened; the queue is handled once the library call
    // has returned, so slots may call back into this object (publish from a received slot) safely.
    friend struct MqttClientCallbacks;

    enum class ClientError {
        NoError = 0,
        InvalidProtocolVersion = 1,
        IdRejected = 2,
        ServerUnavailable = 3,
        BadUsernameOrPassword = 4,
        NotAuthorized = 5,
        TransportInvalid = 256,
        ProtocolViolation,
        UnknownError
    };
    struct Event
    {
        enum Kind { Connack, Disconnect, Message } kind;
        int code = 0;
        bool retained = false;
        QByteArray payload;
        QString topic;
    };

    void onError(ClientError e);
    void setState(State state);
    void logSettings();
    void startAttempt();
    void disconnectDone(ClientError e);
    void subscribeNow(const QString& topic, quint8 qos);
    bool createClient();
    void startLookup();
    void onHostResolved(int lookupId, const QStringList& addresses, bool failed);
    void connectToAddress();
    void watchSocket();
    void dropSocketWatch();
    void releaseClient();
    void failAttempt(ClientError e);
    void failLater(ClientError e);
    bool handleEvents();
    void handleEvent(const Event& event);
    void onReadable();
    void onWritable();
    void onMiscTimer();
    void updateWriteNotifier();

    QString hostname_ = QStringLiteral("127.0.0.1");
    quint32 port_ = 1883;
    QString username_;
    QString password_;
    int retryMillis = 3000;
    bool encrypted = false;
    bool cleanSession = true;
    QString clientId;
    quint8 keepAlive = 5;
    QByteArray willMessage;
    quint8 willQos = 2;
    bool willRetain = true;
    QString willTopic;

    QStringList m_secretFields;

    // Each topic filter once, with the QoS last asked for, in the order first requested.
    QList<QPair<QString, quint8>> subsTopics;
    QTimer* connectionTimer = nullptr;
    mosquitto* client = nullptr;
    State m_state = State::Disconnected;

    QTimer* m_retryTimer = nullptr;
    QTimer* m_miscTimer = nullptr;
    QSocketNotifier* m_readNotifier = nullptr;
    QSocketNotifier* m_writeNotifier = nullptr;
    int m_lookupId = -1;
    QStringList m_addresses;
    int m_addressIndex = 0;
    // False until the socket first reports writable: the TCP handshake is still under way.
    bool m_socketUp = false;
    // Set when the broker refused the connection; reported once the connection has closed.
    ClientError m_refusal = ClientError::NoError;
    QList<Event> m_events;
    bool m_handlingEvents = false;
    // Bumped whenever a connection is dropped by us; events of an older one are ignored.
    quint64 m_generation = 0;
    // Our DISCONNECT is on its way; the connection is no longer used.
    bool m_disconnecting = false;
    // What follows once it has closed: a connect() that came meanwhile, or a reconnect().
    bool m_connectAfterDisconnect = false;
    bool m_quietReconnect = false;
};

} // namespace manager
