/*
 * Base of the service proxies. It hears every message of the shared client, finds the first route
 * whose topic matches, and hands that route's handler the parsed JSON object. Subclasses register
 * routes with addRoute, addEventRoute or addTopicRoute, subscribe them, and publish through
 * requestGet and publishJson. The monitor timer calls refreshNow on each tick.
 */
#include "Peripheral/ServiceProxy.h"

#include "Common/JsonText.h"
#include "Common/Logger.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonParseError>

namespace manager {

ServiceProxy::ServiceProxy(MqttClient& mqtt, const QString& base, QObject* parent)
    : QObject(parent), m_mqtt(mqtt), m_base(base)
{
    // Every proxy receives every message the client delivers, so the filtering in onMqttReceived
    // runs once per proxy for each message.
    QObject::connect(&m_mqtt, &MqttClient::received, this,
                     [this](const QByteArray& data, const QByteArray& from, bool retained) {
                         onMqttReceived(data, QString::fromUtf8(from), retained);
                     });
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { refreshNow(); });
}

void ServiceProxy::addRoute(const QString& subTopic, Handler handler)
{
    m_routes.push_back({m_base + subTopic, std::move(handler)});
}

void ServiceProxy::addEventRoute(const QString& subTopic, Handler handler)
{
    // Event routes drop retained messages, so a copy the broker kept is not handled as a new
    // event.
    m_routes.push_back({m_base + subTopic, std::move(handler), false, true, true});
}

void ServiceProxy::addTopicRoute(const QString& topic, Handler handler, bool parsePayload, bool event)
{
    // The topic is taken whole rather than under the base, and such routes lift the base check in
    // onMqttReceived.
    m_routes.push_back({topic, std::move(handler), true, parsePayload, event});
    m_hasTopicRoutes = true;
}

QStringList ServiceProxy::routedTopics() const
{
    QStringList topics;
    for (const Route& route : m_routes)
        topics << route.topic;
    return topics;
}

void ServiceProxy::subscribeRoutes()
{
    for (const Route& route : m_routes)
        m_mqtt.subscribe(route.topic, 0);
}

void ServiceProxy::onMqttReceived(const QByteArray& payload, const QString& topic, bool retained)
{
    if (!topic.contains(m_base) && !m_hasTopicRoutes)
        return;
    // Parse only for topics that some handler takes: messages of other services that share
    // the base (the Ethernet proxy's under the network base) cost nothing here. Every route
    // under the base contains the base, so matching one implies the base filter.
    const Route* match = nullptr;
    for (const Route& route : m_routes) {
        // Routes outside the base are always matched exactly, even when substring matching is on.
        const bool bySubstring = m_options.matchBySubstring && !route.outsideBase;
        // With substring matching, a route for base/info also takes base/info/x; the first route
        // added that matches wins.
        if (bySubstring ? topic.contains(route.topic) : topic == route.topic) {
            match = &route;
            break;
        }
    }
    if (!match)
        return;
    if (match->event && retained) {
        logWarning("WARN: Ignoring a retained event on " + clipped(topic));
        return;
    }
    if (!match->parsePayload) {
        match->handler(QJsonObject(), topic);
        return;
    }
    // An empty payload becomes an empty object when the option allows it; otherwise it reaches the
    // parser as it is.
    const QByteArray text = payload.isEmpty() && m_options.emptyPayloadAsObject ? QByteArray("{ }") : payload;
    QString error;
    const QJsonDocument doc = JsonText::parse(text, &error);
    if (!error.isEmpty()) {
        // Either the payload as the client renders it for logs, or the parser's error text.
        const QString detail = m_options.rawPayloadOnParseError ? m_mqtt.loggable(payload) : error;
        qCritical().noquote() << m_options.logTag + "Failed to parse JSON message: " + detail;
        return;
    }
    match->handler(doc.object(), topic);
}

bool ServiceProxy::requestGet(const QString& subTopic, bool emptyPayload)
{
    // Sends an empty payload or "{}" to base + subTopic + "/get", QoS 0, not retained.
    return m_mqtt.publish(emptyPayload ? QByteArray() : QByteArray("{}"), m_base + subTopic + "/get", 0,
                          false);
}

bool ServiceProxy::publishJson(const QString& subTopic, const QJsonObject& object)
{
    return publishJsonTo(m_base + subTopic, object);
}

bool ServiceProxy::publishJsonTo(const QString& topic, const QJsonObject& object)
{
    return m_mqtt.publish(QJsonDocument(object).toJson(QJsonDocument::Indented), topic, 0, false);
}

void ServiceProxy::startMonitor(int msec)
{
    // A non-zero interval restarts the repeating timer and refreshes at once, so the first data
    // does not wait a full period; zero stops it.
    if (msec != 0) {
        logInfo(QString("Monitor started : %1 msec(s)").arg(msec));
        m_timer.setInterval(msec);
        m_timer.setSingleShot(false);
        m_timer.start();
        refreshNow();
    } else {
        logInfo("Monitor stopped");
        m_timer.stop();
    }
}

void ServiceProxy::logInfo(const QString& text) const
{
    qInfo().noquote() << m_options.logTag + text;
}

void ServiceProxy::logWarning(const QString& text) const
{
    qWarning().noquote() << m_options.logTag + text;
}

} // namespace manager
