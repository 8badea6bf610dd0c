/*
 * Keeps clock settings from two sources. NTP state comes from the device service over MQTT under
 * base/clock/ntp: requests publish to /config/set and /sync, and the properties change only when
 * /status or /config reports back. The time zone comes from the time-date tool run as a child
 * process. The zone in force is read with a blocking run capped at ToolTimeoutMsec, while listing
 * and setting zones run without waiting, report through a callback and are killed with their
 * process group if they outlive their deadline.
 */
#include "Peripheral/Clock.h"
#include "Common/Logger.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTimeZone>
#include <QTimer>

#include <csignal>
#include <unistd.h>

namespace manager {

namespace {

// The tool, run without a shell, in a process group of its own, so that a hung tool can be killed
// together with anything it started.
class ToolProcess : public QProcess
{
public:
    ToolProcess(const QString& program, const QStringList& arguments)
    {
        setProgram(program);
        setArguments(arguments);
        // No input, so the tool cannot wait on a prompt; standard error is kept apart so only
        // standard output is read.
        setStandardInputFile(QProcess::nullDevice());
        setProcessChannelMode(QProcess::SeparateChannels);
    }
    // The negative pid signals the whole group the child leads; processId is 0 once nothing runs,
    // which skips that step.
    void killGroup()
    {
        const qint64 pid = processId();
        if (pid > 0)
            ::kill(-pid, SIGKILL);
        kill();
    }

protected:
    // Runs in the child before the tool starts. The child becomes leader of a new group whose id
    // is its own pid, which is what killGroup's negative pid reaches.
    void setupChildProcess() override { ::setpgid(0, 0); }
};

} // namespace

Clock::Clock(MqttClient& mqtt, const QString& base, QObject* parent)
    : Clock(mqtt, base, QStringLiteral("timedatectl"), parent)
{}

// Every route and request is relative to base/clock/ntp; for example, base dev gives
// dev/clock/ntp/status.
Clock::Clock(MqttClient& mqtt, const QString& base, const QString& timedateProgram, QObject* parent)
    : ServiceProxy(mqtt, base + "/clock/ntp", parent), m_program(timedateProgram)
{
    Options options;
    options.rawPayloadOnParseError = true;
    options.matchBySubstring = true;
    setOptions(options);
    QObject::connect(&m_mqtt, &MqttClient::connected, this, &Clock::refresh);
    subscribeToTopics();
}

void Clock::subscribeToTopics()
{
    addRoute("/status", [this](const QJsonObject& o, const QString& t) { onStatusReceived(o, t); });
    addRoute("/config", [this](const QJsonObject& o, const QString& t) { onConfigReceived(o, t); });
    subscribeRoutes();
}

void Clock::refresh()
{
    logInfo("Refreshing Clock status and config");
    requestGet("/status", true);
    requestGet("/config", true);
    if (m_timezones.isEmpty())
        listTimezones();
}

void Clock::updateEnabled(bool enabled)
{
    if (enabled != m_ntpEnabled) {
        m_ntpEnabled = enabled;
        emit ntpEnabledChanged();
    }
}

void Clock::onStatusReceived(const QJsonObject& object, const QString&)
{
    // Both reports carry enabled, so either one updates it; a missing flag reads as false.
    updateEnabled(object.value("enabled").toBool());
    const bool synced = object.value("synced").toBool();
    if (synced != m_ntpSynced) {
        m_ntpSynced = synced;
        emit ntpSyncedChanged();
    }
}

void Clock::onConfigReceived(const QJsonObject& object, const QString&)
{
    updateEnabled(object.value("enabled").toBool());
    const QString server = object.value("server").toString();
    if (server != m_ntpServer) {
        m_ntpServer = server;
        emit ntpServerChanged();
    }
}

void Clock::publishConfig(bool enabled, const QString& server)
{
    QJsonObject request;
    request.insert("enabled", enabled);
    request.insert("server", server);
    publishJson("/config/set", request);
}

// The NTP properties follow the service's report, not the request.
void Clock::setNtpServer(const QString& server)
{
    if (server == m_ntpServer)
        return;
    logInfo("Setting NTP server : " + clipped(server));
    // The set message always carries both fields, so the held enabled flag goes out with the new
    // server.
    publishConfig(m_ntpEnabled, server);
}

void Clock::setNtpEnabled(bool enabled)
{
    if (enabled == m_ntpEnabled)
        return;
    logInfo(QString("Setting NTP : ") + (enabled ? "enabled" : "disabled"));
    publishConfig(enabled, m_ntpServer);
}

void Clock::ntpSync()
{
    logInfo("Requesting NTP sync");
    // Cleared and signalled before the request, even if it is already false; it turns true again
    // only through a /status report.
    m_ntpSynced = false;
    emit ntpSyncedChanged();
    m_mqtt.publish(QByteArray(), m_base + "/sync", 0, false);
}

void Clock::setTimezone(const QString& timezone)
{
    // Compared with the tool's answer, which is empty when the tool fails; in that case any
    // non-empty zone is written.
    if (timezone == readTimezone())
        return;
    writeTimezone(timezone);
}

QStringList Clock::timezones()
{
    if (m_timezones.isEmpty())
        listTimezones();
    // Empty parts are kept; until the list comes, one empty entry, as from a tool that gave nothing.
    return m_timezones.isEmpty() ? QStringList{QString()} : m_timezones;
}

void Clock::listTimezones()
{
    // Only one listing runs at a time; calls made during it return at once.
    if (m_listing)
        return;
    m_listing = true;
    startTool({"--no-pager", "list-timezones"}, [this](bool ok, const QByteArray& output) {
        m_listing = false;
        if (!ok || output.isEmpty()) {
            logWarning("WARN: No time zone list from " + m_program);
            return;
        }
        // Empty parts are kept; for example, a\nb\n gives a, b and a last empty entry.
        m_timezones = QString::fromUtf8(output).split('\n');
        emit timezonesChanged();
    });
}

QString Clock::readTimezone() const
{
    // A line such as "Time zone: Europe/Paris (CET, +0100)" gives Europe/Paris; no match gives
    // empty text.
    static const QRegularExpression pattern(QStringLiteral("Time zone:\\s(.+)\\s\\("));
    return pattern.match(QString::fromUtf8(runTool({"status"}))).captured(1);
}

QString Clock::timezone() const
{
    // Where the time-date service does not answer, the zone the system runs in (TZ, /etc/timezone,
    // /etc/localtime) is still the one in force.
    const QString zone = readTimezone();
    return zone.isEmpty() ? QString::fromUtf8(QTimeZone::systemTimeZoneId()) : zone;
}

void Clock::writeTimezone(const QString& timezone)
{
    // The zone is one argument after "--": whatever its text, it cannot act as an option. The
    // zone in force is read again once the tool is done.
    startTool({"set-timezone", "--", timezone}, [this](bool, const QByteArray&) { emit timezoneChanged(); });
}

QByteArray Clock::runTool(const QStringList& arguments) const
{
    ToolProcess process(m_program, arguments);
    QElapsedTimer elapsed;
    elapsed.start();
    process.start(QIODevice::ReadOnly);
    // waitForFinished also returns false for a tool that never started; the state check keeps that
    // case from being killed.
    if (!process.waitForFinished(ToolTimeoutMsec) && process.state() != QProcess::NotRunning) {
        process.killGroup();
        // Waits for what is left of the timeout plus 100 ms for the kill to land; after 1000 ms
        // have elapsed, that is 0 + 100 ms. Output buffered before the kill is still returned.
        process.waitForFinished(qMax<qint64>(0, ToolTimeoutMsec - elapsed.elapsed()) + 100);
    }
    return process.readAllStandardOutput();
}

void Clock::startTool(const QStringList& arguments,
                      std::function<void(bool ok, const QByteArray& output)> done)
{
    auto* process = new ToolProcess(m_program, arguments);
    // The process is owned by the clock and the timer by the process, so a pending run goes when
    // the clock does.
    process->setParent(this);
    auto* deadline = new QTimer(process);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, process, &ToolProcess::killGroup);
    QObject::connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
                     [process, deadline, done](int, QProcess::ExitStatus status) {
                         // As with every run of the tool, its exit code is not examined.
                         const bool ok = status == QProcess::NormalExit && deadline->isActive();
                         // The timer is stopped only after ok has been read; stopping it first
                         // would make every run look timed out.
                         deadline->stop();
                         done(ok, process->readAllStandardOutput());
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, this, [process, done](QProcess::ProcessError error) {
        // Only a failed start needs handling here. No finished signal follows it, whereas a crash
        // or a kill is followed by finished, which calls done.
        if (error != QProcess::FailedToStart)
            return;
        done(false, QByteArray());
        process->deleteLater();
    });
    process->start(QIODevice::ReadOnly);
    deadline->start(m_slowToolTimeoutMsec);
}

} // namespace manager
