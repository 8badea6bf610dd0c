// The real program against a broker that dies: absent when the program starts, then killed
// (SIGKILL) and started again on the same port round after round, after pauses of every length
// around the program's 3 s retry. After each restart the program must be back within 3.5 s (its
// retained status and its answers on the broker, the out-of-order screen left for the idle one),
// must have sent each subscription exactly once on the new connection, must show a card's result,
// and must not grow: resident memory, open descriptors and threads stay where the first round
// left them.
//
// KESTREL_RELIABILITY=1 (./kestrel.sh reliability) runs the long form: 30 s absent at the start
// and 20 rounds instead of 5 s and 4.
#include "support/BrokerFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <iterator>
#include <sys/prctl.h>

namespace {

class ChildProcess : public QProcess
{
protected:
    void setupChildProcess() override { prctl(PR_SET_PDEATHSIG, SIGKILL); }
};

constexpr int kBackWithinMs = 3500;
// Pauses between the kill and the restart, in turn: shorter and longer than the retry interval,
// one close to it.
const int kPausesMs[] = {0,    3100, 1200, 4500, 250, 2900, 600,  3600, 1800, 50,
                         5200, 900,  2400, 3000, 150, 4000, 1500, 700,  3300, 2000};

const QByteArray kResult = R"({"transaction": {"result": true, "type": 8, "ticketId": "T-1",
    "fareProductName": "Monthly pass", "passengerTypeName": "Adult", "denyReason": {"id": 0},
    "card": {"periodPass": {"remainingMinutes": 1500, "remainingDays": 12,
    "activationTimestamp": "2026-12-01T08:00:00Z"}}}})";

struct Usage
{
    long rssKb = -1;
    int threads = -1;
    int fds = -1;
};

Usage usageOf(qint64 pid)
{
    Usage usage;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                usage.rssKb = line.mid(6).trimmed().split(' ').value(0).toLong();
            else if (line.startsWith("Threads:"))
                usage.threads = line.mid(8).trimmed().toInt();
        }
    }
    usage.fds = QDir(QStringLiteral("/proc/%1/fd").arg(pid))
                    .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                    .size();
    return usage;
}

// The program's "[QML] Screen changed : X" lines, with the time each was read.
class ScreenLog : public QObject
{
public:
    explicit ScreenLog(QProcess& app, const QElapsedTimer& clock) : m_app(app), m_clock(clock)
    {
        connect(&app, &QProcess::readyReadStandardError, this, [this] { read(); });
    }

    void read()
    {
        m_pending += m_app.readAllStandardError();
        int end;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            const QByteArray line = m_pending.left(end);
            m_pending.remove(0, end + 1);
            m_tail.append(line);
            if (m_tail.size() > 40)
                m_tail.removeFirst();
            const int at = line.indexOf("[QML] Screen changed : ");
            if (at >= 0)
                m_screens.append({m_clock.elapsed(), QString::fromUtf8(line.mid(at + 23)).trimmed()});
        }
    }

    // When `screen` was first shown at or after `since`; -1 if not (yet).
    qint64 shownAt(const QString& screen, qint64 since) const
    {
        for (const auto& entry : m_screens) {
            if (entry.first >= since && entry.second == screen)
                return entry.first;
        }
        return -1;
    }

    qint64 waitFor(const QString& screen, qint64 since, int timeoutMs)
    {
        if (!QTest::qWaitFor([&] { return shownAt(screen, since) >= 0; }, timeoutMs))
            return -1;
        return shownAt(screen, since);
    }

    QString current() const { return m_screens.isEmpty() ? QString() : m_screens.last().second; }
    QString tail() const { return QString::fromUtf8(m_tail.join('\n')); }

private:
    QProcess& m_app;
    const QElapsedTimer& m_clock;
    QByteArray m_pending;
    QList<QPair<qint64, QString>> m_screens;
    QList<QByteArray> m_tail;
};

// The device services' states, retained as on a device; a restarted broker has forgotten them.
bool publishDeviceStates(const BrokerFixture& broker)
{
    return broker.publish("tessel/board/power", R"({"display": true})", true) &&
           broker.publish("tessel/board/status",
                          R"({"service": true, "device": {"active": true, "ignition": true}})", true) &&
           broker.publish(
               "tessel/zuv/status",
               R"({"service": true, "state": {"hasRfid": true, "hasRoute": true, "hasQr": true, "hasObu": true}})",
               true);
}

// The topics `client` subscribed to, one entry per SUBSCRIBE, from the broker's log lines
// "<client> <qos> <topic>".
QStringList subscriptions(const QString& log, const QString& client)
{
    QStringList topics;
    const QRegularExpression line("^\\d+: " + QRegularExpression::escape(client) + " \\d (\\S+)$",
                                  QRegularExpression::MultilineOption);
    auto it = line.globalMatch(log);
    while (it.hasNext())
        topics << it.next().captured(1);
    return topics;
}

} // namespace

class TestBrokerRestarts : public QObject
{
    Q_OBJECT
private slots:
    void programComesBackAfterEveryRestart();
};

void TestBrokerRestarts::programComesBackAfterEveryRestart()
{
    const bool longForm = qEnvironmentVariableIntValue("KESTREL_RELIABILITY") != 0;
    const int absentMs = longForm ? 30000 : 5000;
    const int rounds = longForm ? 20 : 4;

    BrokerFixture broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    broker.kill();

    QTemporaryDir dir;
    QFile serial(dir.filePath("serialnumber"));
    QVERIFY(serial.open(QIODevice::WriteOnly));
    serial.write("K12345678\n");
    serial.close();
    QFile conf(dir.filePath("gui.conf"));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.write(QString("[mqtt]\nhost=127.0.0.1\nport=%1\n[gui]\ndeviceId=%2\n[log]\nsyslog=false\n")
                   .arg(broker.port())
                   .arg(serial.fileName())
                   .toUtf8());
    conf.close();

    QElapsedTimer clock;
    clock.start();
    ChildProcess app;
    ScreenLog screens(app, clock);
    app.setWorkingDirectory(dir.path());
    app.start(KESTREL_APP, {"-f", conf.fileName()});
    QVERIFY(app.waitForStarted(5000));
    const QString client = QString("Kestrel_%1").arg(app.processId());

    // No broker at all for a while: the program waits for it, alive.
    QTest::qWait(absentMs);
    QVERIFY2(app.state() == QProcess::Running, qPrintable(screens.tail()));

    QStringList expectedTopics;
    QList<Usage> usages;
    QList<qint64> backMs;
    for (int round = 0; round <= rounds; ++round) {
        const int logFrom = broker.log().size();
        QVERIFY2(broker.restart(), qPrintable(broker.errorString()));
        const qint64 up = clock.elapsed();
        QVERIFY(publishDeviceStates(broker));
        BrokerSubscriber status(broker, QStringList{"tessel/ui/status", "tessel/ui/info"});
        QVERIFY(status.start());

        // Back: the retained status, the idle screen, an answer to a request.
        const QString context = QString("round %1: ").arg(round);
        QVERIFY2(status.waitForTopic("tessel/ui/status", kBackWithinMs + 1000),
                 qPrintable(context + "no status on the broker\n" + screens.tail()));
        const qint64 statusAt = clock.elapsed();
        QVERIFY(status.messages("tessel/ui/status").last().payload.contains(R"("service": true)"));
        const qint64 idleAt = screens.waitFor("ScanScreens", up, kBackWithinMs + 1000);
        QVERIFY2(idleAt >= 0, qPrintable(context + "no idle screen\n" + screens.tail()));
        QVERIFY(broker.publish("tessel/ui/info/get", "{}"));
        QVERIFY2(status.waitForTopic("tessel/ui/info"), qPrintable(context + "no answer to info/get"));
        const qint64 back = std::max(statusAt, idleAt) - up;
        backMs << back;
        QVERIFY2(back <= kBackWithinMs, qPrintable(context + QString("back after %1 ms").arg(back)));

        // A passenger's card, shown as on any day.
        const qint64 tapAt = clock.elapsed();
        QVERIFY(broker.publish("tessel/zuv/rfid/scanned", kResult));
        QVERIFY2(screens.waitFor("Valid", tapAt, 3000) >= 0,
                 qPrintable(context + "no Valid\n" + screens.tail()));

        // Each subscription once on this connection, the same ones every time.
        const QStringList topics = subscriptions(broker.log().mid(logFrom), client);
        QVERIFY2(QSet<QString>(topics.cbegin(), topics.cend()).size() == topics.size(),
                 qPrintable(context + topics.join(", ")));
        if (round == 0)
            expectedTopics = topics;
        QCOMPARE(topics, expectedTopics);
        QCOMPARE(broker.log().mid(logFrom).count(" as " + client + " "), 1);

        usages << usageOf(app.processId());
        if (round == rounds)
            break;
        broker.kill();
        const qint64 killedAt = clock.elapsed();
        QVERIFY2(screens.waitFor("OutOfOrder", killedAt, 10000) >= 0,
                 qPrintable(context + "no OutOfOrder after the kill\n" + screens.tail()));
        QTest::qWait(kPausesMs[round % int(std::size(kPausesMs))]);
    }

    app.terminate();
    QVERIFY(app.waitForFinished(10000));

    QStringList figures{QString("%1 subscriptions per connection").arg(expectedTopics.size())};
    for (int i = 0; i < usages.size(); ++i)
        figures << QString("round %1: back %2 ms, RSS %3 KB, %4 threads, %5 fds")
                       .arg(i)
                       .arg(backMs.at(i))
                       .arg(usages.at(i).rssKb)
                       .arg(usages.at(i).threads)
                       .arg(usages.at(i).fds);
    qInfo().noquote() << "\n" + figures.join('\n');
    // The first round may still be settling (fonts, pages met for the first time); from then on
    // nothing is kept per connection.
    const Usage& first = usages.at(1);
    const Usage& last = usages.last();
    QCOMPARE(last.fds, first.fds);
    QCOMPARE(last.threads, first.threads);
    QVERIFY2(last.rssKb - first.rssKb <= 1024, qPrintable(figures.join('\n')));
    QVERIFY(!expectedTopics.isEmpty());
}

QTEST_GUILESS_MAIN(TestBrokerRestarts)
#include "tst_brokerrestarts.moc"
