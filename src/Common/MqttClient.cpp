#include "Common/MqttClient.h"
#include "Common/Config.h"
#include "Common/JsonText.h"
#include "Common/Logger.h"

#include <QDebug>
#include <QHostAddress>
#include <QHostInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <mosquitto.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <utility>

namespace manager {

namespace {

const QString kTag = QStringLiteral("[MqttClient] ");

// The library keeps the connection alive with its own timer checks; once a second is plenty for a
// keep-alive counted in seconds.
constexpr int kMiscIntervalMillis = 1000;
// libmosquitto refuses keep-alive intervals below five seconds.
constexpr int kMinKeepAlive = 5;
// Packets read in one go before the event loop gets its turn again.
constexpr int kMaxPacketsPerWakeup = 64;

void initLibrary()
{
    static const bool done = [] {
        mosquitto_lib_init();
        // The library writes to its socket with write(): a broker that has gone away must not end
        // the program with SIGPIPE. Keep any handler the program installed itself.
        struct sigaction current = {};
        if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
            signal(SIGPIPE, SIG_IGN);
        return true;
    }();
    Q_UNUSED(done);
}

bool debugEnabled()
{
    return QLoggingCategory::defaultCategory()->isDebugEnabled();
}

void logDebug(const QString& text)
{
    qDebug().noquote() << kTag + text;
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// A member holds a secret when it bears one of the names, in any case, alone or as the last level
// of a whole key ("mqtt/password").
bool isSecretName(const QString& member, const QStringList& names)
{
    for (const QString& name : names)
        if (member.compare(name, Qt::CaseInsensitive) == 0 ||
            member.endsWith('/' + name, Qt::CaseInsensitive))
            return true;
    return false;
}

// Whether text may spell one of the names: in any case, or behind an escape ("\u0070assword").
bool mayMention(const QString& text, const QStringList& names)
{
    if (text.contains(QLatin1String("\\u")))
        return true;
    for (const QString& name : names)
        if (text.contains(name, Qt::CaseInsensitive))
            return true;
    return false;
}

QJsonValue maskSecrets(const QJsonValue& value, const QStringList& names)
{
    // A text may be JSON or "name=value" of its own: one that may name a secret is masked whole.
    if (value.isString())
        return mayMention(value.toString(), names) ? QJsonValue(Config::secretMask()) : value;
    if (value.isArray()) {
        QJsonArray array;
        for (const QJsonValue& item : value.toArray())
            array.append(maskSecrets(item, names));
        return array;
    }
    if (!value.isObject())
        return value;
    QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (isSecretName(it.key(), names))
            it.value() = Config::secretMask();
        else
            it.value() = maskSecrets(it.value(), names);
    }
    return object;
}

} // namespace

// libmosquitto calls these from inside its own loop functions; they only queue what happened.
struct MqttClientCallbacks
{
    static void onConnect(mosquitto*, void* obj, int rc)
    {
        MqttClient::Event event;
        event.kind = MqttClient::Event::Connack;
        event.code = rc;
        static_cast<MqttClient*>(obj)->m_events.append(event);
    }

    static void onDisconnect(mosquitto*, void* obj, int rc)
    {
        MqttClient::Event event;
        event.kind = MqttClient::Event::Disconnect;
        event.code = rc;
        static_cast<MqttClient*>(obj)->m_events.append(event);
    }

    static void onMessage(mosquitto*, void* obj, const mosquitto_message* message)
    {
        MqttClient::Event event;
        event.kind = MqttClient::Event::Message;
        event.topic = QString::fromUtf8(message->topic);
        event.retained = message->retain;
        // No service sends anything near the limit: a larger payload is not even copied, so no
        // parser ever sees it.
        if (message->payloadlen > MqttClient::kMaxPayloadBytes)
            event.code = message->payloadlen;
        else
            event.payload = QByteArray(static_cast<const char*>(message->payload), message->payloadlen);
        static_cast<MqttClient*>(obj)->m_events.append(event);
    }
};

MqttClient::MqttClient(QObject* parent) : QObject(parent)
{
    initLibrary();
    qRegisterMetaType<manager::MqttClient::State>("ClientState");

    // Precise: a coarse timer may fire 5 % early, and the retry delay is a promise.
    m_retryTimer = new QTimer(this);
    m_retryTimer->setSingleShot(true);
    m_retryTimer->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_retryTimer, &QTimer::timeout, this, &MqttClient::onReconnect);

    m_miscTimer = new QTimer(this);
    m_miscTimer->setInterval(kMiscIntervalMillis);
    QObject::connect(m_miscTimer, &QTimer::timeout, this, &MqttClient::onMiscTimer);
}

MqttClient::~MqttClient()
{
    // No DISCONNECT on the way out: the broker sees the program gone and publishes the last will,
    // which is what watchers of the will topic need to learn.
    releaseClient();
}

void MqttClient::setPort(quint32 port)
{
    // Handed to the library as 16 bits: 110263 would quietly become 44727.
    if (port == 0 || port > 65535) {
        qWarning().noquote() << kTag + "WARN: Ignoring invalid port " + QString::number(port) + ", keeping " +
                                    QString::number(port_);
        return;
    }
    port_ = port;
}

QString MqttClient::loggable(const QByteArray& payload) const
{
    if (m_secretFields.isEmpty() || !mayMention(QString::fromUtf8(payload), m_secretFields))
        return clipped(payload);
    QString error;
    const QJsonDocument doc = JsonText::parse(payload, &error);
    if (!error.isEmpty())
        return QString("(%1 bytes, not shown)").arg(payload.size());
    const QJsonValue masked =
        maskSecrets(doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object()), m_secretFields);
    return clipped(masked.isArray() ? QJsonDocument(masked.toArray()).toJson()
                                    : QJsonDocument(masked.toObject()).toJson());
}

void MqttClient::connect()
{
    qInfo().noquote() << kTag + "Connecting to host";
    logSettings();
    if (m_disconnecting) {
        // Our DISCONNECT is still on its way: connect as soon as the connection has closed.
        m_connectAfterDisconnect = true;
        return;
    }
    // An attempt under way or a live connection is left alone; new settings apply next time.
    if (m_state != State::Disconnected)
        return;
    startAttempt();
}

void MqttClient::reconnect()
{
    switch (m_state) {
    case State::Disconnected:
        connect();
        return;
    case State::Connecting:
        qInfo().noquote() << kTag + "Reconnecting to host";
        logSettings();
        startAttempt();
        return;
    case State::Connected:
        qInfo().noquote() << kTag + "Reconnecting to host";
        logSettings();
        m_quietReconnect = true;
        if (!m_disconnecting)
            disconnect();
        return;
    }
}

void MqttClient::logSettings()
{
    if (!connectionTimer) {
        connectionTimer = new QTimer(this);
        connectionTimer->setTimerType(Qt::PreciseTimer);
        QObject::connect(connectionTimer, &QTimer::timeout, this, &MqttClient::onTimeout);
    }
    logDebug("Applying client configuration:");
    logDebug("Retry interval millis: " + QString::number(retryMillis));
    connectionTimer->setInterval(retryMillis);

    logDebug("Applying client configuration:");
    logDebug("Hostname: " + clipped(hostname_));
    logDebug("Port    : " + QString::number(port_));
    logDebug("Username: " + clipped(username_));
    logDebug("CleanSession: " + boolText(cleanSession));
    logDebug("Client Id   : " + clipped(clientId));
    logDebug("Keepalive   : " + QString::number(keepAlive));
    logDebug("Will Message: " + clipped(willMessage));
    logDebug("Will QoS    : " + QString::number(willQos));
    logDebug("Will Retain : " + boolText(willRetain));
    logDebug("Will Topic  : " + clipped(willTopic));
}

void MqttClient::startAttempt()
{
    // Drops whatever connection or attempt there was.
    const bool created = createClient();
    if (encrypted)
        qWarning().noquote() << kTag + "Encryption not yet supported";

    if (m_state == State::Connecting)
        connectionTimer->start(); // a fresh attempt gets the whole watchdog interval
    else
        setState(State::Connecting);
    if (!created) {
        // Only an empty client id without a clean session makes the library refuse; a broker
        // would reject that identifier just the same.
        failLater(ClientError::IdRejected);
        return;
    }
    startLookup();
}

void MqttClient::disconnect()
{
    qInfo().noquote() << kTag + "Disconnecting from host";
    if (m_state == State::Connected && client) {
        if (m_disconnecting)
            return;
        // The DISCONNECT packet may still sit in the queue: the loop keeps running until the
        // library reports the connection closed, or the broker would publish the last will.
        m_disconnecting = true;
        const int rc = mosquitto_disconnect(client);
        if (!handleEvents())
            return;
        if (rc != MOSQ_ERR_SUCCESS && m_disconnecting) {
            releaseClient();
            disconnectDone(ClientError::NoError);
            return;
        }
        updateWriteNotifier();
    } else if (m_state == State::Connecting) {
        releaseClient();
        setState(State::Disconnected);
    }
}

void MqttClient::disconnectDone(ClientError e)
{
    m_disconnecting = false;
    const bool quiet = std::exchange(m_quietReconnect, false);
    const bool again = std::exchange(m_connectAfterDisconnect, false);
    if (quiet) {
        // Asked for: the owners see only the new connection.
        startAttempt();
        return;
    }
    setState(State::Disconnected);
    onError(e);
    if (again && m_state == State::Disconnected) {
        m_retryTimer->stop();
        startAttempt();
    }
}

void MqttClient::subscribe(const QString& topic, quint8 qos)
{
    // Owners subscribe again on every connection: the list must not grow with them.
    auto it = std::find_if(subsTopics.begin(), subsTopics.end(),
                           [&topic](const QPair<QString, quint8>& entry) { return entry.first == topic; });
    if (it != subsTopics.end()) {
        if (it->second == qos)
            return; // in place, and renewed on every connection
        it->second = qos;
    } else {
        subsTopics.append({topic, qos});
    }
    if (client && m_state == State::Connected && !m_disconnecting)
        subscribeNow(topic, qos);
}

bool MqttClient::publish(const QByteArray& data, const QString& topic, quint8 qos, bool retain)
{
    // Behind a queued DISCONNECT the broker would never see it.
    if (!client || m_state != State::Connected || m_disconnecting)
        return false;
    if (debugEnabled())
        logDebug("Publishing to topic '" + clipped(topic) + "' with Qos = " + QString::number(qos) +
                 " and Retain = " + boolText(retain) + ":\n" + loggable(data));
    const int rc = mosquitto_publish(client, nullptr, topic.toUtf8().constData(), data.size(),
                                     data.constData(), qos, retain);
    updateWriteNotifier();
    if (rc != MOSQ_ERR_SUCCESS) {
        emit error("Publish to " + topic + " failed.");
        return false;
    }
    return true;
}

void MqttClient::onConnected()
{
    qInfo().noquote() << kTag + "Connected to broker " + clipped(hostname_);
    // Copy: a slot may subscribe while the list is being renewed.
    const auto topics = subsTopics;
    for (const auto& entry : topics) {
        if (m_state != State::Connected)
            break;
        subscribeNow(entry.first, entry.second);
    }
}

void MqttClient::onDisconnected()
{
    qInfo().noquote() << kTag + "Disconnected from broker " + clipped(hostname_);
}

void MqttClient::onStateChanged(manager::MqttClient::State state)
{
    switch (state) {
    case State::Connecting:
        logDebug("State is Connecting.");
        if (connectionTimer)
            connectionTimer->start();
        break;
    case State::Connected:
        logDebug("State is Connected.");
        if (connectionTimer)
            connectionTimer->stop();
        break;
    case State::Disconnected:
        logDebug("State is Disconnected.");
        if (connectionTimer)
            connectionTimer->stop();
        m_retryTimer->start(retryMillis);
        break;
    }
}

void MqttClient::onTimeout()
{
    // The attempt hangs (a listener that never answers, a lost SYN): cut it off.
    if (m_state != State::Connecting)
        return;
    failAttempt(ClientError::TransportInvalid);
}

void MqttClient::onReconnect()
{
    if (m_state == State::Disconnected)
        connect();
}

void MqttClient::onReceived(const QByteArray& message, const QString& topic, bool retained)
{
    if (debugEnabled())
        logDebug("Received on topic: " + clipped(topic) + (retained ? " (retained)\n" : "\n") +
                 loggable(message));
    emit received(message, topic.toUtf8(), retained);
}

void MqttClient::onError(ClientError e)
{
    QString text;
    switch (e) {
    case ClientError::NoError:
        return;
    case ClientError::InvalidProtocolVersion:
        text = "Invalid protocol version: " + QString::number(MQTT_PROTOCOL_V311) + ". " +
               "Broker does not accept a connection using the " + "specified protocol version.";
        break;
    case ClientError::IdRejected:
        text = "Id rejected: " + clipped(clientId) + ". " +
               "The client ID is malformed. This might be related to " + "its length.";
        break;
    case ClientError::ServerUnavailable:
        text = "Server unavailable: " + clipped(hostname_) + ":" + QString::number(port_) + ". " +
               "The network connection has been established, but the " +
               "service is unavailable on the broker side.";
        break;
    case ClientError::BadUsernameOrPassword:
        text = QStringLiteral("Bad username or password. The data in the username or ") +
               "password is malformed.";
        break;
    case ClientError::NotAuthorized:
        text = "Not authorized: " + clipped(clientId) + ". " + "The client is not authorized to connect.";
        break;
    case ClientError::TransportInvalid:
        text = QStringLiteral("Transport invalid: ") + "The underlying transport caused an error. For " +
               "example, the connection might have been interrupted " + "unexpectedly.";
        break;
    case ClientError::ProtocolViolation:
        text = QStringLiteral("Protocol violation:") + "The client encountered a protocol violation, and " +
               "therefore closed the connection.";
        break;
    default:
        text = QStringLiteral("Unknown error.");
        break;
    }
    qWarning().noquote() << kTag + text;
    emit error(QStringLiteral("Mqtt client error"));
}

void MqttClient::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    onStateChanged(state);
    if (state == State::Connected) {
        // Subscriptions first, then the owners' requests: an answer to a "/get" sent from a
        // connected() slot must find the subscription for it already in place.
        onConnected();
        if (m_state == State::Connected)
            emit connected();
    } else if (state == State::Disconnected) {
        emit disconnected();
        onDisconnected();
    }
}

void MqttClient::subscribeNow(const QString& topic, quint8 qos)
{
    qInfo().noquote() << kTag + "Subscribing to '" + clipped(topic) + "' with QoS = " + QString::number(qos);
    const int rc = mosquitto_subscribe(client, nullptr, topic.toUtf8().constData(), qos);
    updateWriteNotifier();
    if (rc != MOSQ_ERR_SUCCESS)
        emit error("Subscription to " + topic + " failed.");
}

bool MqttClient::createClient()
{
    releaseClient();
    const QByteArray id = clientId.toUtf8();
    // An empty id goes to the library as none: it then makes one up, as a broker would.
    client = mosquitto_new(id.isEmpty() ? nullptr : id.constData(), cleanSession, this);
    if (!client)
        return false;
    ++m_generation;

    mosquitto_int_option(client, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_int_option(client, MOSQ_OPT_TCP_NODELAY, 1);
    const QByteArray user = username_.toUtf8();
    const QByteArray pass = password_.toUtf8();
    if (!user.isEmpty())
        mosquitto_username_pw_set(client, user.constData(), pass.isEmpty() ? nullptr : pass.constData());
    if (!willTopic.isEmpty())
        mosquitto_will_set(client, willTopic.toUtf8().constData(), willMessage.size(),
                           willMessage.constData(), willQos, willRetain);
    mosquitto_connect_callback_set(client, &MqttClientCallbacks::onConnect);
    mosquitto_disconnect_callback_set(client, &MqttClientCallbacks::onDisconnect);
    mosquitto_message_callback_set(client, &MqttClientCallbacks::onMessage);
    return true;
}

void MqttClient::startLookup()
{
    m_addresses.clear();
    m_addressIndex = 0;
    QHostAddress literal;
    if (literal.setAddress(hostname_)) {
        m_addresses.append(literal.toString());
        connectToAddress();
        return;
    }
    // The library would resolve the name itself, blocking the event loop meanwhile.
    m_lookupId = QHostInfo::lookupHost(hostname_, this, [this](const QHostInfo& info) {
        QStringList addresses;
        for (const QHostAddress& address : info.addresses())
            addresses.append(address.toString());
        onHostResolved(info.lookupId(), addresses, info.error() != QHostInfo::NoError);
    });
}

void MqttClient::onHostResolved(int lookupId, const QStringList& addresses, bool failed)
{
    if (lookupId != m_lookupId || m_state != State::Connecting)
        return;
    m_lookupId = -1;
    if (failed || addresses.isEmpty()) {
        failAttempt(ClientError::TransportInvalid);
        return;
    }
    m_addresses = addresses;
    m_addressIndex = 0;
    connectToAddress();
}

void MqttClient::connectToAddress()
{
    while (m_addressIndex < m_addresses.size()) {
        const QByteArray host = m_addresses.at(m_addressIndex).toUtf8();
        m_socketUp = false;
        const int rc = mosquitto_connect_async(client, host.constData(), int(quint16(port_)),
                                               qMax(int(keepAlive), kMinKeepAlive));
        if (rc == MOSQ_ERR_SUCCESS && mosquitto_socket(client) >= 0) {
            watchSocket();
            handleEvents();
            return;
        }
        // Refused at once (usual on the loopback): try the next address of the name.
        ++m_addressIndex;
    }
    failLater(ClientError::TransportInvalid);
}

void MqttClient::watchSocket()
{
    dropSocketWatch();
    // The socket is new on every connection (possibly under an old number): new notifiers too.
    const int fd = mosquitto_socket(client);
    m_readNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    QObject::connect(m_readNotifier, &QSocketNotifier::activated, this, &MqttClient::onReadable);
    m_writeNotifier = new QSocketNotifier(fd, QSocketNotifier::Write, this);
    QObject::connect(m_writeNotifier, &QSocketNotifier::activated, this, &MqttClient::onWritable);
    m_miscTimer->start();
    updateWriteNotifier();
}

void MqttClient::dropSocketWatch()
{
    // deleteLater: this may run inside one of the notifiers' own activations.
    for (QSocketNotifier** notifier : {&m_readNotifier, &m_writeNotifier}) {
        if (*notifier) {
            (*notifier)->setEnabled(false);
            (*notifier)->disconnect(this);
            (*notifier)->deleteLater();
            *notifier = nullptr;
        }
    }
    m_miscTimer->stop();
}

void MqttClient::releaseClient()
{
    if (m_lookupId != -1) {
        QHostInfo::abortHostLookup(m_lookupId);
        m_lookupId = -1;
    }
    dropSocketWatch();
    if (client) {
        mosquitto_destroy(client);
        client = nullptr;
    }
    m_events.clear();
    m_refusal = ClientError::NoError;
    m_disconnecting = false;
    ++m_generation;
}

void MqttClient::failLater(ClientError e)
{
    // Reported from the event loop, as any other failure: connect() itself never emits, so a
    // slot reacting to the failure cannot recurse into it.
    const quint64 generation = m_generation;
    QTimer::singleShot(0, this, [this, e, generation] {
        if (generation == m_generation && m_state == State::Connecting)
            failAttempt(e);
    });
}

void MqttClient::failAttempt(ClientError e)
{
    releaseClient();
    setState(State::Disconnected);
    onError(e);
}

bool MqttClient::handleEvents()
{
    // Nested calls (a slot publishing while an event is handled) leave the queue to the outer one,
    // so signals keep the order in which the broker sent them.
    if (m_handlingEvents)
        return true;
    QPointer<MqttClient> self(this);
    m_handlingEvents = true;
    while (!m_events.isEmpty()) {
        const Event event = m_events.takeFirst();
        handleEvent(event);
        if (!self)
            return false;
    }
    m_handlingEvents = false;
    return true;
}

void MqttClient::handleEvent(const Event& event)
{
    switch (event.kind) {
    case Event::Connack:
        if (event.code == 0) {
            setState(State::Connected);
            return;
        }
        switch (event.code) {
        case 1:
            m_refusal = ClientError::InvalidProtocolVersion;
            break;
        case 2:
            m_refusal = ClientError::IdRejected;
            break;
        case 3:
            m_refusal = ClientError::ServerUnavailable;
            break;
        case 4:
            m_refusal = ClientError::BadUsernameOrPassword;
            break;
        case 5:
            m_refusal = ClientError::NotAuthorized;
            break;
        default:
            m_refusal = ClientError::UnknownError;
            break;
        }
        return;
    case Event::Disconnect: {
        dropSocketWatch();
        if (m_disconnecting) {
            disconnectDone(ClientError::NoError);
            return;
        }
        ClientError e = m_refusal;
        m_refusal = ClientError::NoError;
        if (e == ClientError::NoError) {
            switch (event.code) {
            case MOSQ_ERR_SUCCESS:
                break;
            case MOSQ_ERR_PROTOCOL:
            case MOSQ_ERR_MALFORMED_PACKET:
            case MOSQ_ERR_MALFORMED_UTF8:
            case MOSQ_ERR_DUPLICATE_PROPERTY:
            case MOSQ_ERR_OVERSIZE_PACKET:
            case MOSQ_ERR_PAYLOAD_SIZE:
                e = ClientError::ProtocolViolation;
                break;
            case MOSQ_ERR_NOMEM:
                e = ClientError::UnknownError;
                break;
            default:
                // Refused, reset or closed by the peer, keep-alive expired.
                e = ClientError::TransportInvalid;
                break;
            }
        }
        // No connection on this address: the name may have another one.
        if (m_state == State::Connecting && e == ClientError::TransportInvalid &&
            m_addressIndex + 1 < m_addresses.size()) {
            ++m_addressIndex;
            connectToAddress();
            return;
        }
        setState(State::Disconnected);
        onError(e);
        return;
    }
    case Event::Message:
        if (event.code > 0) {
            qWarning().noquote() << kTag + QString("Dropped a message of %1 bytes on topic %2 (limit %3)")
                                               .arg(event.code)
                                               .arg(clipped(event.topic))
                                               .arg(kMaxPayloadBytes);
            return;
        }
        onReceived(event.payload, event.topic, event.retained);
        return;
    }
}

void MqttClient::onReadable()
{
    if (!client)
        return;
    QPointer<MqttClient> self(this);
    const quint64 generation = m_generation;
    for (int i = 0; i < kMaxPacketsPerWakeup; ++i) {
        errno = 0;
        const int rc = mosquitto_loop_read(client, 1);
        const int readErrno = errno;
        if (!handleEvents() || !self)
            return;
        if (generation != m_generation || !client || !m_readNotifier)
            return;
        // One packet per call; stop once the socket has nothing more to give.
        if (rc != MOSQ_ERR_SUCCESS || readErrno == EAGAIN || readErrno == EWOULDBLOCK)
            break;
    }
    updateWriteNotifier();
}

void MqttClient::onWritable()
{
    if (!client)
        return;
    m_socketUp = true;
    mosquitto_loop_write(client, 1);
    if (!handleEvents())
        return;
    updateWriteNotifier();
}

void MqttClient::onMiscTimer()
{
    if (!client)
        return;
    mosquitto_loop_misc(client);
    if (!handleEvents())
        return;
    updateWriteNotifier();
}

void MqttClient::updateWriteNotifier()
{
    if (!m_writeNotifier)
        return;
    // Until the handshake completes the socket is watched for writable regardless: that is how a
    // non-blocking connect reports its outcome.
    const bool want =
        client && mosquitto_socket(client) >= 0 && (!m_socketUp || mosquitto_want_write(client));
    if (m_writeNotifier->isEnabled() != want)
        m_writeNotifier->setEnabled(want);
}

} // namespace manager
