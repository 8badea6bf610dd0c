#pragma once

// A second broker connection of bare libmosquitto, beside the program's own client: what a
// device service would publish, without the program's client on the sending side.

#include <QByteArray>

#include <mosquitto.h>

namespace bench {

class BarePublisher
{
public:
    BarePublisher() { mosquitto_lib_init(); }
    ~BarePublisher()
    {
        if (m_client) {
            mosquitto_disconnect(m_client);
            mosquitto_destroy(m_client);
        }
    }
    BarePublisher(const BarePublisher&) = delete;
    BarePublisher& operator=(const BarePublisher&) = delete;

    bool connect(quint16 port, const char* clientId)
    {
        m_client = mosquitto_new(clientId, true, nullptr);
        if (!m_client)
            return false;
        mosquitto_int_option(m_client, MOSQ_OPT_TCP_NODELAY, 1);
        return mosquitto_connect(m_client, "127.0.0.1", port, 60) == MOSQ_ERR_SUCCESS;
    }

    // Without the library's thread a publish is written at once; the loop call only keeps the
    // connection's bookkeeping going.
    bool publish(const char* topic, const QByteArray& payload)
    {
        const int rc =
            mosquitto_publish(m_client, nullptr, topic, payload.size(), payload.constData(), 0, false);
        mosquitto_loop(m_client, 0, 1);
        return rc == MOSQ_ERR_SUCCESS;
    }

private:
    mosquitto* m_client = nullptr;
};

} // namespace bench
