#pragma once

#include "SimulatedService.h"

#include <QJsonArray>

namespace sim {

// The contactless card reader with its SAM slots ("tessel/rfid"): enable and disable requests
// switch it between idle and searching; card presence is announced on its card topics. The
// validator service reports the reader inside its own info and status messages.
class CardReaderService : public SimulatedService
{
    Q_OBJECT
public:
    // Reader states as the validator service reports them.
    enum State { Init = 0, Idle = 1, Searching = 2, CardFound = 3, Updating = 4, Error = 5 };

    explicit CardReaderService(manager::MqttClient& mqtt, QObject* parent = nullptr);

    void publishAll() override {}

    bool enabled() const { return m_state == Searching || m_state == CardFound; }
    bool active() const { return m_active; }
    // Powering the reader off (board power switch) makes it inactive and idle.
    void setActive(bool active);

    // "device"."rfid" of the validator's info and status messages.
    QJsonObject infoJson() const;
    QJsonObject statusJson() const;

    void publishCardFound(const QString& uid, int type);
    void publishCardRemoved();

signals:
    // After every enable or disable request and power change: the validator reports the reader
    // again, so that a user interface that missed a message catches up.
    void reportNeeded();

private:
    void setState(State state);
    static QJsonArray sams();

    State m_state = Idle;
    bool m_active = true;
};

} // namespace sim
