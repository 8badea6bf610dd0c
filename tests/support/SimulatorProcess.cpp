/*
 * Runs the simulator as a child whose merged output is gathered into m_output. start launches it
 * against the loopback broker port and blocks until it reports its broker connection, command
 * writes lines to its standard input, and waitForOutput polls the gathered text while turning the
 * event loop. stop ends the child but keeps everything it printed.
 */
#include "support/SimulatorProcess.h"

#include "support/EndProcess.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <sys/prctl.h>

namespace {

class SimProcess : public QProcess
{
protected:
    // Runs in the child before the program starts, so the kernel kills the simulator if the test
    // process dies.
    void setupChildProcess() override { prctl(PR_SET_PDEATHSIG, SIGKILL); }
};

} // namespace

SimulatorProcess::SimulatorProcess(const QString& program) : m_program(program) {}

SimulatorProcess::~SimulatorProcess()
{
    stop();
}

bool SimulatorProcess::start(quint16 port, int timeoutMillis)
{
    stop();
    m_output.clear();
    m_process = std::make_unique<SimProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->start(m_program, {"-H", "127.0.0.1", "-P", QString::number(port), "-i", "0"});
    if (!m_process->waitForStarted(5000))
        return false;
    // start has cleared m_output, so searching from 0 only sees this run's output.
    return waitForOutput(QStringLiteral("[Sim] Connected to broker"), 0, timeoutMillis);
}

void SimulatorProcess::stop()
{
    if (!m_process)
        return;
    endProcess(m_process.get());
    // Drains the last output before the process object goes, so output() still returns it
    // afterwards.
    output();
    m_process.reset();
}

void SimulatorProcess::command(const QString& line)
{
    if (m_process)
        m_process->write((line + "\n").toUtf8());
}

bool SimulatorProcess::waitForOutput(const QString& fragment, int from, int timeoutMillis)
{
    QDeadlineTimer deadline(timeoutMillis);
    while (output().indexOf(fragment, from) < 0) {
        if (deadline.hasExpired() || !m_process || m_process->state() != QProcess::Running)
            return output().indexOf(fragment, from) >= 0;
        QTest::qWait(20);
    }
    return true;
}

QString SimulatorProcess::output()
{
    if (m_process)
        m_output += QString::fromUtf8(m_process->readAll());
    return m_output;
}
