/*
 * Fills a connection from a service map: the interface, the stateStr and typeStr words and the
 * ipv4 sub-map. Each field's signal is emitted only when its new value differs from the stored
 * one.
 */
#include "Peripheral/Connection.h"

namespace manager {

Connection::Connection(QObject* parent) : QObject(parent), m_ipv4(this) {}

Connection::Connection(const QVariantMap& map, QObject* parent) : Connection(parent)
{
    fromMap(map);
}

void Connection::fromMap(const QVariantMap& map)
{
    const QString interface = map.value("interface").toString();
    if (interface != m_interface) {
        m_interface = interface;
        emit interfaceChanged();
    }
    const QString state = map.value("stateStr").toString();
    if (state != m_state) {
        m_state = state;
        emit stateChanged();
    }
    const QString type = map.value("typeStr").toString();
    if (type != m_type) {
        m_type = type;
        emit typeChanged();
    }
    const QVariantMap ipv4 = map.value("ipv4").toMap();
    // The whole sub-map is compared with what the IPv4 object gives back, so ipv4Changed fires
    // once per real change, not once per key.
    if (ipv4 != m_ipv4.toMap()) {
        m_ipv4.fromMap(ipv4);
        emit ipv4Changed();
    }
}

} // namespace manager
