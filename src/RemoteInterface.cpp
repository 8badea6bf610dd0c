#include "RemoteInterface.h"

#include "Common/Config.h"
#include "Common/JsonText.h"
#include "Common/Logger.h"
#include "Common/MqttClient.h"
#include "GUIManagerLog.h"
#include "SessionManager.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonDocument>

using guimanagerlog::critical;
using guimanagerlog::info;
using guimanagerlog::warn;
using manager::clipped;

namespace {
// Member names whose values never reach a log line: the store's secrets as they appear in a
// sectioned JSON payload, and the validator's on-board-unit password.
QStringList secretFieldNames()
{
    // "obc" is a configuration QR's whole OBU address, password included.
    QStringList names{QStringLiteral("obu_password"), QStringLiteral("obc")};
    for (const QString& key : Config::secretKeys())
        names << key.mid(key.indexOf('/') + 1);
    return names;
}
} // namespace

RemoteInterface::RemoteInterface(Config& config, manager::MqttClient& mqtt, SessionManager& session,
                                 const QString& trialStateFile, QObject* parent)
    : QObject(parent), m_config(config), m_mqtt(mqtt), m_session(session),
      m_connectionTrial(config, trialStateFile)
{
    connect(&m_connectionTrial, &ConnectionTrial::rolledBack, this, &RemoteInterface::connectionRolledBack);
}

QString RemoteInterface::base() const
{
    return m_config.get("mqtt/base").toString();
}

void RemoteInterface::initMqtt()
{
    for (const QMetaObject::Connection& c : qAsConst(m_mqttConnections))
        disconnect(c);
    m_mqttConnections = {
        connect(&m_mqtt, &manager::MqttClient::connected, this,
                [this] {
                    info("Connected to MQTT broker");
                    m_connectionTrial.connected();
                    emit connected();
                    subscribeToTopics();
                    publishInfo();
                    publishStatus();
                    publishConfig();
                }),
        connect(&m_mqtt, &manager::MqttClient::disconnected, this,
                [this] {
                    warn("WARN: Disconnected from MQTT broker");
                    emit disconnected();
                }),
        connect(&m_mqtt, &manager::MqttClient::error, this,
                [](const QString& text) { critical("ERROR: " + text); }),
        connect(&m_mqtt, &manager::MqttClient::received, this, &RemoteInterface::processMqttMessage),
    };

    // With a user name the program has one identity on the broker (the device's broker makes the
    // user name the client id anyway), so its session outlives a restart: a change sent while it is
    // away waits there. Without one, each run is a client of its own.
    const QString user = m_config.get("mqtt/username").toString();
    m_mqtt.setClientId(user.isEmpty() ? QString("%1_%2")
                                            .arg(QCoreApplication::applicationName())
                                            .arg(QCoreApplication::applicationPid())
                                      : QString("%1_%2").arg(QCoreApplication::applicationName(), user));
    m_mqtt.setCleanSession(user.isEmpty());
    m_mqtt.setWillTopic(base() + "/status");
    m_mqtt.setWillMessage(R"({"service": false})");
    m_mqtt.setHostname(m_config.get("mqtt/host").toString());
    m_mqtt.setPort(m_config.get("mqtt/port").toUInt());
    m_mqtt.setUsername(user);
    m_mqtt.setPassword(m_config.get("mqtt/password").toString());
    m_mqtt.setSecretFields(secretFieldNames());
    // A connection (or attempt) with the old settings is replaced at once; owners see only the
    // new connection, so the screen stays as it is.
    if (m_mqtt.state() == manager::MqttClient::State::Disconnected)
        m_mqtt.connect();
    else
        m_mqtt.reconnect();
}

void RemoteInterface::subscribeToTopics()
{
    const QString b = base();
    for (const char* sub : {"/info/get", "/status/get", "/config/get"})
        m_mqtt.subscribe(b + sub, 0);
    // At least once: with the session kept, a change waits on the broker while the program is away.
    m_mqtt.subscribe(b + "/config/set", 1);
    // Its own status coming back proves that what it publishes reaches the broker's readers.
    m_mqtt.subscribe(b + "/status", 0);
}

void RemoteInterface::processMqttMessage(const QByteArray& data, const QByteArray& topicBytes, bool retained)
{
    const QString topic = QString::fromUtf8(topicBytes);
    if (!topic.contains(base()))
        return;
    if (topic == base() + "/status") {
        if (!retained)
            m_connectionTrial.statusEchoed();
        return;
    }
    const bool request = topic.contains("/info/get") || topic.contains("/status/get") ||
                         topic.contains("/config/get") || topic.contains("/config/set");
    if (request && retained) {
        // Kept by the broker, it would be applied again at every connection: never a request.
        warn("WARN: Ignoring a retained request on " + clipped(topic));
        return;
    }
    info("Message received : " + clipped(topic));
    qDebug().noquote() << "[GUIManager] Data : " + m_mqtt.loggable(data);
    if (topic.contains("/info/get")) {
        publishInfo();
    } else if (topic.contains("/status/get")) {
        publishStatus();
    } else if (topic.contains("/config/get")) {
        publishConfig();
    } else if (topic.contains("/config/set")) {
        QString error;
        const QJsonDocument doc = JsonText::parse(data, &error);
        if (!error.isEmpty())
            warn("WARN: Refusing the configuration change : " + error);
        else
            m_connectionTrial.applyRemoteChange(doc.object());
    }
}

bool RemoteInterface::publishJson(const QString& subTopic, const QJsonObject& object)
{
    return m_mqtt.publish(QJsonDocument(object).toJson(QJsonDocument::Indented), base() + subTopic, 0, false);
}

void RemoteInterface::publishInfo()
{
    publishJson("/info", {{"version", QCoreApplication::applicationVersion()}});
}

void RemoteInterface::publishStatus()
{
    // Retained: it replaces the will a crash left on the broker, so a late subscriber sees the
    // program as it is. The depot reads the PIN's state here: still the shipped one, and the
    // lock-outs since the last good login.
    const QJsonObject status{{"technician", m_session.sessionActive()},
                             {"service", true},
                             {"defaultPin", m_session.defaultPin()},
                             {"lockouts", m_session.lockouts()},
                             {"locked", m_session.locked()}};
    m_mqtt.publish(QJsonDocument(status).toJson(QJsonDocument::Indented), base() + "/status", 0, true);
}

void RemoteInterface::publishConfig()
{
    // Secrets travel masked (the store's JSON form never holds them in the clear).
    publishJson("/config", m_config.toJson());
}
