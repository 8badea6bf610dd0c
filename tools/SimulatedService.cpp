/*
 * Routes MQTT requests to per-topic handlers and wraps publishing with logging. Subclasses
 * register their routes; subscribeRequests() then subscribes each registered topic. onReceived()
 * gets every message of the shared client and passes it to the first route whose topic matches
 * exactly, after turning the payload into a JSON object.
 */
#include "SimulatedService.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonParseError>

namespace sim {

SimulatedService::SimulatedService(manager::MqttClient& mqtt, const QString& base, QObject* parent)
    : QObject(parent), m_mqtt(mqtt), m_base(base)
{
    connect(&m_mqtt, &manager::MqttClient::received, this, &SimulatedService::onReceived);
}

void SimulatedService::subscribeRequests()
{
    // Only routes added before this call are subscribed, all at QoS 0.
    for (const Route& route : m_routes)
        m_mqtt.subscribe(route.topic, 0);
}

void SimulatedService::addRoute(const QString& topic, Handler handler)
{
    m_routes.push_back({topic, std::move(handler)});
}

void SimulatedService::addGetRoute(const QString& subTopic, std::function<void()> publisher)
{
    // The request body is ignored. With base "tessel/zuv" and "/info", the route answers
    // "tessel/zuv/info/get".
    addRoute(m_base + subTopic + "/get", [publisher](const QJsonObject&) { publisher(); });
}

bool SimulatedService::publish(const QString& topic, const QJsonObject& object, bool quiet)
{
    const bool sent = m_mqtt.publish(QJsonDocument(object).toJson(QJsonDocument::Indented), topic, 0, false);
    // A false return from the client is logged at debug level only.
    if (!sent)
        qDebug().noquote() << "[Sim] Not connected, dropped " + topic;
    else if (quiet)
        qDebug().noquote() << "[Sim] Published " + topic;
    else
        qInfo().noquote() << "[Sim] Published " + topic;
    return sent;
}

bool SimulatedService::publishEmpty(const QString& topic)
{
    // A failed empty publication is not logged at all.
    const bool sent = m_mqtt.publish(QByteArray(), topic, 0, false);
    if (sent)
        qInfo().noquote() << "[Sim] Published " + topic;
    return sent;
}

void SimulatedService::onReceived(const QByteArray& payload, const QByteArray& from)
{
    const QString topic = QString::fromUtf8(from);
    for (const Route& route : m_routes) {
        // Topics are compared as plain strings, with no wildcards; other services sharing the
        // client receive the same message and skip it here.
        if (route.topic != topic)
            continue;
        qInfo().noquote() << "[Sim] Received " + topic;
        QJsonObject request;
        // A whitespace-only payload becomes an empty object. Valid JSON that is not an object,
        // such as an array, also yields an empty object from doc.object().
        if (!payload.trimmed().isEmpty()) {
            QJsonParseError error{};
            const QJsonDocument doc = QJsonDocument::fromJson(payload, &error);
            if (error.error != QJsonParseError::NoError) {
                qWarning().noquote() << "[Sim] WARN: Ignoring unparsable request on " + topic + " : " +
                                            error.errorString();
                return;
            }
            request = doc.object();
        }
        route.handler(request);
        return;
    }
}

} // namespace sim
