#pragma once

#include "Common/MqttClient.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

namespace sim {

// The shape every simulated device service shares: a base topic, the request topics it answers
// and the state topics it publishes. Messages are read leniently, as a real service would:
// an empty payload is an empty object and unparsable text is dropped with a warning.
class SimulatedService : public QObject
{
    Q_OBJECT
public:
    SimulatedService(manager::MqttClient& mqtt, const QString& base, QObject* parent = nullptr);

    QString base() const { return m_base; }

    // Every state topic of the service, as after a (re)connection.
    virtual void publishAll() = 0;

    // Subscribe every request topic; the client renews them on each connection.
    void subscribeRequests();

protected:
    using Handler = std::function<void(const QJsonObject& request)>;

    // Route a full topic to its handler.
    void addRoute(const QString& topic, Handler handler);
    // Answer base + subTopic + "/get" by calling the publisher of base + subTopic.
    void addGetRoute(const QString& subTopic, std::function<void()> publisher);

    // Indented JSON, QoS 0, not retained. Quiet publications (heartbeats) log at debug level.
    bool publish(const QString& topic, const QJsonObject& object, bool quiet = false);
    bool publishEmpty(const QString& topic);

    manager::MqttClient& m_mqtt;
    QString m_base;

private:
    void onReceived(const QByteArray& payload, const QByteArray& from);

    struct Route
    {
        QString topic;
        Handler handler;
    };
    std::vector<Route> m_routes;
};

} // namespace sim
