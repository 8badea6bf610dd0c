/*
 * Declares the network proxy and its QML properties; the primary connection is held by value and
 * the Ethernet proxy by pointer as a child object.
 */
#pragma once

#include "Peripheral/Connection.h"
#include "Peripheral/Ethernet.h"
#include "Peripheral/ServiceProxy.h"

#include <QString>

namespace manager {

// The network-manager service: overall state, connectivity, host name and the primary connection,
// shown as reported. Owns the Ethernet proxy, which shares its base topic.
class Network : public ServiceProxy
{
    Q_OBJECT
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY isConnectedChanged)
    Q_PROPERTY(QString connectionState READ connectionState NOTIFY connectionStateChanged)
    Q_PROPERTY(QString connectivity READ connectivity NOTIFY connectivityChanged)
    Q_PROPERTY(QString hostname READ hostname NOTIFY hostnameChanged)
    Q_PROPERTY(manager::Connection* primaryConnection READ primaryConnection NOTIFY primaryConnectionChanged)
    Q_PROPERTY(manager::Ethernet* ethernet READ ethernet NOTIFY ethernetChanged)
public:
    Network(MqttClient& mqtt, const QString& base, QObject* parent = nullptr);

    bool isConnected() const { return m_isConnected; }
    QString connectionState() const { return m_connectionState; }
    QString connectivity() const { return m_connectivity; }
    QString hostname() const { return m_hostname; }
    QString version() const { return m_version; }
    // Returns the held object, so QML keeps one connection object whose fields change in place.
    Connection* primaryConnection() { return &m_primary; }
    Ethernet* ethernet() const { return m_ethernet; }

public slots:
    void refresh();
    void monitor(int msec);

signals:
    void isConnectedChanged();
    void connectionStateChanged();
    void connectivityChanged();
    void hostnameChanged();
    void primaryConnectionChanged();
    void ethernetChanged();

protected:
    // Monitor ticks land here, and refresh only logs because there is nothing to ask for.
    void refreshNow() override { refresh(); }

private:
    void subscribe();
    void onInfoReceived(const QJsonObject& object, const QString& topic);
    void onStatusReceived(const QJsonObject& object, const QString& topic);

    bool m_isConnected = false;
    QString m_status;
    QString m_connectionState;
    QString m_connectivity;
    QString m_version;
    QString m_hostname;
    Connection m_primary;
    // Created in the constructor with this object as parent, so Qt deletes it together with the
    // network proxy.
    Ethernet* m_ethernet = nullptr;
};

} // namespace manager
