/*
 * Turns scenario text into timed steps and replays them with a single-shot QTimer. parse() checks
 * every line and then keeps either all the steps or none. play() resets the clock and the due
 * time. Each timeout in runDue() emits one command and arms the timer for the next. Due times
 * accumulate from the start of play, so a late step shortens the wait before the following one.
 * stop() only halts the timer; a later play() starts again from the first step.
 */
#include "Scenario.h"

#include "DeviceSimulator.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <climits>
#include <cmath>

namespace sim {

namespace {

// A day: anything longer is a typing mistake rather than a plan.
const double kMaxDelaySec = 86400.0;

} // namespace

Scenario::Scenario(QObject* parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &Scenario::runDue);
}

bool Scenario::parse(const QString& text, const QString& sourceName)
{
    // The pattern accepts "+2", "+1.", "+1.5" and "+.5", but rejects a bare "+", a missing plus
    // sign and any sign after the plus.
    static const QRegularExpression delayPattern(QStringLiteral(R"(^\+(\d+(\.\d*)?|\.\d+)$)"));
    static const QRegularExpression blank(QStringLiteral(R"(\s)"));
    // A running timeline must stop before its steps are replaced, because runDue() indexes
    // m_steps.
    stop();
    m_steps.clear();
    QList<Step> steps;
    QStringList errors;
    int quitLine = 0;
    const QStringList lines = text.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        const int number = i + 1;
        const QString where = sourceName.isEmpty() ? QString("line %1").arg(number)
                                                   : QString("%1:%2").arg(sourceName).arg(number);
        const auto fail = [&](const QString& why) { errors << where + ": " + why; };
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // The time ends at the first whitespace of any kind, tab included; everything after it,
        // trimmed, is the command.
        const int split = line.indexOf(blank);
        const QString time = split < 0 ? line : line.left(split);
        const QString command = split < 0 ? QString() : line.mid(split).trimmed();
        if (!delayPattern.match(time).hasMatch()) {
            fail("\"" + time + "\" is not a time: +SECONDS after the line before, e.g. +1.5");
            continue;
        }
        const double seconds = time.mid(1).toDouble();
        if (seconds > kMaxDelaySec) {
            fail(QString("%1 s is more than a day").arg(time.mid(1)));
            continue;
        }
        if (command.isEmpty()) {
            fail("no command after " + time);
            continue;
        }
        // DeviceSimulator::checkCommand returns an empty string for an accepted command; any other
        // text is reported as the error for this line.
        const QString problem = DeviceSimulator::checkCommand(command);
        if (!problem.isEmpty()) {
            fail(problem);
            continue;
        }
        // Any command after a quit or exit line is an error even if it is well formed, since the
        // timeline would never reach it.
        if (quitLine > 0) {
            fail(QString("never runs: the simulator quits on line %1").arg(quitLine));
            continue;
        }
        const QString word = command.section(' ', 0, 0).toLower();
        if (word == "quit" || word == "exit")
            quitLine = number;
        // Seconds are rounded to whole milliseconds: "+1.5" becomes 1500 and "+0.0004" becomes 0.
        steps.append({number, qint64(std::llround(seconds * 1000.0)), command});
    }
    // A text holding only blank and comment lines is also a failure.
    if (errors.isEmpty() && steps.isEmpty())
        errors << (sourceName.isEmpty() ? QString("no command") : sourceName + ": no command");
    // The error is reset on every parse, so it is empty after a success.
    m_error = errors.join('\n');
    if (!errors.isEmpty())
        return false;
    m_steps = steps;
    return true;
}

bool Scenario::load(const QString& fileName)
{
    QFile file(fileName);
    // A file that cannot be opened also drops the old steps. Errors from a readable file are
    // prefixed with the file name alone, without its directory.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        stop();
        m_steps.clear();
        m_error = fileName + ": " + file.errorString();
        return false;
    }
    return parse(QString::fromUtf8(file.readAll()), QFileInfo(fileName).fileName());
}

qint64 Scenario::durationMsec() const
{
    // This is one pass through the steps; a looping play repeats it.
    qint64 total = 0;
    for (const Step& step : m_steps)
        total += step.delayMsec;
    return total;
}

void Scenario::play(bool loop)
{
    stop();
    if (m_steps.isEmpty())
        return;
    m_loop = loop;
    m_next = 0;
    m_dueMsec = 0;
    m_clock.start();
    scheduleNext();
}

void Scenario::stop()
{
    m_timer.stop();
}

void Scenario::scheduleNext()
{
    // For delays 1000 and 500 ms, the steps are due at 1000 and 1500 ms. If the first fires at
    // 1100, the next wait is 400. Overdue steps wait 0, and the cap keeps the value within
    // QTimer's int argument.
    m_dueMsec += m_steps.at(m_next).delayMsec;
    m_timer.start(int(qBound<qint64>(0, m_dueMsec - m_clock.elapsed(), INT_MAX)));
}

void Scenario::runDue()
{
    // The step is copied before m_next moves, so the lookup cannot go past the end of the list.
    const Step step = m_steps.at(m_next);
    ++m_next;
    const bool last = m_next == m_steps.size();
    // When looping, the due time keeps growing, so the first step's delay counts from the last
    // step.
    if (last && m_loop)
        m_next = 0;
    if (!last || m_loop)
        scheduleNext();
    // The command may end the program: everything about the next step is settled first.
    emit command(step.command);
    // finished() follows the last command, so listeners see the command first.
    if (last && !m_loop)
        emit finished();
}

} // namespace sim
