#pragma once

#include "Common/MqttClient.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <vector>

namespace manager {

// The shape every service proxy shares: a base topic, routing of the broker's messages to
// per-topic handlers, lenient JSON parsing, "/get" requests, indented JSON publishing and an
// optional monitor timer. A proxy adds only its own topics, handlers and properties.
class ServiceProxy : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(const QJsonObject& object, const QString& topic)>;

    ServiceProxy(MqttClient& mqtt, const QString& base, QObject* parent = nullptr);

    QString base() const { return m_base; }
    // Every topic a handler takes, in the order the routes were added.
    QStringList routedTopics() const;

public slots:
    // Route one broker message; every proxy sees every message. A retained one is a state the
    // broker kept, handed over again at every connection: an event route never takes it.
    void onMqttReceived(const QByteArray& payload, const QString& topic, bool retained = false);

protected:
    struct Options
    {
        QString logTag;                      // "[Board] ", or empty for untagged proxies
        bool emptyPayloadAsObject = false;   // parse an empty payload as "{ }"
        bool rawPayloadOnParseError = false; // log the payload instead of the parser's error
        bool matchBySubstring = false;       // sub-topic matched by substring instead of equality
    };
    void setOptions(const Options& options) { m_options = options; }
    const Options& options() const { return m_options; }

    // Route base + subTopic to the handler; first registered match wins.
    void addRoute(const QString& subTopic, Handler handler);
    // The same for a topic that tells of a moment (a card scanned, a button pressed), not a state:
    // a retained copy of it is stale wherever it comes from and is dropped with a warning.
    void addEventRoute(const QString& subTopic, Handler handler);
    // Route a full topic of another service that this proxy listens to; it is matched exactly and
    // needs no base. Unparsed, the handler gets an empty object and the payload is never read.
    void addTopicRoute(const QString& topic, Handler handler, bool parsePayload = true, bool event = false);
    // Subscribe base + each routed sub-topic at QoS 0 (once; the client renews them).
    void subscribeRoutes();

    // base + subTopic + "/get" with payload "{}" or an empty payload.
    bool requestGet(const QString& subTopic, bool emptyPayload = false);
    // base + subTopic with the object's indented JSON text, QoS 0, no retain.
    bool publishJson(const QString& subTopic, const QJsonObject& object);
    // Any full topic (for fixed request topics outside the base).
    bool publishJsonTo(const QString& topic, const QJsonObject& object);

    // Monitor: non-zero starts a repeating refresh; zero stops it.
    void startMonitor(int msec);
    virtual void refreshNow() {}

    void logInfo(const QString& text) const;
    void logWarning(const QString& text) const;

    MqttClient& m_mqtt;
    QString m_base;
    QTimer m_timer;

private:
    struct Route
    {
        QString topic;
        Handler handler;
        bool outsideBase = false;
        bool parsePayload = true;
        bool event = false;
    };

    std::vector<Route> m_routes;
    bool m_hasTopicRoutes = false;
    Options m_options;
};

} // namespace manager
