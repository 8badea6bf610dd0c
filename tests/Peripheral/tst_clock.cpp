// The clock proxy: the time-date tool (replaced by small scripts) and the NTP mirror, driven by
// broker messages handed straight to it.
#include "Peripheral/Clock.h"
#include "support/LogCapture.h"
#include "support/SignalRecorder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

#include <signal.h>

using manager::Clock;

namespace {

const QString DeviceBase = QStringLiteral("tessel/device");
const QString Base = QStringLiteral("tessel/device/clock/ntp");

// Logs every call as <arg><arg>... and keeps the zone in a file beside it, as the real tool
// keeps it in the system.
const char* FakeTool = R"sh(#!/bin/sh
dir=$(dirname "$0")
line=""
for a in "$@"; do line="$line<$a>"; done
echo "$line" >> "$dir/calls"
case "$1" in
--no-pager) printf 'Africa/Abidjan\nEurope/Athens\nUTC\n' ;;
status)
    printf '               Local time: Mon 2024-03-04 10:00:00 EET\n'
    if [ -f "$dir/zone" ]; then printf '                Time zone: %s (EET, +0200)\n' "$(cat "$dir/zone")"; fi
    printf '              NTP service: active\n' ;;
set-timezone) [ "$2" = "--" ] && printf '%s' "$3" > "$dir/zone" ;;
esac
)sh";

// Never answers; leaves a process of its own behind unless the whole group is killed. Each run
// notes that process under its first argument.
const char* HangingTool = R"sh(#!/bin/sh
sleep 30 &
echo $! > "$(dirname "$0")/child$1"
wait
)sh";

// Takes longer than the screen could wait.
const char* SlowListTool = R"sh(#!/bin/sh
echo "<$1><$2>" >> "$(dirname "$0")/calls"
sleep 1.5
printf 'UTC\n'
)sh";

// Lists nothing the first time it is asked, then the zones.
const char* LateListTool = R"sh(#!/bin/sh
dir=$(dirname "$0")
if [ -f "$dir/asked" ]; then printf 'Europe/Athens\nUTC\n'; else touch "$dir/asked"; fi
)sh";

QString writeScript(const QTemporaryDir& dir, const char* text)
{
    const QString path = dir.filePath("timedatectl");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(text);
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

QString readText(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

void writeText(const QString& path, const QString& text)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text.toUtf8());
}

// A process that is gone or only waits to be reaped.
bool processEnded(qint64 pid)
{
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    const int close = text.lastIndexOf(')');
    return close > 0 && text.mid(close + 2, 1) == "Z";
}

} // namespace

class TestClock : public QObject
{
    Q_OBJECT
private slots:
    void timezones_data();
    void timezones();
    void timezone_data();
    void timezone();
    void setTimezone_data();
    void setTimezone();
    void missingTool_data();
    void missingTool();
    void hangingTool();
    void listAskedAgain();
    void ntp_data();
    void ntp();
    void routing();
    void badPayload_data();
    void badPayload();
    void requests();
};

void TestClock::timezones_data()
{
    QTest::addColumn<QByteArray>("tool");
    QTest::addColumn<QStringList>("zones");

    // The output ends with a newline: the empty last part is kept.
    QTest::newRow("listed") << QByteArray(FakeTool)
                            << QStringList{"Africa/Abidjan", "Europe/Athens", "UTC", ""};
    // A device busy at start may take seconds to list the zones: the list still comes.
    QTest::newRow("slower than the screen could wait") << QByteArray(SlowListTool) << QStringList{"UTC", ""};
}

void TestClock::timezones()
{
    QFETCH(QByteArray, tool);
    QFETCH(QStringList, zones);

    QTemporaryDir dir;
    manager::MqttClient mqtt;
    Clock clock(mqtt, DeviceBase, writeScript(dir, tool.constData()));
    QSignalSpy changed(&clock, &Clock::timezonesChanged);
    // Not waited for: one empty entry until the list comes.
    QCOMPARE(clock.timezones(), QStringList{QString()});
    QVERIFY(changed.wait(10000));
    QCOMPARE(clock.timezones(), zones);
    QCOMPARE(readText(dir.filePath("calls")), QString("<--no-pager><list-timezones>\n"));
    QCOMPARE(clock.base(), Base);
}

void TestClock::timezone_data()
{
    QTest::addColumn<QString>("zoneFile"); // empty: no "Time zone" line at all
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain zone") << "Europe/Athens"
                                << "Europe/Athens";
    QTest::newRow("zone with spaces") << "America/Argentina/Buenos Aires"
                                      << "America/Argentina/Buenos Aires";
    // The time-date service does not answer: the zone the system runs in, never a blank.
    QTest::newRow("no time zone line") << ""
                                       << "<system>";
}

// The zone the system runs in, as the clock falls back to it.
static QString systemZone()
{
    return QString::fromUtf8(QTimeZone::systemTimeZoneId());
}

void TestClock::timezone()
{
    QFETCH(QString, zoneFile);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    if (!zoneFile.isEmpty())
        writeText(dir.filePath("zone"), zoneFile);
    manager::MqttClient mqtt;
    Clock clock(mqtt, DeviceBase, writeScript(dir, FakeTool));
    QCOMPARE(clock.timezone(), expected == "<system>" ? systemZone() : expected);
    QVERIFY(!clock.timezone().isEmpty());
    // Read from the system on every access.
    writeText(dir.filePath("zone"), "UTC");
    QCOMPARE(clock.property("timezone").toString(), QString("UTC"));
}

void TestClock::setTimezone_data()
{
    QTest::addColumn<QString>("zone");
    QTest::addColumn<bool>("runs");

    QTest::newRow("zone already in effect") << "Europe/Athens" << false;
    QTest::newRow("another zone") << "UTC" << true;
    // A zone name is one argument: neither a shell nor the tool's options can see it as anything else.
    QTest::newRow("shell text") << "UTC; touch pwned $(touch pwned2)" << true;
    QTest::newRow("option text") << "--help" << true;
}

void TestClock::setTimezone()
{
    QFETCH(QString, zone);
    QFETCH(bool, runs);

    QTemporaryDir dir;
    writeText(dir.filePath("zone"), "Europe/Athens");
    manager::MqttClient mqtt;
    Clock clock(mqtt, DeviceBase, writeScript(dir, FakeTool));
    QFile::remove(dir.filePath("calls"));
    SignalRecorder recorder(&clock);

    clock.setTimezone(zone);

    // The change is not waited for: the zone's signal comes once the tool is done.
    QString expectedCalls = "<status>\n";
    if (runs) {
        expectedCalls += "<set-timezone><--><" + zone + ">\n";
        QCOMPARE(recorder.names(), QStringList());
        QTRY_COMPARE(recorder.names(), QStringList{"timezoneChanged"});
    } else {
        QTest::qWait(200);
        QCOMPARE(recorder.names(), QStringList());
    }
    QCOMPARE(readText(dir.filePath("calls")), expectedCalls);
    QCOMPARE(clock.timezone(), zone);
    QVERIFY(!QFile::exists(dir.filePath("pwned")));
    QVERIFY(!QFile::exists(dir.filePath("pwned2")));
    QVERIFY(!QFile::exists(QDir::current().filePath("pwned")));
}

void TestClock::missingTool_data()
{
    QTest::addColumn<bool>("existsWithoutExec");
    QTest::newRow("no such file") << false;
    QTest::newRow("not executable") << true;
}

void TestClock::missingTool()
{
    QFETCH(bool, existsWithoutExec);

    QTemporaryDir dir;
    const QString path = dir.filePath("timedatectl");
    if (existsWithoutExec)
        writeText(path, FakeTool);
    manager::MqttClient mqtt;
    QElapsedTimer elapsed;
    elapsed.start();
    Clock clock(mqtt, DeviceBase, path);
    QCOMPARE(clock.timezones(), QStringList{QString()});
    QCOMPARE(clock.timezone(), systemZone());
    QVERIFY2(elapsed.elapsed() < Clock::ToolTimeoutMsec, "a tool that cannot start is not waited for");
}

void TestClock::hangingTool()
{
    QTemporaryDir dir;
    manager::MqttClient mqtt;
    QElapsedTimer elapsed;
    elapsed.start();
    Clock clock(mqtt, DeviceBase, writeScript(dir, HangingTool));
    clock.setSlowToolTimeout(1500);
    // Start-up never waits for the tool, nor does the zone list.
    const qint64 constructed = elapsed.restart();
    const QStringList zones = clock.timezones();
    const qint64 listed = elapsed.restart();
    const QString zone = clock.timezone();
    const qint64 read = elapsed.elapsed();

    QCOMPARE(zones, QStringList{QString()});
    QCOMPARE(zone, systemZone());
    QVERIFY2(constructed < Clock::ToolTimeoutMsec / 2, QByteArray::number(constructed));
    QVERIFY2(listed < Clock::ToolTimeoutMsec / 2, QByteArray::number(listed));
    // The zone in force is waited for a second at most (the fake would take thirty); the margin
    // is for slow machines.
    QVERIFY2(read >= Clock::ToolTimeoutMsec - 50 && read < 2500, QByteArray::number(read));
    // Both runs are given up, each with whatever it started: the list after its own limit.
    for (const char* run : {"status", "--no-pager"}) {
        QTRY_VERIFY(QFile::exists(dir.filePath(QString("child") + run)));
        const qint64 child = readText(dir.filePath(QString("child") + run)).trimmed().toLongLong();
        QVERIFY(child > 0);
        QTRY_VERIFY_WITH_TIMEOUT(processEnded(child), 10000);
    }
    QCOMPARE(clock.timezones(), QStringList{QString()});
}

void TestClock::listAskedAgain()
{
    // A list that did not come (the tool gave nothing) is asked for again when the region screen
    // refreshes, and shows once it comes.
    QTemporaryDir dir;
    manager::MqttClient mqtt;
    Clock clock(mqtt, DeviceBase, writeScript(dir, LateListTool));
    QSignalSpy changed(&clock, &Clock::timezonesChanged);
    LogCapture log;
    QCOMPARE(clock.timezones(), QStringList{QString()});
    QTRY_VERIFY(log.contains("No time zone list from"));
    QCOMPARE(changed.count(), 0);
    clock.refresh();
    QVERIFY(changed.wait());
    QCOMPARE(clock.timezones(), (QStringList{"Europe/Athens", "UTC", ""}));
}

using Messages = QList<QPair<QString, QByteArray>>;

void TestClock::ntp_data()
{
    QTest::addColumn<Messages>("before");
    QTest::addColumn<Messages>("messages");
    QTest::addColumn<QStringList>("signalNames");
    QTest::addColumn<QVariantList>("values"); // enabled, server, synced

    const QString status = "/status", config = "/config";
    QTest::newRow("status") << Messages() << Messages{{status, R"({"enabled": true, "synced": true})"}}
                            << QStringList{"ntpEnabledChanged", "ntpSyncedChanged"}
                            << QVariantList{true, "", true};
    QTest::newRow("config") << Messages()
                            << Messages{{config, R"({"enabled": true, "server": "pool.ntp.org"})"}}
                            << QStringList{"ntpEnabledChanged", "ntpServerChanged"}
                            << QVariantList{true, "pool.ntp.org", false};
    QTest::newRow("status and config agree")
        << Messages()
        << Messages{{status, R"({"enabled": true, "synced": false})"},
                    {config, R"({"enabled": true, "server": "ntp.tessel.lan"})"}}
        << QStringList{"ntpEnabledChanged", "ntpServerChanged"}
        << QVariantList{true, "ntp.tessel.lan", false};
    QTest::newRow("missing keys read false and empty")
        << Messages{{status, R"({"enabled": true, "synced": true})"},
                    {config, R"({"enabled": true, "server": "pool.ntp.org"})"}}
        << Messages{{config, "{}"}, {status, "{}"}}
        << QStringList{"ntpEnabledChanged", "ntpServerChanged", "ntpSyncedChanged"}
        << QVariantList{false, "", false};
    QTest::newRow("repeat signals nothing") << Messages{{status, R"({"enabled": true, "synced": true})"}}
                                            << Messages{{status, R"({"enabled": true, "synced": true})"}}
                                            << QStringList() << QVariantList{true, "", true};
}

void TestClock::ntp()
{
    QFETCH(Messages, before);
    QFETCH(Messages, messages);
    QFETCH(QStringList, signalNames);
    QFETCH(QVariantList, values);

    QTemporaryDir dir;
    manager::MqttClient mqtt;
    Clock clock(mqtt, DeviceBase, writeScript(dir, FakeTool));
    for (const auto& m : before)
        clock.onMqttReceived(m.second, Base + m.first);
    SignalRecorder recorder(&clock);
    for (const auto& m : messages)
        clock.onMqttReceived(m.second, Base + m.first);

    QCOMPARE(recorder.names(), signalNames);
    QCOMPARE((QVariantList{clock.ntpEnabled(), clock.ntpServer(), clock.ntpSynced()}), values);
}

void TestClock::routing()
{
    QTemporaryDir dir;
    manager::MqttClient mqtt;
    Clock clock(mqtt, DeviceBase, writeScript(dir, FakeTool));
    SignalRecorder recorder(&clock);
    LogCapture log;

    // Another service's status, and a clock topic that is neither status nor config.
    clock.onMqttReceived(R"({"enabled": true, "synced": true})", "tessel/device/status");
    clock.onMqttReceived(R"({"enabled": true, "synced": true})", Base + "/sync");
    QCOMPARE(recorder.names(), QStringList());
    QCOMPARE(log.lines().size(), 0);
}

void TestClock::badPayload_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::newRow("broken text") << QByteArray(R"({"enabled": tru)");
    QTest::newRow("empty payload") << QByteArray();
}

void TestClock::badPayload()
{
    QFETCH(QByteArray, payload);

    QTemporaryDir dir;
    manager::MqttClient mqtt;
    Clock clock(mqtt, DeviceBase, writeScript(dir, FakeTool));
    clock.onMqttReceived(R"({"enabled": true, "server": "pool.ntp.org"})", Base + "/config");
    SignalRecorder recorder(&clock);
    LogCapture log;

    clock.onMqttReceived(payload, Base + "/config");
    QCOMPARE(recorder.names(), QStringList());
    QCOMPARE(clock.ntpServer(), QString("pool.ntp.org"));
    QCOMPARE(log.texts(QtCriticalMsg),
             QStringList{"Failed to parse JSON message: " + QString::fromUtf8(payload)});
    QCOMPARE(log.lines().size(), 1);
}

void TestClock::requests()
{
    QTemporaryDir dir;
    manager::MqttClient mqtt;
    Clock clock(mqtt, DeviceBase, writeScript(dir, FakeTool));
    clock.onMqttReceived(R"({"enabled": true, "server": "pool.ntp.org"})", Base + "/config");
    clock.onMqttReceived(R"({"enabled": true, "synced": true})", Base + "/status");
    SignalRecorder recorder(&clock);
    LogCapture log;

    clock.setNtpServer("pool.ntp.org");
    clock.setNtpEnabled(true);
    clock.setNtpServer("ntp.tessel.lan");
    clock.setNtpEnabled(false);
    // Requests only: the properties follow the service's report.
    QCOMPARE(clock.ntpServer(), QString("pool.ntp.org"));
    QVERIFY(clock.ntpEnabled());
    QCOMPARE(recorder.names(), QStringList());

    clock.ntpSync();
    clock.ntpSync();
    QVERIFY(!clock.ntpSynced());
    QCOMPARE(recorder.names(), (QStringList{"ntpSyncedChanged", "ntpSyncedChanged"}));

    emit mqtt.connected();
    QCOMPARE(log.texts(), (QStringList{"Setting NTP server : ntp.tessel.lan", "Setting NTP : disabled",
                                       "Requesting NTP sync", "Requesting NTP sync",
                                       "Refreshing Clock status and config"}));
}

QTEST_GUILESS_MAIN(TestClock)
#include "tst_clock.moc"
