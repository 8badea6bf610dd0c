#pragma once

#include "SimulatedService.h"

namespace sim {

// The network manager ("tessel/network") with its wired interface eth0 under "/ethernet":
// overall state, the primary connection and the interface's live and configured addresses.
// A configuration request takes effect at once (DHCP lease or the static addresses).
class NetworkService : public SimulatedService
{
    Q_OBJECT
public:
    explicit NetworkService(manager::MqttClient& mqtt, QObject* parent = nullptr);

    void publishAll() override;
    void publishInfo();
    void publishStatus(bool quiet = false);
    void publishEthernetState();
    void publishEthernetConfig();

private:
    void onEthernetConfigSet(const QJsonObject& request);
    // The addresses the interface has now: the lease with "auto", the static ones with "manual".
    QJsonObject currentIpv4() const;
    QJsonObject staticIpv4() const;

    QString m_ethernet;
    QString m_method = QStringLiteral("auto");
    QString m_address;
    QString m_netmask;
    QString m_gateway;
    QString m_dns0;
    QString m_dns1;
};

} // namespace sim
