#pragma once

// The bare broker hop the window benchmarks measure beside their results: a payload published on
// "bench/hop" by the bare publisher, to MqttClient::received of the program's own client.

#include "BarePublisher.h"
#include "BenchSupport.h"
#include "Common/MqttClient.h"
#include "FrameWatch.h"

#include <QEventLoop>

namespace bench {

class BareHop
{
public:
    BareHop(manager::MqttClient& client, BarePublisher& publisher, const QByteArray& payload)
        : m_publisher(publisher), m_payload(payload)
    {
        QObject::connect(&client, &manager::MqttClient::received, &m_loop,
                         [this](const QByteArray&, const QByteArray& topic) {
                             if (topic == "bench/hop") {
                                 m_arrivedNs = monotonicNs();
                                 m_loop.quit();
                             }
                         });
        client.subscribe("bench/hop", 0);
    }

    // Until the subscription is in place, hops go nowhere: false if none arrives in 50 tries.
    bool waitSubscribed()
    {
        for (int i = 0; i < 50; ++i) {
            if (measure() >= 0)
                return true;
        }
        return false;
    }

    // One hop in ms, or -1 if it did not arrive within 5 s.
    double measure()
    {
        m_arrivedNs = 0;
        const qint64 t0 = monotonicNs();
        if (!m_publisher.publish("bench/hop", m_payload))
            return -1;
        waitFor(m_loop, [this] { return m_arrivedNs != 0; });
        return m_arrivedNs ? (m_arrivedNs - t0) / 1e6 : -1;
    }

private:
    BarePublisher& m_publisher;
    const QByteArray m_payload;
    QEventLoop m_loop;
    qint64 m_arrivedNs = 0;
};

} // namespace bench
