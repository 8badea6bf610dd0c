#pragma once

#include "SimulatedService.h"

namespace sim {

// The barcode (QR) reader service ("tessel/barcode"): its own info and status, enable and
// disable requests, and the raw text of every scanned code. The validator service reports the
// same reader inside its info and status messages.
class BarcodeService : public SimulatedService
{
    Q_OBJECT
public:
    explicit BarcodeService(manager::MqttClient& mqtt, QObject* parent = nullptr);

    void publishAll() override;
    void publishInfo();
    void publishStatus(bool quiet = false);

    bool enabled() const { return m_enabled && m_active; }
    bool active() const { return m_active; }
    void setActive(bool active);

    // "device"."barcode" of the validator's info (identification and flags) and status (flags).
    QJsonObject infoJson() const;
    QJsonObject statusJson() const;

    void publishScanned(const QString& data);

signals:
    // After every enable or disable request and power change (see CardReaderService).
    void reportNeeded();

private:
    void setEnabled(bool enabled);

    bool m_enabled = true;
    bool m_active = true;
};

} // namespace sim
