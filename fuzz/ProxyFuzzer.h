#pragma once

#include "FuzzSupport.h"

#include "Common/MqttClient.h"
#include "Peripheral/ServiceProxy.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>

// One broker message into a fresh proxy, delivered as the client delivers it: the first byte
// picks one of the topics the proxy (or a proxy it owns) routes, the rest is the payload.
// Every property is read afterwards, as the screens would.
template <class Proxy, class... Args> int fuzzProxy(const uint8_t* data, size_t size, const Args&... args)
{
    FuzzSupport::init();
    static auto* mqtt = new manager::MqttClient;
    if (size == 0)
        return 0;
    {
        Proxy proxy(*mqtt, args...);
        QStringList topics = proxy.routedTopics();
        for (const manager::ServiceProxy* owned : proxy.template findChildren<manager::ServiceProxy*>())
            topics << owned->routedTopics();
        // The first byte picks the topic and whether the broker kept the message.
        const QString topic = topics.at((data[0] & 0x7f) % topics.size());
        emit mqtt->received(FuzzSupport::bytes(data + 1, size - 1), topic.toUtf8(), (data[0] & 0x80) != 0);
        FuzzSupport::readProperties(proxy);
    }
    FuzzSupport::drain();
    return 0;
}
