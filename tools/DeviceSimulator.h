#pragma once

#include "BoardService.h"
#include "ClockService.h"
#include "Common/MqttClient.h"
#include "DeviceService.h"
#include "InspectorService.h"
#include "NetworkService.h"
#include "PassengerFactory.h"
#include "ValidatorService.h"

#include <QMap>
#include <QObject>
#include <QRandomGenerator>
#include <QTimer>

#include <memory>
#include <vector>

namespace sim {

// A whole validator device on the broker: every device service, and passengers who tap cards
// and scan tickets at a steady pace while the readers are enabled. Also takes console commands
// so that demos and tests can call up a given screen.
class DeviceSimulator : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        QString host = QStringLiteral("127.0.0.1");
        quint16 port = 1883;
        double intervalSec = 6.0; // 0: passengers only on command
        bool once = false;        // publish the states and finish
        quint32 seed = 0;
        // User name to password, one per service (loginNames()); empty: one anonymous connection
        // for every service.
        QMap<QString, QString> logins;
    };

    explicit DeviceSimulator(const Options& options, QObject* parent = nullptr);

    void start();
    static QString commandHelp();
    // Why a command line would be refused (unknown word, bad argument); empty when it is fine.
    static QString checkCommand(const QString& line);
    // The broker user of each simulated service: the last word of its base topic; the clock is
    // the device service's.
    static const QStringList& loginNames();

public slots:
    // One console command line.
    void execute(const QString& line);

signals:
    // Connected and every service's state published: the device is up.
    void ready();
    void finished(int exitCode);

private:
    // The connection a service publishes on: the shared one, or with logins its own.
    manager::MqttClient& clientFor(const QString& login);
    bool connected() const;
    bool anyConnected() const;
    void onClientConnected();
    void onClientDisconnected();
    void onConnected();
    void onDisconnected();
    void onReceived(const QByteArray& payload, const QByteArray& from);
    void onPassengerTimer();
    void publishEverything();
    void publishHeartbeat();
    void removeCard();
    void scanMaintenanceBarcode(const QString& text);
    void stop(int exitCode);
    void finish(int exitCode);

    // Each returns false, with a warning, when the reader needed is not reading.
    bool play(const PassengerFactory::Passenger& passenger);
    bool tapUnknownCard();
    bool tapRetry();
    PassengerFactory::Passenger validForReaders();
    void endTapAfter(int msec);
    void endTap();

    Options m_options;
    manager::MqttClient m_mqtt; // the validator's, with its last will; the only one without logins
    std::vector<std::unique_ptr<manager::MqttClient>> m_otherClients;
    bool m_allConnected = false;
    ValidatorService m_validator;
    BoardService m_board;
    InspectorService m_inspector;
    NetworkService m_network;
    DeviceService m_device;
    ClockService m_clock;
    PassengerFactory m_passengers;
    QRandomGenerator m_random;
    QTimer m_passengerTimer;
    QTimer m_heartbeatTimer;
    QTimer m_connectTimer;
    bool m_tapping = false;
    QStringList m_queued; // passenger commands waiting for the current tap
    bool m_stopping = false;
    bool m_finished = false;
    int m_exitCode = 0;
};

} // namespace sim
