/*
 * Proxies the network service: the info route keeps the service version, and the status route
 * copies state, connectivity, host name and primary connection, signalling the first three only on
 * change. The Ethernet proxy is created on the same client and base, with this object as its
 * parent.
 */
#include "Peripheral/Network.h"
#include "Common/Logger.h"

namespace manager {

Network::Network(MqttClient& mqtt, const QString& base, QObject* parent)
    : ServiceProxy(mqtt, base, parent), m_primary(this), m_ethernet(new Ethernet(mqtt, base, this))
{
    Options options;
    options.logTag = "[Network] ";
    options.emptyPayloadAsObject = true;
    setOptions(options);
    QObject::connect(&m_mqtt, &MqttClient::connected, this, &Network::refresh);
    subscribe();
}

void Network::subscribe()
{
    addRoute("/info", [this](const QJsonObject& o, const QString& t) { onInfoReceived(o, t); });
    addRoute("/status", [this](const QJsonObject& o, const QString& t) { onStatusReceived(o, t); });
    subscribeRoutes();
}

// The service publishes its state on its own; there is nothing to ask for.
void Network::refresh()
{
    logInfo("Refreshing data");
}

void Network::monitor(int msec)
{
    startMonitor(msec);
}

void Network::onInfoReceived(const QJsonObject& object, const QString& topic)
{
    logInfo("Processing info topic " + clipped(topic));
    // No signal follows; the version has no property and is read through version().
    m_version = object.value("service").toObject().value("version").toString();
}

void Network::onStatusReceived(const QJsonObject& object, const QString& topic)
{
    logInfo("Processing status topic " + clipped(topic));
    const QString state = object.value("stateStr").toString();
    if (state != m_connectionState) {
        m_connectionState = state;
        emit connectionStateChanged();
    }
    const QString connectivity = object.value("connectivityStr").toString();
    if (connectivity != m_connectivity) {
        m_connectivity = connectivity;
        emit connectivityChanged();
    }
    const QString hostname = object.value("hostname").toString();
    if (hostname != m_hostname) {
        m_hostname = hostname;
        emit hostnameChanged();
    }
    // The primary connection is refilled and signalled after every status message; Connection
    // itself emits only for fields that differ.
    m_primary.fromMap(object.value("primaryConnection").toObject().toVariantMap());
    emit primaryConnectionChanged();
}

} // namespace manager
