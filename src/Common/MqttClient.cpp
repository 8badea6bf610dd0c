// Placeholder until the libmosquitto binding lands: never connects.
#include "Common/MqttClient.h"

namespace manager {

MqttClient::MqttClient(QObject* parent) : QObject(parent) {}
MqttClient::~MqttClient() = default;
void MqttClient::connect() {}
void MqttClient::disconnect() {}
void MqttClient::subscribe(const QString& topic, quint8 qos)
{
    subsTopics.append({topic, qos});
}
bool MqttClient::publish(const QByteArray&, const QString&, quint8, bool)
{
    return false;
}
void MqttClient::onConnected() {}
void MqttClient::onDisconnected() {}
void MqttClient::onStateChanged(manager::MqttClient::State) {}
void MqttClient::onTimeout() {}
void MqttClient::onReconnect() {}
void MqttClient::onReceived(const QByteArray&, const QString&) {}

} // namespace manager
