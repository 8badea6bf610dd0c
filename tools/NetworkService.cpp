/*
 * Simulates the network manager for one interface, eth0. Get routes publish info, status, ethernet
 * state and ethernet config, and config/set validates a request before replacing the method and
 * the static addresses. m_method decides whether currentIpv4 reports the stored static values or a
 * fixed lease. Status, state and config all read this state, so an accepted change republishes all
 * three.
 */
#include "NetworkService.h"

#include <QAbstractSocket>
#include <QDebug>
#include <QHostAddress>

namespace sim {

namespace {

const char* const kInterface = "eth0";

// setAddress fails on empty or malformed text; an IPv6 address parses but is refused by the
// protocol check.
bool isIpv4(const QString& text)
{
    QHostAddress address;
    return address.setAddress(text) && address.protocol() == QAbstractSocket::IPv4Protocol;
}

} // namespace

// The base class is constructed first, so m_base is set when m_ethernet is built from it.
NetworkService::NetworkService(manager::MqttClient& mqtt, QObject* parent)
    : SimulatedService(mqtt, QStringLiteral("tessel/network"), parent), m_ethernet(m_base + "/ethernet")
{
    addGetRoute("/info", [this] { publishInfo(); });
    addGetRoute("/status", [this] { publishStatus(); });
    addRoute(m_ethernet + "/state/get", [this](const QJsonObject&) { publishEthernetState(); });
    addRoute(m_ethernet + "/config/get", [this](const QJsonObject&) { publishEthernetConfig(); });
    addRoute(m_ethernet + "/config/set",
             [this](const QJsonObject& request) { onEthernetConfigSet(request); });
}

void NetworkService::publishAll()
{
    publishInfo();
    publishStatus();
    publishEthernetState();
    publishEthernetConfig();
}

void NetworkService::publishInfo()
{
    publish(m_base + "/info", {{"service", QJsonObject{{"version", "1.2.5"}}}});
}

void NetworkService::publishStatus(bool quiet)
{
    // The network manager's own words, as the settings screens and the diagnostics read them.
    const QJsonObject primary{{"interface", kInterface},
                              {"stateStr", "Connected"},
                              {"typeStr", "ethernet"},
                              {"ipv4", currentIpv4()}};
    publish(m_base + "/status",
            {{"stateStr", "Connected"},
             {"connectivityStr", "Full"},
             {"hostname", "kestrel-sim"},
             {"primaryConnection", primary}},
            quiet);
}

void NetworkService::publishEthernetState()
{
    publish(m_ethernet + "/state", {{"interface", kInterface},
                                    {"typeStr", "ethernet"},
                                    {"stateStr", "Connected"},
                                    {"reasonStr", "none"},
                                    {"mac", "02:4B:45:53:54:01"},
                                    {"ipv4", currentIpv4()}});
}

void NetworkService::publishEthernetConfig()
{
    // The config always carries the stored static fields, in "auto" mode too.
    QJsonObject config = staticIpv4();
    config.insert("interface", kInterface);
    config.insert("method", m_method);
    publish(m_ethernet + "/config", config);
}

QJsonObject NetworkService::staticIpv4() const
{
    return {{"address", m_address},
            {"netmask", m_netmask},
            {"gateway", m_gateway},
            {"dns0", m_dns0},
            {"dns1", m_dns1}};
}

QJsonObject NetworkService::currentIpv4() const
{
    // In "auto" mode the fixed lease is reported, whatever static values are stored.
    if (m_method == "manual")
        return staticIpv4();
    return {{"address", "192.168.1.57"},
            {"netmask", "255.255.255.0"},
            {"gateway", "192.168.1.1"},
            {"dns0", "192.168.1.1"},
            {"dns1", "8.8.8.8"}};
}

void NetworkService::onEthernetConfigSet(const QJsonObject& request)
{
    // A rejected request leaves everything as it was and reports the held configuration, so
    // that the settings screen shows what is really in effect.
    const QString interface = request.value("interface").toString();
    const QString method = request.value("method").toString();
    QString problem;
    // An empty interface is taken as eth0. The method is required, and a missing one fails as
    // "method must be…".
    if (!interface.isEmpty() && interface != kInterface)
        problem = "unknown interface";
    else if (method != "auto" && method != "manual")
        problem = "method must be \"auto\" or \"manual\"";
    const auto text = [&request](const char* key) { return request.value(key).toString().trimmed(); };
    if (problem.isEmpty() && method == "manual") {
        // Neither loop breaks, so the last failing key names the problem; with a bad address and a
        // bad gateway the text reads "invalid gateway".
        for (const char* key : {"address", "netmask", "gateway"}) {
            if (!isIpv4(text(key)))
                problem = QString("invalid %1").arg(key);
        }
        for (const char* key : {"dns0", "dns1"}) {
            // DNS servers may be empty, but any that are given must be IPv4 addresses.
            if (!text(key).isEmpty() && !isIpv4(text(key)))
                problem = QString("invalid %1").arg(key);
        }
    }
    if (!problem.isEmpty()) {
        qWarning().noquote() << "[Sim] WARN: Ethernet config rejected : " + problem;
        publishEthernetConfig();
        return;
    }
    // Every field is overwritten from the request, in "auto" mode too, so switching to "auto"
    // without addresses empties the stored static ones.
    m_method = method;
    m_address = text("address");
    m_netmask = text("netmask");
    m_gateway = text("gateway");
    m_dns0 = text("dns0");
    m_dns1 = text("dns1");
    qInfo().noquote() << "[Sim] Ethernet config : " + m_method +
                             (m_method == "manual" ? " " + m_address + "/" + m_netmask + " via " + m_gateway
                                                   : QString());
    // Config, state and status all depend on the method, so all three are republished.
    publishEthernetConfig();
    publishEthernetState();
    publishStatus();
}

} // namespace sim
