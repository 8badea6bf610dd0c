// The program's file writers killed (SIGKILL) at random points while they write: the configuration,
// the event log, the serial-number file, the diagnostics report and the PIN lock-out state. A helper
// process loops the real writer; after every kill the file must hold a whole version, never a torn
// one, the next start of the program must come up on what is left, and temporary files left beside
// it must be gone then.
//
// KESTREL_RELIABILITY=1 (./kestrel.sh reliability) kills each writer 200 times instead of 40.
#include "Common/Config.h"
#include "Diagnostics.h"
#include "EventManager.h"
#include "GUIManager.h"
#include "Model/Event.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// Dies with the test, however the test dies.
class ChildProcess : public QProcess
{
protected:
    void setupChildProcess() override { prctl(PR_SET_PDEATHSIG, SIGKILL); }
};

const QString kIdA = QStringLiteral("KST-A-1");
const QString kIdB = QStringLiteral("KST-BBBBBBBB-0002");

// Anything beside the files themselves: temporary files of interrupted saves, lock files.
QStringList leftovers(const QDir& dir)
{
    static const QRegularExpression own(QStringLiteral(
        "^(gui\\.conf|events\\.ini|login\\.ini|serialnumber|TestReport_\\d{8}_\\d{4}\\.txt)$"));
    QStringList found;
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) {
        if (!own.match(name).hasMatch())
            found << name;
    }
    return found;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Both versions the helper writes hold these values; a whole file holds all of one version.
QString configProblem(const QString& path)
{
    QSettings file(path, QSettings::IniFormat);
    const QString bg = file.value("gui/screenSaverBg").toString();
    if (bg != "a-bg" && bg != "b-bg")
        return "screenSaverBg is '" + bg + "'";
    const QString v = bg.left(1);
    const bool whole = file.value("mqtt/username").toString() == QString(1000, v.at(0)) &&
                       file.value("gui/shutdownDelaySec").toInt() == (v == "b" ? 120 : 60) &&
                       file.value("topics/barcode").toString() == "x/" + v + "/barcode" &&
                       file.value("topics/board").toString() == "x/" + v + "/board";
    if (!whole)
        return "keys of different versions: " + QString::fromUtf8(readAll(path).left(300));
    // The defaults are written with the first save and must all still be there.
    for (const QString& key : GUIManager::Defaults.keys()) {
        if (!file.contains(key))
            return "key missing: " + key;
    }
    return {};
}

// Every entry complete, the count line last and matching, the test's entries numbered on without
// a gap.
QString eventLogProblem(const QString& path)
{
    const QByteArray text = readAll(path);
    const QList<QByteArray> lines = text.split('\n');
    if (!text.endsWith('\n') || lines.size() < 3 || lines.at(0) != "[events]")
        return "not a whole log: ..." + QString::fromUtf8(text.right(200));
    const QByteArray last = lines.at(lines.size() - 2);
    if (!last.startsWith("size="))
        return "no count line at the end: " + QString::fromUtf8(last);
    const int size = last.mid(5).toInt();
    if (lines.size() - 3 != size * 4)
        return QString("count %1 but %2 lines of entries").arg(size).arg(lines.size() - 3);
    int previous = -1;
    for (int i = 0; i < size; ++i) {
        const QByteArray index = QByteArray::number(i + 1);
        const QByteArray desc = lines.at(1 + i * 4 + 1);
        const QByteArray name = lines.at(1 + i * 4 + 2);
        if (!lines.at(1 + i * 4).startsWith(index + "\\category=") || !desc.startsWith(index + "\\desc=") ||
            !name.startsWith(index + "\\name=") ||
            !lines.at(1 + i * 4 + 3).startsWith(index + "\\timestamp="))
            return "entry " + QString::fromUtf8(index) + " incomplete";
        if (!name.endsWith("=Power cut test"))
            continue;
        const int number = desc.mid(desc.indexOf("=e") + 2).toInt();
        if (previous >= 0 && number != previous + 1)
            return QString("entry e%1 follows e%2").arg(number).arg(previous);
        previous = number;
    }
    return {};
}

QString deviceIdProblem(const QString& path)
{
    const QString text = QString::fromUtf8(readAll(path));
    return text == kIdA || text == kIdB ? QString() : "serial number '" + text + "'";
}

QString reportProblem(const QDir& dir)
{
    const QStringList reports = dir.entryList({"TestReport_*.txt"}, QDir::Files);
    if (reports.isEmpty())
        return QStringLiteral("no report");
    const int lineCount = Diagnostics::reportText(Diagnostics::Summary()).split('\n').size();
    const QString separator(53, QLatin1Char('-'));
    for (const QString& name : reports) {
        const QStringList lines = QString::fromUtf8(readAll(dir.filePath(name))).split('\n');
        const bool whole =
            lines.size() == lineCount && lines.first() == separator && lines.last() == separator;
        const bool buzzer = std::any_of(lines.cbegin(), lines.cend(), [](const QString& line) {
            return line.startsWith(" Buzzer ") && (line.endsWith(" OK") || line.endsWith(" ERROR"));
        });
        if (!whole || !buzzer)
            return QString("%1: %2 lines, last '%3'").arg(name).arg(lines.size()).arg(lines.last());
    }
    return {};
}

// Both counts short of a lock-out, as the writer leaves them after any try.
QString loginStateProblem(const QString& path)
{
    static const QRegularExpression whole(
        QStringLiteral("^\\[lockout\\]\nwrongPins=[0-4]\nlockouts=0\nleftMsecs=0\nquietMsecs=\\d+\n$"));
    const QByteArray text = readAll(path);
    return whole.match(QString::fromUtf8(text)).hasMatch()
               ? QString()
               : "not a whole state: " + QString::fromUtf8(text.left(200));
}

QString problem(const QString& kind, const QDir& dir)
{
    if (kind == "config")
        return configProblem(dir.filePath("gui.conf"));
    if (kind == "events")
        return eventLogProblem(dir.filePath("events.ini"));
    if (kind == "deviceid")
        return deviceIdProblem(dir.filePath("serialnumber"));
    if (kind == "login")
        return loginStateProblem(dir.filePath("login.ini"));
    return reportProblem(dir);
}

int rounds()
{
    return qEnvironmentVariableIntValue("KESTREL_RELIABILITY") ? 200 : 40;
}

} // namespace

class TestPowerCuts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void killedWriterLeavesAWholeFile_data();
    void killedWriterLeavesAWholeFile();

private:
    QtMessageHandler m_testHandler = nullptr;
};

void TestPowerCuts::initTestCase()
{
    m_testHandler = qInstallMessageHandler(nullptr);
    qInstallMessageHandler(m_testHandler);
}

void TestPowerCuts::init()
{
    // Each case starts the manager, whose logger takes over the messages: the figures of the next
    // case go to the test's output again.
    qInstallMessageHandler(m_testHandler);
}

void TestPowerCuts::killedWriterLeavesAWholeFile_data()
{
    QTest::addColumn<QString>("kind");
    // How long after the first write the kill may come: a few of the writer's rounds.
    QTest::addColumn<int>("spreadMicros");
    QTest::newRow("configuration") << "config" << 30000;
    QTest::newRow("event log") << "events" << 30000;
    QTest::newRow("serial number") << "deviceid" << 5000;
    QTest::newRow("diagnostics report") << "report" << 10000;
    QTest::newRow("PIN lock-out state") << "login" << 30000;
}

void TestPowerCuts::killedWriterLeavesAWholeFile()
{
    QFETCH(QString, kind);
    QFETCH(int, spreadMicros);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QDir dir(tmp.path());
    int leftBehind = 0;
    const int total = rounds();
    for (int round = 0; round < total; ++round) {
        ChildProcess writer;
        writer.setProcessChannelMode(QProcess::SeparateChannels);
        writer.start(POWERCUT_WRITER, {kind, dir.path()});
        // Each start is the program starting on what the last kill left.
        QVERIFY2(writer.waitForReadyRead(10000) && writer.readLine().startsWith("ready"),
                 qPrintable(QString("round %1: the writer did not come up: %2")
                                .arg(round)
                                .arg(QString::fromLocal8Bit(writer.readAllStandardError().right(2000)))));
        ::usleep(useconds_t(QRandomGenerator::global()->bounded(spreadMicros)));
        QCOMPARE(::kill(pid_t(writer.processId()), SIGKILL), 0);
        QVERIFY(writer.waitForFinished(5000));
        if (!leftovers(dir).isEmpty())
            ++leftBehind;
        const QString why = problem(kind, dir);
        QVERIFY2(why.isEmpty(), qPrintable(QString("round %1: %2").arg(round).arg(why)));
    }

    qInfo("%s: %d kills, %d left a temporary or lock file behind", qPrintable(kind), total, leftBehind);

    // The program's start on what is left: the temporary files go, the values are read whole.
    Config config(dir.filePath("gui.conf"), GUIManager::Defaults);
    config.addOverrides({{"mqtt/host", QStringLiteral("127.0.0.1")},
                         {"mqtt/port", 1},
                         {"gui/deviceId", dir.filePath("serialnumber")},
                         {"log/stderr", false},
                         {"log/syslog", false}});
    GUIManager manager(config, dir.filePath("events.ini"));
    manager.diagnostics()->setReportDir(dir.path());
    QVERIFY2(leftovers(dir).isEmpty(), qPrintable(leftovers(dir).join(", ")));
    if (kind == "config")
        QVERIFY(config.get("gui/screenSaverBg") == "a-bg" || config.get("gui/screenSaverBg") == "b-bg");
    if (kind == "login")
        QVERIFY(manager.session().wrongPins() < SessionManager::WrongPinsAllowed &&
                manager.loginWaitSecs() == 0);
    if (kind == "deviceid")
        QVERIFY2(manager.deviceId() == kIdA || manager.deviceId() == kIdB, qPrintable(manager.deviceId()));
    if (kind == "events") {
        const QList<Event*>& events = manager.eventLog().events();
        QVERIFY(std::any_of(events.cbegin(), events.cend(),
                            [](const Event* e) { return e->name() == "Power cut test"; }));
    }
}

QTEST_MAIN(TestPowerCuts)
#include "tst_powercuts.moc"
