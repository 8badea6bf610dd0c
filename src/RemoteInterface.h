#pragma once

#include "ConnectionTrial.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QStringList>

class Config;
class SessionManager;
namespace manager {
class MqttClient;
} // namespace manager

// The program as a service on the broker, under its own base topic ("mqtt/base", read each time):
// announces its version, status and configuration, answers requests for them, takes configuration
// changes from remote (a change of the broker settings on trial) and leaves a will, so that others
// see when it dies. Logs as GUIManager, whose part of the program it is.
class RemoteInterface : public QObject
{
    Q_OBJECT
public:
    // trialStateFile keeps a trial of remote broker settings across a restart.
    RemoteInterface(Config& config, manager::MqttClient& mqtt, SessionManager& session,
                    const QString& trialStateFile, QObject* parent = nullptr);

    // Configures the client from the settings in force and connects it; again after one changes.
    void initMqtt();
    void publishInfo();
    void publishStatus();
    void publishConfig();
    // The validator service was heard: with the program's own status back, a connection is proved.
    void serviceHeard() { m_connectionTrial.serviceHeard(); }

signals:
    // The client connected (this object has not announced itself yet) or lost the broker.
    void connected();
    void disconnected();
    // A remote change of the broker settings did not connect in time; keys are those put back.
    void connectionRolledBack(const QStringList& keys);

private slots:
    void processMqttMessage(const QByteArray& data, const QByteArray& topic, bool retained);

private:
    void subscribeToTopics();
    bool publishJson(const QString& subTopic, const QJsonObject& object);
    QString base() const;

    Config& m_config;
    manager::MqttClient& m_mqtt;
    SessionManager& m_session;
    ConnectionTrial m_connectionTrial;
    QList<QMetaObject::Connection> m_mqttConnections;
};
