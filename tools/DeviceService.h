#pragma once

#include "SimulatedService.h"

#include <QTimer>

namespace sim {

// The device service ("tessel/device"), software-update side: its status with the installed
// and pending versions, a check that finds the next release, and an installation that reports
// its download and install progress before the new version becomes the current one.
class DeviceService : public SimulatedService
{
    Q_OBJECT
public:
    explicit DeviceService(manager::MqttClient& mqtt, QObject* parent = nullptr);

    void publishAll() override;
    void publishStatus();

private:
    void onCheck();
    void onInstall();
    void onInstallStep();
    void publishProgress(const QString& message, int percent);

    QString m_current = QStringLiteral("3.1.0");
    QString m_pending;
    QString m_release = QStringLiteral("3.2.0"); // what a check finds next
    QTimer m_checkTimer;
    QTimer m_installTimer;
    int m_installStep = -1; // -1: no installation running
};

} // namespace sim
