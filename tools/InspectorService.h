#pragma once

#include "SimulatedService.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

namespace sim {

// The system inspector ("tessel/inspector"): service status, the internal sound card's volume,
// system statistics, and sound, reboot and shutdown requests (logged; the simulated device keeps
// running).
class InspectorService : public SimulatedService
{
    Q_OBJECT
public:
    InspectorService(manager::MqttClient& mqtt, quint32 seed, QObject* parent = nullptr);

    void publishAll() override;
    void publishInfo();
    void publishStatus();
    void publishAudio();
    void publishCpu();
    void publishMemory();
    void publishDisk();

private:
    void onAudioSet(const QJsonObject& request);

    QRandomGenerator m_random;
    int m_volume = 70;
};

} // namespace sim
