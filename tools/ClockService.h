#pragma once

#include "SimulatedService.h"

#include <QTimer>

namespace sim {

// The device service's NTP client ("tessel/device/clock/ntp"): enabled flag, server and
// synchronised flag. A configuration change or a sync request loses the synchronisation for
// a moment, as a real client does while it asks the server again.
class ClockService : public SimulatedService
{
    Q_OBJECT
public:
    explicit ClockService(manager::MqttClient& mqtt, QObject* parent = nullptr);

    void publishAll() override;
    void publishStatus();
    void publishConfig();

private:
    void onConfigSet(const QJsonObject& request);
    void resync();

    bool m_enabled = true;
    bool m_synced = true;
    QString m_server = QStringLiteral("pool.ntp.org");
    QTimer m_syncTimer;
};

} // namespace sim
