// The logger: system-log records through the sink seam in this process, standard error
// through child processes (the test binary itself in a child mode).
#include "Common/Logger.h"
#include "support/SelfCommand.h"

#include <QLoggingCategory>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <cstdio>
#include <ctime>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

namespace {

// One system-log record as the sink received it: its syslog priority and its text.
struct Record
{
    int priority;
    QString text;
};
// Filled by captureSyslog and cleared in init, so each test function sees only the records it
// produced itself.
QList<Record> g_records;

// Installed as the logger's system-log sink in init, so records land in g_records instead of the
// system log.
void captureSyslog(int priority, const char* record)
{
    g_records.append({priority, QString::fromUtf8(record)});
}

// A category whose name starts with "qt.": levels expects its debug message only at level 4.
Q_LOGGING_CATEGORY(lcQtInternal, "qt.kestrel.test")
Q_LOGGING_CATEGORY(lcNamed, "kestrel.net")

QByteArray runChild(const QString& scenario, int* exitCode = nullptr, QProcess::ExitStatus* status = nullptr,
                    QByteArray* out = nullptr)
{
    // Runs this test binary again with "--child" and the scenario, waits up to ten seconds, and
    // returns the child's standard error. QT_MESSAGE_PATTERN is removed from the environment so it
    // does not change the lines the tests match.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_MESSAGE_PATTERN");
    p.setProcessEnvironment(env);
    const QStringList self = selfCommand();
    p.start(self.first(), self.mid(1) + QStringList{"--child", scenario});
    p.waitForFinished(10000);
    if (exitCode)
        *exitCode = p.exitCode();
    if (status)
        *status = p.exitStatus();
    if (out)
        *out = p.readAllStandardOutput();
    return p.readAllStandardError();
}

// The child's system log: each record on standard output.
void syslogToStdout(int, const char* record)
{
    // Standard output to the parent's pipe is block-buffered, so each record is flushed at once.
    std::printf("syslog: %s\n", record);
    std::fflush(stdout);
}

// Runs one scenario in the child process with standard error on and the system log off. It returns
// 0, except in "fatal", where qFatal aborts.
int childMain(const QString& scenario)
{
    // As systemd names the stream it gives a service: this one's standard error, or another file.
    if (scenario.startsWith("journal")) {
        // JOURNAL_STREAM is set to "device:inode". "journal" takes them from standard error
        // itself, and "journal-elsewhere" takes them from /dev/null, which differs from the pipe
        // to the parent.
        struct stat st = {};
        if (scenario == "journal-elsewhere")
            ::stat("/dev/null", &st);
        else
            ::fstat(STDERR_FILENO, &st);
        qputenv("JOURNAL_STREAM",
                QByteArray::number(qulonglong(st.st_dev)) + ':' + QByteArray::number(qulonglong(st.st_ino)));
    }
    manager::Logger* log = manager::Logger::instance();
    log->setSyslog(false);
    log->setStderr(true);
    if (scenario == "plain") {
        qInfo("[Test] first line");
        // At the default level this debug line is dropped, so "plain" writes two lines.
        qDebug("[Test] hidden at level 2");
        qWarning("[Test] a warning");
    } else if (scenario == "color") {
        log->setColor(true);
        qInfo("[Test] info stays plain");
        qWarning("[Test] yellow");
        qCritical("[Test] red");
        // Raised to DEBUG only after the three lines above, so the magenta debug line is written.
        log->setLevel(manager::Logger::DEBUG);
        qDebug("[Test] magenta");
        qCInfo(lcNamed, "[Test] named");
    } else if (scenario == "both-off") {
        log->setStderr(false);
        qWarning("[Test] nowhere");
    } else if (scenario == "fatal") {
        qFatal("[Test] the end");
    } else if (scenario.startsWith("journal")) {
        // The system log goes to standard output, so the parent can see which of the two outputs
        // got the line.
        manager::Logger::setSyslogSink(syslogToStdout);
        log->setSyslog(scenario != "journal-no-syslog");
        qInfo("[Test] once");
    }
    return 0;
}

} // namespace

class TestLogger : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanupTestCase();
    void syslogRecords_data();
    void syslogRecords();
    void levels_data();
    void levels();
    void stderrStampAndFilter();
    void colouredPattern();
    void stampFollowsMonotonicClock();
    void bothOutputsOff();
    void journalOnce_data();
    void journalOnce();
    void fatalIsWrittenThenAborts();
};

// Runs before each test function. It puts the logger back to the capture sink with the system log
// on, standard error off, colour off and level INFO, and empties g_records.
void TestLogger::init()
{
    manager::Logger* log = manager::Logger::instance();
    manager::Logger::setSyslogSink(captureSyslog);
    log->setSyslog(true);
    log->setStderr(false);
    log->setColor(false);
    log->setLevel(manager::Logger::INFO);
    g_records.clear();
}

// Removes the capture sink and turns the system log off once all tests have run.
void TestLogger::cleanupTestCase()
{
    manager::Logger::setSyslogSink(nullptr);
    manager::Logger::instance()->setSyslog(false);
}

// Each row gives a message type, the syslog priority it must get and the word written after the
// stamp. Info has no word, and critical is LOG_CRIT with "[error] ". Every row appears twice, with
// colours off and on.
void TestLogger::syslogRecords_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("priority");
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("color"); // the colours are for standard error: the record stays plain
    for (bool color : {false, true}) {
        const char* suffix = color ? ", colours on" : "";
        QTest::addRow("debug%s", suffix) << int(QtDebugMsg) << LOG_DEBUG << "[debug] " << color;
        QTest::addRow("info%s", suffix) << int(QtInfoMsg) << LOG_INFO << "" << color;
        QTest::addRow("warning%s", suffix) << int(QtWarningMsg) << LOG_WARNING << "[warning] " << color;
        QTest::addRow("critical%s", suffix) << int(QtCriticalMsg) << LOG_CRIT << "[error] " << color;
    }
}

void TestLogger::syslogRecords()
{
    QFETCH(int, type);
    QFETCH(int, priority);
    QFETCH(QString, word);
    QFETCH(bool, color);
    // DEBUG lets the qDebug row through.
    manager::Logger::instance()->setLevel(manager::Logger::DEBUG);
    manager::Logger::instance()->setColor(color);
    switch (type) {
    case QtDebugMsg:
        qDebug("[Test] message");
        break;
    case QtInfoMsg:
        qInfo("[Test] message");
        break;
    case QtWarningMsg:
        qWarning("[Test] message");
        break;
    default:
        qCritical("[Test] message");
        break;
    }
    QCOMPARE(g_records.size(), 1);
    QCOMPARE(g_records[0].priority, priority);
    // The stamp is "[", up to four blanks, seconds with three decimals, then "] ". The word and
    // the message follow it.
    const QRegularExpression format("^\\[ {0,4}\\d+\\.\\d{3}\\] " + QRegularExpression::escape(word) +
                                    "\\[Test\\] message$");
    QVERIFY2(format.match(g_records[0].text).hasMatch(), qPrintable(g_records[0].text));
    // The stamp has a fixed width, as in "[    0.012]": four blanks and five characters between
    // the brackets put ']' at index 10.
    QCOMPARE(g_records[0].text.indexOf(']'), 10); // nine characters between the brackets
}

void TestLogger::levels_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QStringList>("passed");
    // Level 4 is the only one at which the "qt." category's debug line passes.
    const QStringList all{"debug", "info", "warning", "critical", "qt-debug"};
    QTest::newRow("0 errors") << 0 << QStringList{"critical"};
    QTest::newRow("1 warnings") << 1 << QStringList{"warning", "critical"};
    QTest::newRow("2 info") << 2 << QStringList{"info", "warning", "critical"};
    QTest::newRow("3 debug") << 3 << QStringList{"debug", "info", "warning", "critical"};
    QTest::newRow("4 trace") << 4 << all;
    // Levels outside 0 to 4, such as 7 and -1, behave as level 2.
    QTest::newRow("7 is info") << 7 << QStringList{"info", "warning", "critical"};
    QTest::newRow("-1 is info") << -1 << QStringList{"info", "warning", "critical"};
}

void TestLogger::levels()
{
    QFETCH(int, level);
    QFETCH(QStringList, passed);
    manager::Logger::instance()->setLevel(level);
    qDebug("debug");
    qInfo("info");
    qWarning("warning");
    qCritical("critical");
    qCDebug(lcQtInternal, "qt-debug");
    QStringList seen;
    for (const Record& r : g_records)
        seen << r.text.section(' ', -1);
    QCOMPARE(seen, passed);
}

void TestLogger::stderrStampAndFilter()
{
    const QStringList lines = QString::fromUtf8(runChild("plain")).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    // The stamp counts from the logger's start, so the first line is stamped under a tenth of a
    // second.
    const QRegularExpression first("^\\[    0\\.0\\d\\d\\] \\[Test\\] first line$");
    QVERIFY2(first.match(lines[0]).hasMatch(), qPrintable(lines[0]));
    QVERIFY(lines[1].endsWith("] [Test] a warning"));
}

void TestLogger::colouredPattern()
{
    const QString err = QString::fromUtf8(runChild("color"));
    QVERIFY2(err.contains("] [Test] info stays plain\n"), qPrintable(err));
    // The colour code follows the stamp and wraps only the message, and ESC[39m restores the
    // default foreground colour.
    QVERIFY(err.contains("] \033[33m[Test] yellow\033[39m\n"));
    QVERIFY(err.contains("] \033[31m[Test] red\033[39m\n"));
    QVERIFY(err.contains("] \033[35m[Test] magenta\033[39m\n"));
    // A category other than the default one has its name in brackets before the message.
    QVERIFY(err.contains("] [kestrel.net] [Test] named\n"));
}

void TestLogger::stampFollowsMonotonicClock()
{
    // The wall clock is set at run time (NTP, the Region screen): the elapsed seconds must not
    // jump with it.
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // CLOCK_MONOTONIC converted to milliseconds, the unit nowMillis is compared in, within one
    // second.
    const double monotonic = ts.tv_sec * 1000.0 + ts.tv_nsec / 1000000.0;
    QVERIFY2(qAbs(manager::Logger::nowMillis() - monotonic) < 1000,
             qPrintable(QString::number(manager::Logger::nowMillis() - monotonic)));
    QVERIFY(manager::Logger::instance()->getStartTime() <= manager::Logger::nowMillis());
}

void TestLogger::bothOutputsOff()
{
    int code = -1;
    // With both outputs off the child writes nothing to standard error and still exits with 0.
    QCOMPARE(runChild("both-off", &code), QByteArray());
    QCOMPARE(code, 0);
}

void TestLogger::journalOnce_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<bool>("onStderr");
    QTest::addColumn<bool>("onSyslog");

    // Under systemd standard error and the system log both reach the journal.
    QTest::newRow("stderr is the journal") << "journal" << false << true;
    // With the system log off, standard error is the only way to the journal, so the line is
    // written there.
    QTest::newRow("stderr is the journal, no system log") << "journal-no-syslog" << true << false;
    // Standard error is not the journal here, so the line goes to both outputs.
    QTest::newRow("the journal is another stream") << "journal-elsewhere" << true << true;
}

void TestLogger::journalOnce()
{
    QFETCH(QString, scenario);
    QFETCH(bool, onStderr);
    QFETCH(bool, onSyslog);

    QByteArray out;
    const QByteArray err = runChild(scenario, nullptr, nullptr, &out);
    QCOMPARE(err.contains("] [Test] once\n"), onStderr);
    // The child's system-log records reach standard output as "syslog: " followed by the stamped
    // line.
    QCOMPARE(out.contains("syslog: [") && out.contains("] [Test] once\n"), onSyslog);
}

void TestLogger::fatalIsWrittenThenAborts()
{
    // Starts as NormalExit, so only a child that really crashed passes.
    QProcess::ExitStatus status = QProcess::NormalExit;
    const QString err = QString::fromUtf8(runChild("fatal", nullptr, &status));
    QCOMPARE(status, QProcess::CrashExit);
    // The fatal message is written before the abort, in a form with " - " before the text, along
    // with a line that names childMain.
    QVERIFY2(err.contains(" - [Test] the end"), qPrintable(err));
    QVERIFY(err.contains("childMain at "));
}

int main(int argc, char* argv[])
{
    // With "--child scenario" the binary runs that scenario instead of the tests; runChild starts
    // it this way.
    if (argc > 2 && qstrcmp(argv[1], "--child") == 0) {
        QCoreApplication app(argc, argv);
        return childMain(QString::fromLatin1(argv[2]));
    }
    QCoreApplication app(argc, argv);
    TestLogger test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_logger.moc"
