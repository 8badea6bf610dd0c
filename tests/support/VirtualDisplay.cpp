/*
 * Starts Xvfb as a child that is killed along with the test, reads the display number the server
 * prints on standard output through -displayfd, and keeps it as the name ":N". start first stops
 * any earlier server and fills m_error on each way it can fail. stop ends the process but leaves
 * the name and the error text as they were.
 */
#include "support/VirtualDisplay.h"

#include "support/EndProcess.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <csignal>
#include <sys/prctl.h>

namespace {

class DisplayProcess : public QProcess
{
protected:
    // No X server outlives a crashed test.
    void setupChildProcess() override { prctl(PR_SET_PDEATHSIG, SIGKILL); }
};

} // namespace

VirtualDisplay::VirtualDisplay() = default;

VirtualDisplay::~VirtualDisplay()
{
    stop();
}

bool VirtualDisplay::start(int timeoutMillis)
{
    stop();
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        m_error = QStringLiteral("Xvfb not found (scripts/setup.sh installs it)");
        return false;
    }
    m_process = std::make_unique<DisplayProcess>();
    // The display number arrives on standard output once the server accepts clients.
    m_process->start(xvfb, {"-displayfd", "1", "-screen", "0", "480x800x24", "-nolisten", "tcp", "-noreset"});
    if (!m_process->waitForStarted(5000)) {
        m_error = "cannot start Xvfb: " + m_process->errorString();
        return false;
    }
    QByteArray out;
    QDeadlineTimer deadline(timeoutMillis);
    // Reads in steps of up to 100 ms until a whole line has arrived, the deadline passes or the
    // server exits; a line "7\n" gives the display ":7".
    while (!out.contains('\n') && !deadline.hasExpired() && m_process->state() == QProcess::Running) {
        m_process->waitForReadyRead(100);
        out += m_process->readAllStandardOutput();
    }
    bool ok = false;
    // trimmed drops the newline; empty or non-numeric text leaves ok false.
    const int number = out.trimmed().toInt(&ok);
    if (!ok) {
        m_error = "Xvfb gave no display number: " + QString::fromLocal8Bit(m_process->readAllStandardError());
        // Ends the server, so no half-started display is left running.
        stop();
        return false;
    }
    m_name = ":" + QString::number(number);
    return true;
}

void VirtualDisplay::stop()
{
    if (!m_process)
        return;
    endProcess(m_process.get());
    m_process.reset();
}
