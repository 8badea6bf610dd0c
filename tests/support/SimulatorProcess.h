#pragma once

#include <QString>

#include <memory>

class QProcess;

// kestrel-sim as the device: every service on the broker, with passengers and ignition driven by
// its standard-input commands ("valid journeys", "invalid 103", "ignition off", ...). No passenger
// arrives on its own (-i 0): a case decides every tap.
class SimulatorProcess
{
public:
    explicit SimulatorProcess(const QString& program);
    ~SimulatorProcess();
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;

    // Starts it against 127.0.0.1:port and waits until it is connected.
    bool start(quint16 port, int timeoutMillis = 20000);
    void stop();

    // Sends one command line.
    void command(const QString& line);
    // Runs the event loop until its output holds the fragment after position `from`.
    bool waitForOutput(const QString& fragment, int from = 0, int timeoutMillis = 20000);
    // Everything it printed so far.
    QString output();

private:
    QString m_program;
    std::unique_ptr<QProcess> m_process;
    QString m_output;
};
