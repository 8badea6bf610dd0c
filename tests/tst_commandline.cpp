// The command line: parseCLIArgs() in a child process (it exits the process itself) and the
// real binary for exit codes, for where its files go, and for --help/--version touching no file
// and needing no display.
#include "CommandLine.h"
#include "support/BrokerFixture.h"
#include "support/ProgramConfig.h"
#include "support/SelfCommand.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QResource>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

namespace {

// Outcome of one child process run: its exit code, plus everything it wrote to stdout and stderr,
// read once the wait is over.
struct Run
{
    // -1 marks a run that did not end in a normal exit, so a crash can never pass a comparison
    // against 0 or 1.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Starts the program in the given working directory and blocks for up to 20 s while it runs.
// Output is collected only after that wait. The default environment is the test's own, so a caller
// passes one only to change it.
Run runProcess(const QString& program, const QStringList& args, const QString& cwd,
               const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(cwd);
    p.start(program, args);
    p.waitForFinished(20000);
    // Only a normal exit carries a meaningful exit code. A crash maps to -1.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

} // namespace

// Each _data/slot pair is a table-driven Qt Test case. Cases that start the real program create
// their own temporary directory. Only overrides and badCommandLine share m_dir.
class TestCommandLine : public QObject
{
    Q_OBJECT
private slots:
    void overrides_data();
    void overrides();
    void badCommandLine_data();
    void badCommandLine();
    void helpAndVersionNeedNoFileNorDisplay_data();
    void helpAndVersionNeedNoFileNorDisplay();
    void createsDefaultConfig_data();
    void createsDefaultConfig();
    void overridesReachTheRunningProgram();
    void invalidPortKeepsTheConfiguredOne();
    void inputMethod_data();
    void inputMethod();
    void renderingDefaults_data();
    void renderingDefaults();
    void applicationFont();

private:
    // Lives as long as the test object, so files a child leaves here stay for later rows. The
    // check in badCommandLine that no gui.conf exists therefore also covers the overrides rows
    // that ran earlier in the same directory.
    QTemporaryDir m_dir;
};

// Each row gives the arguments, the override map the child prints, and one stderr line to look for
// (empty means no check). QJsonObject keeps keys sorted, so the expected JSON lists keys
// alphabetically whatever the argument order.
void TestCommandLine::overrides_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("expected"); // overrides map as compact JSON
    QTest::addColumn<QString>("logLine");

    QTest::newRow("none") << QStringList() << "{}"
                          << "";
    // The level is stored as a number: the JSON shows 3 unquoted, not "3".
    QTest::newRow("verbose 3") << QStringList{"-v", "3"} << R"({"log/level":3})"
                               << "Setting Log level : 3";
    // A level that is not a number produces no override at all, so the map stays empty.
    QTest::newRow("verbose not a number") << QStringList{"--verbose", "lots"} << "{}"
                                          << "";
    // The arguments give -e before --color, yet "log/color" prints first because of the sorted
    // keys.
    QTest::newRow("stderr and color")
        << QStringList{"-e", "--color"} << R"({"log/color":true,"log/stderr":true})"
        << "Log with color overridden from user to true";
    QTest::newRow("config file") << QStringList{"-f", "other.conf"} << R"({"config":"other.conf"})"
                                 << "Using configuration file : other.conf";
    QTest::newRow("data directory") << QStringList{"--data-dir", "/var/lib/kestrel"}
                                    << R"({"dataDir":"/var/lib/kestrel"})"
                                    << "Using data directory : /var/lib/kestrel";
    // The port becomes the JSON number 1884 and the host a string. Only the port's log line is
    // checked.
    QTest::newRow("host and port") << QStringList{"-H", "broker.local", "--port", "1884"}
                                   << R"({"mqtt/host":"broker.local","mqtt/port":1884})"
                                   << "Setting MQTT Port : 1884";
    // A port that is no port is refused; the configured one stays in force.
    QTest::newRow("port not a number")
        << QStringList{"-P", "abc"} << "{}"
        << "ERROR: Invalid MQTT port : abc (not a number), keeping the configured one";
    // 110263 parses as a number but lies outside 1..65535, so the message names the range rather
    // than "not a number".
    QTest::newRow("port above 65535")
        << QStringList{"-P", "110263"} << "{}"
        << "ERROR: Invalid MQTT port : 110263 (expected 1..65535), keeping the configured one";
    // Zero fails the same lower bound as any other value outside 1..65535.
    QTest::newRow("port zero")
        << QStringList{"--port", "0"} << "{}"
        << "ERROR: Invalid MQTT port : 0 (expected 1..65535), keeping the configured one";
    // The log names the user. The password shows up only in the JSON on stdout, and overrides()
    // checks that stderr never contains it.
    QTest::newRow("user and password")
        << QStringList{"-u", "ui", "-p", "s3cret"} << R"({"mqtt/password":"s3cret","mqtt/username":"ui"})"
        << "Setting MQTT User : ui";
}

// Runs this test binary again in child mode (see main), so that parseCLIArgs() can end its own
// process without ending the test run.
void TestCommandLine::overrides()
{
    QFETCH(QStringList, args);
    QFETCH(QString, expected);
    QFETCH(QString, logLine);

    // The first element is the program to start, and the remaining elements go before --as-cli as
    // leading arguments.
    const QStringList self = selfCommand();
    const Run r = runProcess(self.first(), self.mid(1) + QStringList{"--as-cli"} + args, m_dir.path());
    QCOMPARE(r.exitCode, 0);
    // Trimming drops the newline that printf writes after the JSON.
    QCOMPARE(QString::fromUtf8(r.out.trimmed()), expected);
    if (!logLine.isEmpty())
        QVERIFY2(r.err.contains(logLine.toUtf8()), r.err.constData());
    // The password is taken silently.
    QVERIFY(!r.err.contains("s3cret"));
}

void TestCommandLine::badCommandLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown option") << QStringList{"--bogus"} << "ERROR: Unknown option 'bogus'.";
    QTest::newRow("missing value") << QStringList{"-P"} << "ERROR: Missing value after '-P'.";
}

void TestCommandLine::badCommandLine()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    // Uses the real binary, because the exit code 1 and the error text come from the application's
    // own handling of a bad command line.
    const Run r = runProcess(KESTREL_APP, args, m_dir.path());
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(message.toUtf8()), r.err.constData());
    // A rejected command line must end the program before any default configuration file is
    // written to the working directory.
    QVERIFY(!QFileInfo::exists(m_dir.filePath("gui.conf")));
}

// The rows mix help and version with -f or -d, to show that those options create nothing when help
// or version is also asked for.
void TestCommandLine::helpAndVersionNeedNoFileNorDisplay_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("text");
    QTest::newRow("help") << QStringList{"-h"} << "Set mqtt broker port";
    // The config option comes before --help, and x.conf must still not appear.
    QTest::newRow("help long, with a config")
        << QStringList{"-f", "x.conf", "--help"} << "Print version and exit";
    QTest::newRow("version") << QStringList{"-V"} << "Kestrel 1.0.21-1-r4o2310d";
    // Here --version comes first and -f after it. Order must not matter.
    QTest::newRow("version long") << QStringList{"--version", "-f", "x.conf"} << "1.0.21-1-r4o2310d";
    QTest::newRow("version, with a data directory") << QStringList{"-d", "data", "-V"} << "1.0.21-1-r4o2310d";
}

void TestCommandLine::helpAndVersionNeedNoFileNorDisplay()
{
    // As at a shell on the device: the X platform with no X server to reach.
    QFETCH(QStringList, args);
    QFETCH(QString, text);
    // A fresh directory, so the emptiness check at the end sees only what this one run created.
    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Forces the xcb platform while removing both display variables. A run that built a GUI
    // application would fail to reach a display, so exit code 0 shows help and version are handled
    // without one.
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    const Run r = runProcess(KESTREL_APP, args, dir.path(), env);
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out.contains(text.toUtf8()), r.out.constData());
    // The directory must still be empty: no x.conf, no data directory, and no default gui.conf.
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

void TestCommandLine::createsDefaultConfig_data()
{
    QTest::addColumn<QStringList>("args");
    // The log prints this same relative path, which lets the test build the expected log line from
    // it.
    QTest::addColumn<QString>("file"); // as the log names it, relative to the working directory
    QTest::newRow("config file") << QStringList{"-f", "my.conf"} << "my.conf";
    // The nested data directory does not exist beforehand. It is created, and gui.conf is placed
    // inside it.
    QTest::newRow("data directory, made") << QStringList{"-d", "data/kestrel"} << "data/kestrel/gui.conf";
    // Given both options, only my.conf in the working directory is created. Nothing is written
    // under data.
    QTest::newRow("config file wins over the data directory")
        << QStringList{"-d", "data", "-f", "my.conf"} << "my.conf";
}

void TestCommandLine::createsDefaultConfig()
{
    // The program keeps running once started: wait for the file, then stop it.
    QFETCH(QStringList, args);
    QFETCH(QString, file);
    QTemporaryDir dir;
    QProcess app;
    app.setWorkingDirectory(dir.path());
    // Every row also passes -P 1, which is inside 1..65535.
    app.start(KESTREL_APP, args + QStringList{"-P", "1"});
    // Polls for the file while the event loop runs, up to Qt Test's default timeout.
    QTRY_VERIFY(QFileInfo::exists(dir.filePath(file)));
    // Killed because the program does not stop on its own.
    app.kill();
    app.waitForFinished(5000);
    // Walks every subdirectory for .conf files. Matching the first and then finding no second
    // proves exactly one config file exists: in the "wins" row, no data/gui.conf sits beside
    // my.conf.
    QDirIterator all(dir.path(), {"*.conf"}, QDir::Files, QDirIterator::Subdirectories);
    QCOMPARE(all.next(), dir.filePath(file));
    QVERIFY(!all.hasNext());
    // Stderr is read after the kill. QProcess still holds what the child wrote before it died.
    QVERIFY(app.readAllStandardError().contains("[Config] Creating default config file : " + file.toUtf8()));
}

void TestCommandLine::overridesReachTheRunningProgram()
{
    // The running program prints its effective settings: the options given win over the file.
    QTemporaryDir dir;
    QFile file(dir.filePath("gui.conf"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file sets port 1999, host fromfile and level 1. The arguments override port and level,
    // and add user, password and stderr. The host is not given, so the file's value must appear.
    file.write("[mqtt]\nport=1999\nhost=fromfile\n[log]\nlevel=1\n");
    file.close();
    QProcess app;
    app.setWorkingDirectory(dir.path());
    app.start(KESTREL_APP, {"-P", "1", "-u", "ui", "-p", "s3cret", "-v", "3", "-e"});
    QByteArray err;
    // Each readAllStandardError drains the buffer, so the text is accumulated across polls until
    // "topics/zuv" shows up, for up to 10 s.
    QTRY_VERIFY_WITH_TIMEOUT((err += app.readAllStandardError()).contains("topics/zuv"), 10000);
    app.kill();
    app.waitForFinished(5000);
    const QString text = QString::fromUtf8(err);
    // Each line is matched with its "[Config]  " prefix and a trailing newline. That keeps
    // "mqtt/port : 1" from matching the file's 1999.
    for (const QString& line :
         {"mqtt/port            : 1", "mqtt/host            : fromfile", "mqtt/username        : ui",
          "mqtt/password        : ********", "log/level            : 3", "log/stderr           : true"})
        QVERIFY2(text.contains("[Config]  " + line + "\n"), qPrintable(line));
    // The password line shows asterisks only. The real value is nowhere in the output.
    QVERIFY(!text.contains("s3cret"));
}

void TestCommandLine::invalidPortKeepsTheConfiguredOne()
{
    // 110263 would reach the network as 44727: the program stays on the port of its file.
    BrokerFixture broker;
    // On failure, the broker's own error string is reported.
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    QTemporaryDir dir;
    // Writes a configuration file whose port is the fixture broker's port.
    QVERIFY(writeProgramConfig(QDir(dir.path()), broker.port()));
    QProcess app;
    app.setWorkingDirectory(dir.path());
    app.start(KESTREL_APP, {"-P", "110263", "-e"});
    BrokerSubscriber info(broker, "tessel/ui/info");
    QVERIFY(info.start());
    // Asked until it answers: a start on a loaded machine or under emulation takes seconds.
    for (QDeadlineTimer deadline(60000); !deadline.hasExpired() && info.count() == 0;) {
        broker.publish("tessel/ui/info/get", "{}");
        info.waitForCount(1, 200);
    }
    // Recorded before the kill, so that stderr can be shown as the failure message.
    const bool answered = info.count() > 0;
    app.kill();
    app.waitForFinished(5000);
    const QByteArray err = app.readAllStandardError();
    QVERIFY2(answered, err.constData());
    QVERIFY(
        err.contains("ERROR: Invalid MQTT port : 110263 (expected 1..65535), keeping the configured one"));
    // The effective port printed must be the fixture broker's port from the file.
    QVERIFY(err.contains(QString("[Config]  mqtt/port            : %1\n").arg(broker.port()).toUtf8()));
}

// current is the value already in the environment, and pluginFile is an empty file to create. The
// result is the input method the function picks.
void TestCommandLine::inputMethod_data()
{
    QTest::addColumn<QByteArray>("current");
    QTest::addColumn<QString>("pluginFile"); // placed under the second plug-in folder
    QTest::addColumn<QByteArray>("expected");
    // With nothing set and no plug-in present, the result falls back to qtvirtualkeyboard.
    QTest::newRow("nothing installed") << QByteArray() << QString() << QByteArray("qtvirtualkeyboard");
    QTest::newRow("device plug-in") << QByteArray() << "platforminputcontexts/libfreevirtualkeyboardplugin.so"
                                    << QByteArray("freevirtualkeyboard");
    // A plug-in file with a different name does not select freevirtualkeyboard.
    QTest::newRow("other input contexts only")
        << QByteArray() << "platforminputcontexts/libibusplatforminputcontextplugin.so"
        << QByteArray("qtvirtualkeyboard");
    // A directory named after the plug-in, even one with a file inside, is not taken for the
    // plug-in.
    QTest::newRow("a folder by the plug-in's name is not a plug-in")
        << QByteArray() << "platforminputcontexts/freevirtualkeyboard/readme"
        << QByteArray("qtvirtualkeyboard");
    // A non-empty current value is returned unchanged, even when the device plug-in is present.
    QTest::newRow("environment wins over the device plug-in")
        << QByteArray("compose") << "platforminputcontexts/libfreevirtualkeyboardplugin.so"
        << QByteArray("compose");
}

void TestCommandLine::inputMethod()
{
    QFETCH(QByteArray, current);
    QFETCH(QString, pluginFile);
    QFETCH(QByteArray, expected);
    QTemporaryDir first;
    QTemporaryDir second;
    // With no plug-in file, both directories stay empty.
    if (!pluginFile.isEmpty()) {
        // Creates the parent folders of the plug-in path inside the second directory first.
        QVERIFY(QDir(second.path()).mkpath(QFileInfo(second.filePath(pluginFile)).path()));
        QFile file(second.filePath(pluginFile));
        // Opening write-only creates an empty file. Only its presence matters, and it closes when
        // QFile leaves scope.
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // The first directory is empty and the third does not exist. The search must look past one and
    // tolerate the other.
    const QStringList dirs{first.path(), second.path(), second.filePath("missing")};
    QCOMPARE(chooseInputMethod(current, dirs), expected);
}

void TestCommandLine::renderingDefaults_data()
{
    QTest::addColumn<QByteArray>("name");
    // A "-" marks unset, because an empty value is itself a case under test: set, but empty.
    QTest::addColumn<QByteArray>("preset"); // "-" for unset
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("depth buffer off by default")
        << QByteArray("QSG_NO_DEPTH_BUFFER") << QByteArray("-") << QByteArray("1");
    QTest::newRow("stencil buffer off by default")
        << QByteArray("QSG_NO_STENCIL_BUFFER") << QByteArray("-") << QByteArray("1");
    QTest::newRow("update without delay by default")
        << QByteArray("QT_QPA_UPDATE_IDLE_TIME") << QByteArray("-") << QByteArray("0");
    QTest::newRow("environment wins: update delay")
        << QByteArray("QT_QPA_UPDATE_IDLE_TIME") << QByteArray("16") << QByteArray("16");
    // A variable that is set but empty counts as set. It keeps its empty value rather than getting
    // "1".
    QTest::newRow("environment wins, even when empty")
        << QByteArray("QSG_NO_DEPTH_BUFFER") << QByteArray("") << QByteArray("");
}

void TestCommandLine::renderingDefaults()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, preset);
    QFETCH(QByteArray, expected);
    // The value and whether the variable was set are saved apart, because qgetenv alone cannot
    // tell unset from empty.
    const QByteArray saved = qgetenv(name.constData());
    const bool wasSet = qEnvironmentVariableIsSet(name.constData());
    if (preset == "-")
        qunsetenv(name.constData());
    else
        qputenv(name.constData(), preset);
    // Sets each rendering variable only where the environment does not already set it.
    applyRenderingDefaults();
    // The variable must be set afterwards, even in the row where the expected value is empty.
    QVERIFY(qEnvironmentVariableIsSet(name.constData()));
    QCOMPARE(qgetenv(name.constData()), expected);
    // Puts back the environment the row found, so later rows start from the real one.
    if (wasSet)
        qputenv(name.constData(), saved);
    else
        qunsetenv(name.constData());
}

// Registered in place: the bundle keeps the font unpacked, or start-up would read a copy of it.
void TestCommandLine::applicationFont()
{
    QCOMPARE(QResource(":/qml/fonts/DejaVuSans.ttf").compressionAlgorithm(), QResource::NoCompression);
    // A negative id means the font could not be registered.
    const int id = installApplicationFont();
    QVERIFY(id >= 0);
    // The registered file must provide exactly one family.
    QCOMPARE(QFontDatabase::applicationFontFamilies(id), QStringList{"DejaVu Sans"});
    // Installing the font also makes it the application's default font.
    QCOMPARE(QGuiApplication::font().family(), QString("DejaVu Sans"));
    // A Greek word must measure with a positive width in the default font.
    QVERIFY(QFontMetrics(QGuiApplication::font()).horizontalAdvance("Αρχικοποίηση") > 0);
}

// Two modes in one binary: a child that only parses and prints the overrides, or the normal test
// run.
int main(int argc, char* argv[])
{
    // Child mode: parse like the application does and print the overrides.
    if (argc > 1 && qstrcmp(argv[1], "--as-cli") == 0) {
        // Rebuilds argv without the --as-cli marker, so parseCLIArgs sees what the application
        // would. For example, "tst --as-cli -v 3" becomes "tst -v 3".
        std::vector<char*> args{argv[0]};
        for (int i = 2; i < argc; ++i)
            args.push_back(argv[i]);
        // QCoreApplication keeps a reference to argc, so n must outlive app, which it does within
        // this block.
        int n = int(args.size());
        // A non-GUI application, so the child needs no display.
        QCoreApplication app(n, args.data());
        app.setApplicationVersion(KESTREL_VERSION);
        const QVariantMap overrides = parseCLIArgs();
        // Prints one compact line of JSON with sorted keys. That is exactly what overrides()
        // compares after trimming.
        std::printf(
            "%s\n",
            QJsonDocument(QJsonObject::fromVariantMap(overrides)).toJson(QJsonDocument::Compact).constData());
        return 0;
    }
    // The test run itself needs a GUI application, because applicationFont works with the font
    // database and the default font.
    QGuiApplication app(argc, argv);
    TestCommandLine test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_commandline.moc"
