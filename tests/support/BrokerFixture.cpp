/*
 * Runs a private mosquitto broker as a child process, and drives the mosquitto_pub and
 * mosquitto_sub command-line tools against it. Both start() and startWithConfig() call prepare()
 * to stop any earlier broker and make a fresh temporary directory. They then call
 * writeAndLaunch(), which picks a port, writes the configuration and calls launch(); launch()
 * waits until a TCP connection to that port succeeds. The broker's merged output piles up in
 * m_log, which log(), stop(), kill() and reload() drain. BrokerSubscriber runs one mosquitto_sub
 * per start() and parses its lines as they arrive, so it sees messages only while the event loop
 * runs.
 */
#include "support/BrokerFixture.h"

#include "support/EndProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// A child that the kernel kills when the test process dies, however it dies: no broker or
// subscriber outlives a crashed test.
class ChildProcess : public QProcess
{
protected:
    // This runs in the forked child just before exec, so the death signal is set on the tool's own
    // process.
    void setupChildProcess() override { prctl(PR_SET_PDEATHSIG, SIGKILL); }
};

// Searches PATH first, then the extra directories. When neither finds the tool, the bare name is
// returned, and a failure then shows up as a start error from QProcess.
QString findTool(const QString& name, const QStringList& extraPaths = {})
{
    QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(name, extraPaths);
    return path.isEmpty() ? name : path;
}

QString brokerBinary()
{
    // The sbin directories are tried after PATH, which for a non-root user may not include them.
    return findTool(QStringLiteral("mosquitto"),
                    {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin")});
}

// Credentials arguments shared by mosquitto_pub and mosquitto_sub.
QStringList connectionArgs(const BrokerFixture& broker)
{
    // Host and port are always given; user and password only when a user is set. The client
    // options, such as TLS certificates, go last.
    QStringList args{"-h", broker.host(), "-p", QString::number(broker.port())};
    if (!broker.user().isEmpty())
        args << "-u" << broker.user() << "-P" << broker.password();
    return args + broker.clientOptions();
}

// Prefix of each message line in the -F format, so readOutput can tell messages from the debug
// lines that -d adds.
const QByteArray kMessageMark = "|MSG| ";

} // namespace

BrokerFixture::BrokerFixture() = default;

BrokerFixture::~BrokerFixture()
{
    // Stopping here keeps the broker from outliving the fixture object.
    stop();
}

bool BrokerFixture::start()
{
    return start(QString(), QString());
}

bool BrokerFixture::prepare(const QString& user, const QString& password)
{
    // Stopping first lets start() be called again to replace the broker. The log is cleared, and
    // the old directory, with its configuration and password file, is deleted when m_dir is
    // replaced.
    stop();
    m_log.clear();
    m_user = user;
    m_password = password;
    m_dir = std::make_unique<QTemporaryDir>();
    if (!m_dir->isValid()) {
        m_error = QStringLiteral("no temporary directory");
        return false;
    }
    return true;
}

bool BrokerFixture::start(const QString& user, const QString& password)
{
    if (!prepare(user, password))
        return false;

    // Started as root, the broker would switch to the "mosquitto" user: that user could not read
    // the private temporary directory, and the switch would cancel the kill-with-parent setting.
    QString auth = geteuid() == 0 ? QStringLiteral("user root\n") : QString();
    // Anonymous access is the default; with a user, this line is rewritten below.
    auth += QStringLiteral("allow_anonymous true\n");
    if (!user.isEmpty()) {
        const QString passwordFile = m_dir->filePath(QStringLiteral("passwd"));
        QProcess tool;
        // -c creates a new password file, and -b takes the password from the command line; the
        // tool gets 10 seconds.
        tool.start(findTool(QStringLiteral("mosquitto_passwd")), {"-b", "-c", passwordFile, user, password});
        if (!tool.waitForFinished(10000) || tool.exitCode() != 0) {
            m_error = "mosquitto_passwd failed: " + QString::fromLocal8Bit(tool.readAllStandardError());
            return false;
        }
        // The anonymous line becomes "allow_anonymous false" followed by the password_file line,
        // so only this user can log in.
        auth.replace("allow_anonymous true", "allow_anonymous false\npassword_file " + passwordFile);
    }

    return writeAndLaunch(QString("listener @PORT@ 127.0.0.1\n") + auth);
}

bool BrokerFixture::startWithConfig(const QString& config, const QString& user, const QString& password)
{
    if (!prepare(user, password))
        return false;
    // As in start(): a broker started as root would become "mosquitto" and lose the kill-with-parent.
    return writeAndLaunch(config + (geteuid() == 0 ? QStringLiteral("\nuser root\n") : QStringLiteral("\n")));
}

void BrokerFixture::setCredentials(const QString& user, const QString& password)
{
    // Only what publish() and later subscribers send changes; the running broker's configuration
    // stays as it was.
    m_user = user;
    m_password = password;
}

bool BrokerFixture::writeAndLaunch(const QString& config)
{
    // Another process may take the port between the check and the broker's bind: pick again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Each attempt picks a new port. freePort's listener is already closed, so the port is
        // free only as of that moment.
        m_port = freePort();
        // The same file is truncated and rewritten on each attempt, with that attempt's port.
        m_config = m_dir->filePath(QStringLiteral("mosquitto.conf"));
        QFile file(m_config);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            m_error = "cannot write " + m_config;
            return false;
        }
        QString text = config;
        text.replace("@PORT@", QString::number(m_port));
        // The fixture's settings go after the caller's. Logging to stderr, with subscribe and
        // unsubscribe events, puts connections and subscriptions into the merged output that log()
        // returns.
        file.write((text + "persistence false\n"
                           "log_dest stderr\n"
                           "log_type error\nlog_type warning\nlog_type notice\nlog_type information\n"
                           "log_type subscribe\nlog_type unsubscribe\n")
                       .toUtf8());
        file.close();
        // A launch that fails, for example because the broker exits when the port is taken, leads
        // to another port; after five failures, m_error holds the last launch's reason.
        if (launch())
            return true;
    }
    return false;
}

bool BrokerFixture::launch()
{
    // This replaces the previous QProcess object; every caller has ended that process first.
    m_process.reset(new ChildProcess);
    // Merged channels let a single readAll() collect the broker's stderr log.
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->start(brokerBinary(), {"-c", m_config});
    // When the binary cannot start, the process object is dropped, so isRunning() is false.
    if (!m_process->waitForStarted(5000)) {
        m_error = "cannot start " + brokerBinary() + ": " + m_process->errorString();
        m_process.reset();
        return false;
    }
    // A started process has not yet bound its port; only a successful connection shows it is
    // ready.
    if (!waitListening(5000)) {
        m_error = "broker not listening on port " + QString::number(m_port) + ":\n" + log();
        endProcess(m_process.get());
        return false;
    }
    // Clears the error left by an earlier failed attempt.
    m_error.clear();
    return true;
}

bool BrokerFixture::waitListening(int timeoutMillis)
{
    QDeadlineTimer deadline(timeoutMillis);
    while (!deadline.hasExpired()) {
        // A broker that has exited, say over a bad configuration, fails at once instead of waiting
        // out the deadline.
        if (m_process->state() != QProcess::Running)
            return false;
        QTcpSocket probe;
        probe.connectToHost(host(), m_port);
        if (probe.waitForConnected(200)) {
            // abort() drops the probe connection at once, with no orderly close.
            probe.abort();
            return true;
        }
        // This pause of up to 20 ms also notices if the broker exits between probes.
        m_process->waitForFinished(20);
    }
    return false;
}

void BrokerFixture::stop()
{
    if (m_process) {
        endProcess(m_process.get());
        // Output still buffered after the end goes into m_log, so log() shows it after stop() and
        // across a restart.
        m_log += m_process->readAll();
    }
}

void BrokerFixture::kill()
{
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return;
    m_process->kill();
    m_process->waitForFinished(3000);
    m_log += m_process->readAll();
}

bool BrokerFixture::restart()
{
    // Only writeAndLaunch sets m_config, so an empty path means no broker was ever configured.
    if (m_config.isEmpty()) {
        m_error = QStringLiteral("restart() before start()");
        return false;
    }
    stop();
    // The old listening socket may take a moment to go away.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (launch())
            return true;
        QTest::qWait(200);
    }
    return false;
}

bool BrokerFixture::reload()
{
    if (!isRunning()) {
        m_error = QStringLiteral("reload() without a running broker");
        return false;
    }
    // The broker logs this line on each SIGHUP. Counting before and after tells a new reload from
    // an old one: with two earlier reloads, before is 2, and the wait ends when the count reaches
    // 3.
    const QString done = QStringLiteral("Reloading config.");
    const int before = log().count(done);
    // This is the POSIX ::kill(), sending SIGHUP, not the member kill().
    if (::kill(pid_t(m_process->processId()), SIGHUP) != 0) {
        m_error = QStringLiteral("cannot signal the broker");
        return false;
    }
    QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        // Waits up to 50 ms for output so that log() below can pick up the new line.
        m_process->waitForReadyRead(50);
        if (log().count(done) > before)
            return true;
    }
    m_error = "the broker did not reload:\n" + log().right(2000);
    return false;
}

bool BrokerFixture::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}

QString BrokerFixture::log() const
{
    // log() is const but drains the process buffer into the mutable m_log, so output that is read
    // once is never lost.
    if (m_process)
        m_log += m_process->readAll();
    return QString::fromLocal8Bit(m_log);
}

bool BrokerFixture::publish(const QString& topic, const QByteArray& payload, bool retain, int qos) const
{
    QStringList args = connectionArgs(*this);
    args << "-t" << topic << "-q" << QString::number(qos);
    if (retain)
        args << "-r";
    // -n sends a zero-length message. -s reads the message from stdin, written below, so the
    // payload's bytes need no quoting on the command line.
    args << (payload.isEmpty() ? "-n" : "-s");
    // A ChildProcess, so mosquitto_pub dies with the test; its stderr goes straight to the test's
    // stderr.
    ChildProcess tool;
    tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tool.start(findTool(QStringLiteral("mosquitto_pub")), args);
    if (!tool.waitForStarted(5000))
        return false;
    tool.write(payload);
    tool.closeWriteChannel();
    // True only if the tool finished within 10 seconds, exited normally and returned code 0.
    return tool.waitForFinished(10000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

quint16 BrokerFixture::freePort()
{
    // Port 0 lets the system choose; the server closes when it goes out of scope. The result is 0
    // if listening fails.
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    return server.serverPort();
}

BrokerSubscriber::BrokerSubscriber(const BrokerFixture& broker, const QString& filter)
    : BrokerSubscriber(broker, QStringList{filter})
{}

// Only a reference to the broker is kept, so the fixture must outlive the subscriber; its
// credentials are read on each start().
BrokerSubscriber::BrokerSubscriber(const BrokerFixture& broker, const QStringList& filters)
    : m_broker(broker), m_filters(filters)
{}

BrokerSubscriber::~BrokerSubscriber()
{
    stop();
}

bool BrokerSubscriber::start(int timeoutMillis)
{
    // Any earlier process is ended. Received messages are kept, but the partial line and the
    // subscribed flag are reset.
    stop();
    m_subscribed = false;
    m_pending.clear();
    QStringList args = connectionArgs(m_broker);
    for (const QString& filter : m_filters)
        args << "-t" << filter;
    // -d reports the SUBACK; the payload goes out as hex so that any bytes survive the line format.
    args << "-d"
         << "-F" << QString::fromLatin1(kMessageMark) + "%r %x %t";
    // Line-buffered output: the SUBACK line must arrive now, not when a buffer fills.
    const QString stdbuf = QStandardPaths::findExecutable(QStringLiteral("stdbuf"));
    m_process.reset(new ChildProcess);
    // The lambda captures this, so the subscriber must not be destroyed while the process lives;
    // using the process as context ends the connection along with it.
    QObject::connect(m_process.get(), &QProcess::readyReadStandardOutput, m_process.get(),
                     [this] { readOutput(); });
    const QString sub = findTool(QStringLiteral("mosquitto_sub"));
    if (stdbuf.isEmpty())
        m_process->start(sub, args);
    else
        m_process->start(stdbuf, QStringList{"-oL", sub} + args);
    if (!m_process->waitForStarted(5000))
        return false;
    QDeadlineTimer deadline(timeoutMillis);
    // qWait runs the event loop, so readyRead fires and readOutput can set m_subscribed. The wait
    // ends early if the tool exits, for example when its login is refused.
    while (!m_subscribed && !deadline.hasExpired() && m_process->state() == QProcess::Running)
        QTest::qWait(5);
    return m_subscribed;
}

void BrokerSubscriber::stop()
{
    if (!m_process)
        return;
    // Output is read once more after the end, so messages printed just before it are kept.
    endProcess(m_process.get());
    readOutput();
    m_process.reset();
}

QList<BrokerSubscriber::Message> BrokerSubscriber::messages(const QString& topic) const
{
    QList<Message> result;
    // Topics are compared exactly; no wildcard matching is done.
    for (const Message& message : m_messages)
        if (message.topic == topic)
            result.append(message);
    return result;
}

bool BrokerSubscriber::waitForCount(int total, int timeoutMillis)
{
    QDeadlineTimer deadline(timeoutMillis);
    // Counts every message kept since the last clear(), not only those that arrived during this
    // wait.
    while (m_messages.size() < total && !deadline.hasExpired())
        QTest::qWait(5);
    return m_messages.size() >= total;
}

bool BrokerSubscriber::waitForTopic(const QString& topic, int timeoutMillis)
{
    QDeadlineTimer deadline(timeoutMillis);
    while (messages(topic).isEmpty() && !deadline.hasExpired())
        QTest::qWait(5);
    return !messages(topic).isEmpty();
}

void BrokerSubscriber::readOutput()
{
    if (!m_process)
        return;
    // An incomplete last line stays in m_pending until its newline arrives.
    m_pending += m_process->readAllStandardOutput();
    int end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QByteArray line = m_pending.left(end);
        m_pending.remove(0, end + 1);
        // This debug line from -d marks the broker's SUBACK, which start() waits for.
        if (line.startsWith("Subscribed (mid:")) {
            m_subscribed = true;
            continue;
        }
        if (!line.startsWith(kMessageMark))
            continue;
        // "<retain> <hex payload> <topic>": the topic goes last since it may hold blanks.
        const QByteArray rest = line.mid(kMessageMark.size());
        const int first = rest.indexOf(' ');
        // A line needs two blanks; one with fewer is dropped.
        const int second = first < 0 ? -1 : rest.indexOf(' ', first + 1);
        if (second < 0)
            continue;
        Message message;
        message.retained = rest.left(first) == "1";
        // Example: for "1 4142 room one", retained is true, the payload is "AB" and the topic is
        // "room one", blank included.
        message.payload = QByteArray::fromHex(rest.mid(first + 1, second - first - 1));
        message.topic = QString::fromUtf8(rest.mid(second + 1));
        m_messages.append(message);
    }
}
