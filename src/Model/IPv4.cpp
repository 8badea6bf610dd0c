/*
 * Keeps one set of IPv4 settings in a single map under the network service's keys. Every setter
 * goes through store, which writes and returns true only for a changed value, so each signal fires
 * only on a real change.
 */
#include "Model/IPv4.h"

IPv4::IPv4(QObject* parent) : QObject(parent) {}

void IPv4::fromMap(const QVariantMap& map)
{
    // Absent keys read as empty strings, so a map without them clears the earlier values.
    setAddress(map.value("address").toString());
    setMask(map.value("netmask").toString());
    setGateway(map.value("gateway").toString());
    setDns0(map.value("dns0").toString());
    setDns1(map.value("dns1").toString());
}

bool IPv4::store(const QString& key, const QString& value)
{
    if (text(key) == value)
        return false;
    m_data.insert(key, value);
    return true;
}

void IPv4::setAddress(const QString& value)
{
    if (store("address", value))
        emit addressChanged();
}

void IPv4::setGateway(const QString& value)
{
    if (store("gateway", value))
        emit gatewayChanged();
}

void IPv4::setMask(const QString& value)
{
    if (store("netmask", value))
        emit maskChanged();
}

void IPv4::setDns0(const QString& value)
{
    if (store("dns0", value))
        emit dns0Changed();
}

void IPv4::setDns1(const QString& value)
{
    if (store("dns1", value))
        emit dns1Changed();
}
