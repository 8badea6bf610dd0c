// The Debian package as an installer sees it: its files and their modes, its control data, the
// systemd unit and its sandbox, the polkit rule, the program run from the unpacked tree (also as an
// unprivileged user, as the service runs it), and lintian's verdict. The package itself is made
// once by the "package_deb" fixture.
#include "support/BrokerFixture.h"
#include "support/KestrelWindow.h"
#include "support/PinPad.h"
#include "support/ScreenPixels.h"
#include "support/SimulatorProcess.h"
#include "support/VirtualDisplay.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJSEngine>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <dirent.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Run
{
    int code = -1;
    QString out;
    QString err;
};

Run run(const QString& program, const QStringList& args, int timeoutMs = 60000,
        const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    Run r;
    if (!p.waitForFinished(timeoutMs)) {
        r.err = program + " did not finish: " + p.errorString();
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QString Deb = QStringLiteral(KESTREL_DEB);
const QString PolkitRule = QStringLiteral("./etc/polkit-1/rules.d/50-kestrel-timezone.rules");
const QString BrokerSource = QStringLiteral(KESTREL_SOURCE_DIR "/packaging/broker");

// Where a file of packaging/broker lands: the configuration and ACL where mosquitto reads them,
// the rest beside the program.
QString installedBrokerPath(const QString& name)
{
    if (name == "kestrel.conf")
        return "./etc/mosquitto/conf.d/kestrel.conf";
    if (name == "kestrel.acl")
        return "./etc/mosquitto/kestrel.acl";
    return "./opt/tessel/kestrel/broker/" + name;
}

// A facility a test needs (root, an overlay mount, setpriv) is missing: skipped on a developer's
// machine, failed in CI (.ci/run sets KESTREL_CI), where a skip would pass a run that checked nothing.
#define SKIP_OR_FAIL_IN_CI(reason)                                                                           \
    do {                                                                                                     \
        if (qEnvironmentVariableIsSet("KESTREL_CI"))                                                         \
            QFAIL(reason);                                                                                   \
        QSKIP(reason);                                                                                       \
    } while (false)

} // namespace

class TestPackage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void files_data();
    void files();
    void nothingElseShipped();
    void control();
    void unitVerifies();
    void unitContract_data();
    void unitContract();
    void unitExposure();
    void deviceAccess();
    void polkitRule_data();
    void polkitRule();
    void programStartsFromUnpackedTree();
    void programRunsUnprivileged();
    void installUpgradeAndPurge();
    void serviceUserCannotSteerRoot();
    void lintianFindsNoError();

private:
    QTemporaryDir m_root;
    // "./path" -> "mode owner/group" for every entry of dpkg-deb -c.
    QMap<QString, QString> m_entries;
    QString unitFile() const { return m_root.filePath("lib/systemd/system/kestrel.service"); }
};

void TestPackage::initTestCase()
{
    QVERIFY2(QFile::exists(Deb), qPrintable(Deb + " missing: the package_deb fixture makes it"));
    QVERIFY(m_root.isValid());
    const Run list = run("dpkg-deb", {"-c", Deb});
    QVERIFY2(list.code == 0, qPrintable(list.err));
    // drwxr-xr-x root/root 0 2026-12-13 05:00 ./opt/tessel/kestrel/
    static const QRegularExpression line(R"(^(\S+) (\S+)\s+\d+ \S+ \S+ (\S+?)/?(?: -> .*)?$)");
    for (const QString& l : list.out.split('\n', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = line.match(l);
        QVERIFY2(m.hasMatch(), qPrintable(l));
        m_entries.insert(m.captured(3), m.captured(1) + ' ' + m.captured(2));
    }
    const Run unpack = run("dpkg-deb", {"-x", Deb, m_root.path()});
    QVERIFY2(unpack.code == 0, qPrintable(unpack.err));
}

void TestPackage::files_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("mode");
    QTest::newRow("program") << "./opt/tessel/kestrel/kestrel"
                             << "-rwxr-xr-x";
    QTest::newRow("valid sound") << "./opt/tessel/kestrel/Valid.wav"
                                 << "-rw-r--r--";
    QTest::newRow("invalid sound") << "./opt/tessel/kestrel/Invalid.wav"
                                   << "-rw-r--r--";
    QTest::newRow("unit") << "./lib/systemd/system/kestrel.service"
                          << "-rw-r--r--";
    QTest::newRow("environment") << "./etc/default/kestrel"
                                 << "-rw-r--r--";
    QTest::newRow("polkit rule") << PolkitRule << "-rw-r--r--";
    QTest::newRow("copyright") << "./usr/share/doc/kestrel/copyright"
                               << "-rw-r--r--";
    QTest::newRow("changelog") << "./usr/share/doc/kestrel/changelog.Debian.gz"
                               << "-rw-r--r--";
    // The broker's files, whatever packaging/broker holds: its configuration where mosquitto
    // reads it, the rest beside the program, scripts executable.
    const QFileInfoList broker = QDir(BrokerSource).entryInfoList(QDir::Files);
    for (const QFileInfo& f : broker) {
        const QString path = installedBrokerPath(f.fileName());
        QTest::newRow(qPrintable("broker " + f.fileName()))
            << path << (f.suffix() == "sh" ? "-rwxr-xr-x" : "-rw-r--r--");
    }
}

void TestPackage::files()
{
    QFETCH(QString, path);
    QFETCH(QString, mode);
    QVERIFY2(m_entries.contains(path), qPrintable(QStringList(m_entries.keys()).join('\n')));
    QCOMPARE(m_entries.value(path), mode + " root/root");
}

void TestPackage::nothingElseShipped()
{
    // Only what an installation needs: no simulator, test, tool or build leftovers.
    QStringList expected{"./opt/tessel/kestrel/kestrel",
                         "./opt/tessel/kestrel/Valid.wav",
                         "./opt/tessel/kestrel/Invalid.wav",
                         "./lib/systemd/system/kestrel.service",
                         "./etc/default/kestrel",
                         PolkitRule,
                         "./usr/share/doc/kestrel/copyright",
                         "./usr/share/doc/kestrel/changelog.Debian.gz",
                         "./usr/share/lintian/overrides/kestrel"};
    for (const QFileInfo& f : QDir(BrokerSource).entryInfoList(QDir::Files))
        expected << installedBrokerPath(f.fileName());
    QStringList shipped;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        if (!it.value().startsWith('d'))
            shipped << it.key();
    shipped.sort();
    expected.sort();
    QCOMPARE(shipped, expected);
}

void TestPackage::control()
{
    const Run fields = run("dpkg-deb", {"-f", Deb, "Package", "Version", "Depends"});
    QVERIFY2(fields.code == 0, qPrintable(fields.err));
    QVERIFY2(fields.out.contains("Package: kestrel\n"), qPrintable(fields.out));
    // Shared libraries found by dpkg-shlibdeps, not listed by hand; the broker by name.
    for (const char* dep :
         {"libqt5core5a", "libqt5qml5", "libmosquitto1", "libc6", "mosquitto", "qml-module-qtquick2"})
        QVERIFY2(
            fields.out.contains(QRegularExpression("[ ,]" + QRegularExpression::escape(dep) + "[ ,(\n]")),
            qPrintable(QString(dep) + " not in\n" + fields.out));

    // Files under /etc are the administrator's: kept over upgrades.
    QTemporaryDir control;
    const Run extract = run("dpkg-deb", {"-e", Deb, control.path()});
    QVERIFY2(extract.code == 0, qPrintable(extract.err));
    QFile conffiles(control.filePath("conffiles"));
    QVERIFY(conffiles.open(QIODevice::ReadOnly));
    const QStringList listed = QString::fromUtf8(conffiles.readAll()).split('\n', Qt::SkipEmptyParts);
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        if (it.key().startsWith("./etc/") && !it.value().startsWith('d'))
            QVERIFY2(listed.contains(it.key().mid(1)), qPrintable(it.key() + " is not a conffile"));
    for (const char* script : {"postinst", "prerm", "postrm"}) {
        const Run syntax = run("sh", {"-n", control.filePath(script)});
        QVERIFY2(syntax.code == 0, qPrintable(QString(script) + ": " + syntax.err));
    }
}

void TestPackage::unitVerifies()
{
    // Checked inside the unpacked tree, so the program and environment file named by the unit
    // are the packaged ones; the host lends the system's own units (targets, the broker's).
    // Settings systemd ignores are only warnings: any output fails.
    const QString units = m_root.filePath("lib/systemd/system");
    const QFileInfoList host = QDir("/lib/systemd/system").entryInfoList(QDir::Files | QDir::System);
    QVERIFY(!host.isEmpty());
    for (const QFileInfo& f : host)
        QFile::copy(f.filePath(), units + '/' + f.fileName());
    QVERIFY(QFile::exists(units + "/mosquitto.service"));
    const Run verify = run("systemd-analyze", {"verify", "--root=" + m_root.path(), unitFile()});
    QVERIFY2(verify.code == 0 && verify.err.isEmpty() && verify.out.isEmpty(),
             qPrintable(verify.out + verify.err));
}

void TestPackage::unitContract_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("setting");
    const QString unit = "lib/systemd/system/kestrel.service";
    QTest::newRow("after broker") << unit << "After=mosquitto.service";
    QTest::newRow("wants broker") << unit << "Wants=mosquitto.service";
    // "Restart Application" exits with status 0 and counts on this.
    QTest::newRow("restart always") << unit << "Restart=always";
    QTest::newRow("sigterm") << unit << "KillSignal=SIGTERM";
    QTest::newRow("environment file") << unit << "EnvironmentFile=/etc/default/kestrel";
    // The program's files in the state directory that systemd makes for the user postinst makes.
    QTest::newRow("command line")
        << unit << "ExecStart=/opt/tessel/kestrel/kestrel -d /var/lib/kestrel $KESTREL_ARGS";
    QTest::newRow("state directory") << unit << "StateDirectory=kestrel";
    QTest::newRow("user") << unit << "User=kestrel";
    // The program says when its first frame is drawn and pings from its GUI thread.
    QTest::newRow("notify") << unit << "Type=notify";
    QTest::newRow("watchdog") << unit << "WatchdogSec=10";
    // A start that never draws is ended and tried again rather than left hanging.
    QTest::newRow("start time-out") << unit << "TimeoutStartSec=120";
    QTest::newRow("platform") << "etc/default/kestrel"
                              << "QT_QPA_PLATFORM=eglfs";
}

void TestPackage::unitContract()
{
    QFETCH(QString, file);
    QFETCH(QString, setting);
    QFile f(m_root.filePath(file));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    QVERIFY2(lines.contains(setting), qPrintable(setting));
}

void TestPackage::unitExposure()
{
    // systemd's own rating of the sandbox: 0 is a unit that can touch nothing, 10 one that runs as
    // root with everything open.
    const Run security = run("systemd-analyze", {"security", "--offline=true", "--no-pager", unitFile()});
    QVERIFY2(security.code == 0, qPrintable(security.out + security.err));
    static const QRegularExpression overall(R"(Overall exposure level for kestrel\.service: (\d+\.\d))");
    const QRegularExpressionMatch m = overall.match(security.out);
    QVERIFY2(m.hasMatch(), qPrintable(security.out));
    QVERIFY2(m.captured(1).toDouble() <= 2.0, qPrintable(security.out));
}

void TestPackage::deviceAccess()
{
    // Only the device nodes the program opens itself: the display, touch, and the USB serial
    // adapter of the diagnostics' loop-back test. No sound (the inspector service plays it), no
    // other serial port (those of the board and readers are their services').
    QFile f(unitFile());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QStringList allowed;
    for (const QString& line : QString::fromUtf8(f.readAll()).split('\n'))
        if (line.startsWith("DeviceAllow="))
            allowed << line.mid(int(qstrlen("DeviceAllow=")));
    allowed.sort();
    QCOMPARE(allowed, (QStringList{"/dev/fb0 rw", "char-drm rw", "char-input rw", "char-ttyUSB rw"}));
}

void TestPackage::polkitRule_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("result"); // "" when the rule leaves the decision to polkit's defaults
    const QString timedate = "org.freedesktop.timedate1.";
    QTest::newRow("kestrel sets the time zone") << "kestrel" << timedate + "set-timezone"
                                                << "yes";
    QTest::newRow("kestrel sets the time") << "kestrel" << timedate + "set-time"
                                           << "";
    QTest::newRow("kestrel switches NTP") << "kestrel" << timedate + "set-ntp"
                                          << "";
    QTest::newRow("kestrel sets the RTC mode") << "kestrel" << timedate + "set-local-rtc"
                                               << "";
    QTest::newRow("kestrel reboots") << "kestrel"
                                     << "org.freedesktop.login1.reboot"
                                     << "";
    QTest::newRow("another user sets the time zone") << "nobody" << timedate + "set-timezone"
                                                     << "";
}

void TestPackage::polkitRule()
{
    // The shipped rule run against a stand-in for polkit's JavaScript API.
    QFETCH(QString, user);
    QFETCH(QString, action);
    QFETCH(QString, result);
    QFile file(m_root.filePath(PolkitRule));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QJSEngine js;
    js.evaluate(R"(
        var rules = [];
        var polkit = {
            Result: { YES: "yes", NO: "no", AUTH_ADMIN: "auth_admin", AUTH_SELF: "auth_self" },
            addRule: function (rule) { rules.push(rule); },
            log: function () {}
        };
        function decide(user, id) {
            var action = { id: id, lookup: function () { return undefined; } };
            var subject = { user: user, local: true, active: false, groups: [user],
                            isInGroup: function (group) { return group === user; },
                            isInNetGroup: function () { return false; } };
            for (var i = 0; i < rules.length; ++i) {
                var answer = rules[i](action, subject);
                if (answer !== undefined && answer !== null)
                    return answer;
            }
            return "";
        })");
    const QJSValue loaded = js.evaluate(QString::fromUtf8(file.readAll()), file.fileName());
    QVERIFY2(!loaded.isError(), qPrintable(loaded.toString()));
    QCOMPARE(js.evaluate("rules.length").toInt(), 1);
    const QJSValue answer = js.globalObject().property("decide").call({user, action});
    QVERIFY2(!answer.isError(), qPrintable(answer.toString()));
    QCOMPARE(answer.toString(), result);
}

void TestPackage::programStartsFromUnpackedTree()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    const Run version = run(m_root.filePath("opt/tessel/kestrel/kestrel"), {"-V"}, 30000, env);
    QCOMPARE(version.code, 0);
    QCOMPARE(version.out, QStringLiteral("Kestrel " KESTREL_VERSION "\n"));
    // No test-only hook in the shipped program.
    QVERIFY(!readAll(m_root.filePath("opt/tessel/kestrel/kestrel")).contains("KESTREL_TEST_"));
    // Stripped: the package carries no debug information.
    const Run sections = run("readelf", {"-S", m_root.filePath("opt/tessel/kestrel/kestrel")});
    QVERIFY(sections.code == 0);
    QVERIFY(!sections.out.contains(".debug_info"));
}

void TestPackage::programRunsUnprivileged()
{
    // As the service runs it: another user with no capabilities and no way to gain any, the program
    // directory root's, only the state directory writable, the working directory "/". On a real X
    // server, for the technician's taps.
    if (::geteuid() != 0)
        SKIP_OR_FAIL_IN_CI("only root may start the program as another user");
    const QString setpriv = QStandardPaths::findExecutable("setpriv");
    if (setpriv.isEmpty())
        SKIP_OR_FAIL_IN_CI("setpriv (util-linux) is missing");
    const struct passwd* nobody = ::getpwnam("nobody");
    QVERIFY(nobody);
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;

    // The unpacked tree is root's; its folder must only be passable.
    QVERIFY(QFile::setPermissions(m_root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                     QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                     QFile::ExeOther));
    const QString programDir = m_root.filePath("opt/tessel/kestrel");
    const auto listing = [&programDir] {
        QStringList files;
        QDirIterator it(programDir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        files.sort();
        return files;
    };
    const QStringList shipped = listing();

    QTemporaryDir state;
    QVERIFY(state.isValid());
    BrokerFixture broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    {
        QFile conf(state.filePath("gui.conf"));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write(QString("[gui]\ndeviceId=%1\nlocale=en_IE\n[mqtt]\nhost=127.0.0.1\nport=%2\n")
                       .arg(state.filePath("serialnumber"))
                       .arg(broker.port())
                       .toUtf8());
        QFile serial(state.filePath("serialnumber"));
        QVERIFY(serial.open(QIODevice::WriteOnly));
        serial.write("K12345678\n");
    }
    for (const QString& path : {state.path(), state.filePath("gui.conf"), state.filePath("serialnumber")})
        QVERIFY(::chown(QFile::encodeName(path).constData(), uid, gid) == 0);

    SimulatorProcess sim(KESTREL_SIM);
    QVERIFY2(sim.start(broker.port()), qPrintable(sim.output()));
    VirtualDisplay display;
    QVERIFY2(display.start(), qPrintable(display.errorString()));
    QTemporaryDir scratch; // the working directory ("/" for the service) and captures: root's
    KestrelWindow window;
    window.setLauncher({setpriv, QString("--reuid=%1").arg(uid), QString("--regid=%1").arg(gid),
                        "--clear-groups", "--no-new-privs", "--inh-caps=-all", "--bounding-set=-all", "--"});
    QVERIFY2(window.start(programDir + "/kestrel", scratch.path(), display.name(), {"-d", state.path()}),
             qPrintable(window.errorString()));
    QVERIFY2(window.waitForScreen("ScanScreens", 0, 60000), qPrintable(window.errorString()));

    // A passenger's tap.
    int from = window.mark();
    sim.command("valid");
    QVERIFY2(window.waitForScreen("Valid", from), qPrintable(window.errorString()));

    // The technician's way to a diagnostics report: three taps on the clock, the PIN, Diagnostics,
    // FINISH.
    const QColor accent(0x00, 0xad, 0xd7);
    QVERIFY2(window.waitForScreen("ScanScreens", from), qPrintable(window.errorString()));
    from = window.mark();
    QVERIFY(window.tap(380, 60, 3, 150));
    QVERIFY2(window.waitForScreen("Login", from), qPrintable(window.errorString()));
    const PinPad pad(321);
    QVERIFY(pad.type(window, "4826"));
    QTRY_VERIFY_WITH_TIMEOUT(ScreenPixels::share(window.capture(), pad.loginButton(), accent) > 0.5, 10000);
    from = window.mark();
    QVERIFY(window.tap(pad.login().x(), pad.login().y()));
    QVERIFY2(window.waitForScreen("Settings", from), qPrintable(window.errorString()));
    QVERIFY2(window.waitForStill(), qPrintable(window.errorString()));
    from = window.mark();
    // Diagnostics, the second row under the title bar and the shipped PIN's warning line.
    QVERIFY(window.tap(240, 239));
    QVERIFY(window.waitForLine("[Diagnostics] Starting Diagnostic check", from) >= 0);
    QTRY_VERIFY_WITH_TIMEOUT(ScreenPixels::share(window.capture(), QRect(330, 715, 130, 50), accent) > 0.6,
                             10000);
    QVERIFY2(window.waitForStill(), qPrintable(window.errorString()));
    from = window.mark();
    QVERIFY(window.tap(396, 740));
    QVERIFY(window.waitForLine(
                "[Diagnostics] Saving Diagnostics report to : " + state.path() + "/TestReport_", from) >= 0);
    QTRY_VERIFY_WITH_TIMEOUT(!QDir(state.path()).entryList({"TestReport_*.txt"}).isEmpty(), 10000);

    QCOMPARE(window.terminate(), 0);

    // Everything it wrote is in the state directory, the user's own; the program directory is as
    // shipped.
    QFile events(state.filePath("events.ini"));
    QVERIFY2(events.open(QIODevice::ReadOnly), "no events.ini in the state directory");
    QVERIFY(events.readAll().contains("Application started"));
    const QStringList reports = QDir(state.path()).entryList({"TestReport_*.txt"});
    QCOMPARE(reports.size(), 1);
    for (const QString& name : {QString("events.ini"), reports.first()}) {
        struct stat st = {};
        QVERIFY(::stat(QFile::encodeName(state.filePath(name)).constData(), &st) == 0);
        QCOMPARE(st.st_uid, uid);
    }
    QCOMPARE(listing(), shipped);
}

namespace {

// A copy-on-write view of this machine in which dpkg may install and purge for real: "/" overlaid
// with an upper layer on /dev/shm (a file system apart from "/"), in a mount namespace of its own,
// chrooted into. What the steps change stays in the upper layer for the test to read.
class ThrowawaySystem
{
public:
    ThrowawaySystem() : m_dir("/dev/shm/kestrel-install-XXXXXX")
    {
        QDir(m_dir.path()).mkpath("upper");
        QDir(m_dir.path()).mkpath("work");
        QDir(m_dir.path()).mkpath("merged");
    }
    bool isValid() const { return m_dir.isValid(); }
    // What this machine lacks to install into a throwaway copy of itself, or empty.
    QString missingFacility() const
    {
        if (::geteuid() != 0)
            return "installing needs root";
        const Run probe = step("true");
        return probe.code == 0 ? QString() : "no overlay mount here: " + probe.err;
    }
    // The upper layer's copy of a path of the throwaway system ("/var/lib/kestrel/gui.conf").
    QString upper(const QString& path) const { return m_dir.path() + "/upper" + path; }
    Run step(const QString& command) const
    {
        const QString script =
            QString("set -e\n"
                    "mount -t overlay overlay -o lowerdir=/,upperdir=%1/upper,workdir=%1/work "
                    "%1/merged\n"
                    "mount --rbind /dev %1/merged/dev\n"
                    "mount -t proc proc %1/merged/proc\n"
                    "exec chroot %1/merged /bin/sh -ec \"$0\"")
                .arg(m_dir.path());
        return run("unshare", {"--mount", "--propagation", "private", "sh", "-c", script, command}, 240000);
    }

private:
    QTemporaryDir m_dir;
};

bool writeFile(const QString& path, const QByteArray& data, QFile::Permissions mode = {})
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() &&
           (mode == QFile::Permissions() || file.setPermissions(mode));
}

// uid:gid and octal mode.
QString ownerAndMode(const QString& path)
{
    struct stat st = {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("missing");
    return QString("%1:%2 %3").arg(st.st_uid).arg(st.st_gid).arg(st.st_mode & 07777, 0, 8);
}

// Absent from the upper layer, or hidden there by a whiteout (a character device 0:0).
bool isGone(const QString& path)
{
    struct stat st = {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return true;
    return S_ISCHR(st.st_mode) && st.st_rdev == 0;
}

// systemd as the maintainer scripts see it, in the throwaway system: /run/systemd/system, no
// policy-rc.d veto, the broker enabled, and a systemctl that notes every command line in
// /run/systemctl.log and keeps the state the scripts ask about (enabled: a target wants the unit,
// from its enable or preset to its disable; active: from its start to its stop).
bool standInForSystemd(const ThrowawaySystem& system)
{
    const QByteArray systemctl = R"sh(#!/bin/sh
echo "$*" >>/run/systemctl.log
verb=""
units=""
for a in "$@"; do
    case "$a" in
        -*) ;;
        *) if [ -z "$verb" ]; then verb="$a"; else units="$units $a"; fi ;;
    esac
done
for u in $units; do
    case "$verb" in
        is-enabled) ls /etc/systemd/system/*.wants/"$u" >/dev/null 2>&1 || { echo disabled; exit 1; } ;;
        is-active) [ -e "/run/active.$u" ] || exit 3 ;;
        enable|preset) ln -sf "/lib/systemd/system/$u" "/etc/systemd/system/multi-user.target.wants/$u" ;;
        disable) rm -f "/etc/systemd/system/multi-user.target.wants/$u" ;;
        start|restart) touch "/run/active.$u" ;;
        stop) rm -f "/run/active.$u" ;;
    esac
done
[ "$verb" != is-enabled ] || echo enabled
exit 0
)sh";
    const QFile::Permissions executable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                          QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                          QFile::ExeOther;
    return QDir().mkpath(system.upper("/run/systemd/system")) &&
           writeFile(system.upper("/usr/bin/systemctl"), systemctl, executable) &&
           writeFile(system.upper("/usr/sbin/policy-rc.d"), "#!/bin/sh\nexit 0\n", executable) &&
           QDir().mkpath(system.upper("/etc/systemd/system/multi-user.target.wants")) &&
           QFile::link("/lib/systemd/system/mosquitto.service",
                       system.upper("/etc/systemd/system/multi-user.target.wants/mosquitto.service"));
}

// What the scripts asked systemctl to do since the last call, unit by unit: "stop", "start"
// (with " --no-block" when they did not wait for it), ...; the record starts afresh.
QMap<QString, QStringList> serviceCommands(const ThrowawaySystem& system)
{
    const QString log = system.upper("/run/systemctl.log");
    QMap<QString, QStringList> commands;
    for (const QString& line : QString::fromUtf8(readAll(log)).split('\n', Qt::SkipEmptyParts)) {
        const QStringList words = line.split(' ', Qt::SkipEmptyParts);
        for (const char* verb : {"start", "stop", "restart", "reload"}) {
            if (!words.contains(verb))
                continue;
            for (const QString& unit : words.filter(QRegularExpression(R"(\.service$)")))
                commands[unit] << QString(verb) + (words.contains("--no-block") ? " --no-block" : "");
        }
    }
    QFile::remove(log);
    return commands;
}

// The broker as the throwaway system would start it (mosquitto's own unit: its configuration, its
// folders made first), on port 1883 of a network of its own; then an anonymous client and, when
// given, a client logged in with the password file's password. Lines "anonymous: CODE",
// "USER: CODE" (mosquitto_pub's exit codes), then the broker's log.
Run brokerTried(const ThrowawaySystem& system, const QString& user = QString())
{
    const QString script = QString(R"sh(
ip link set lo up
mkdir -m 740 -p /var/log/mosquitto /run/mosquitto
chown mosquitto /var/log/mosquitto /run/mosquitto
rm -f /var/log/mosquitto/mosquitto.log
/usr/sbin/mosquitto -c /etc/mosquitto/mosquitto.conf &
broker=$!
for i in $(seq 100); do
    grep -q ' running$' /var/log/mosquitto/mosquitto.log 2>/dev/null && break
    kill -0 $broker && sleep 0.1
done
code=0
mosquitto_pub -h 127.0.0.1 -p 1883 -q 1 -t tessel/zuv/rfid/scanned -m probe 2>&1 || code=$?
echo "anonymous: $code"
user="%1"
if [ -n "$user" ]; then
    code=0
    mosquitto_pub -h 127.0.0.1 -p 1883 -q 1 -u "$user" -P "$(cut -d: -f2 "/etc/tessel/mqtt/$user")" \
        -t tessel/ui/status -m probe 2>&1 || code=$?
    echo "$user: $code"
fi
kill $broker
wait $broker || true
cat /var/log/mosquitto/mosquitto.log
)sh")
                               .arg(user);
    return system.step("unshare --net sh -ec '" + QString(script).replace("'", R"('\'')") + "'");
}

// The mosquitto configuration the throwaway system would start with: its main file and every
// file of its conf.d folder.
QString brokerConfiguration(const ThrowawaySystem& system)
{
    return system.step("cat /etc/mosquitto/mosquitto.conf /etc/mosquitto/conf.d/*.conf").out;
}

const QRegularExpression kBridge(R"(^\s*connection\s)", QRegularExpression::MultilineOption);

// The service's user turned hostile, for serviceUserCannotSteerRoot: until SIGTERM, every name in
// dir that is not a link yet is replaced by one, to the root-only file and to the root-only folder
// in turn; then it tells how many it replaced.
volatile sig_atomic_t g_stopSwapping = 0;

int swapLinks(const QByteArray& dir, const QByteArray& file, const QByteArray& folder)
{
    struct sigaction action = {};
    action.sa_handler = [](int) { g_stopSwapping = 1; };
    ::sigaction(SIGTERM, &action, nullptr);
    const QByteArray spare = dir + "/.swap";
    unsigned long swapped = 0;
    while (!g_stopSwapping) {
        DIR* d = ::opendir(dir.constData());
        if (!d) {
            ::usleep(1000);
            continue;
        }
        while (const dirent* entry = ::readdir(d)) {
            const QByteArray name(entry->d_name);
            if (name == "." || name == ".." || name == ".swap")
                continue;
            const QByteArray path = dir + '/' + name;
            struct stat st = {};
            if (::lstat(path.constData(), &st) != 0 || S_ISLNK(st.st_mode))
                continue;
            if (::symlink((swapped % 2 ? folder : file).constData(), spare.constData()) == 0 &&
                ::rename(spare.constData(), path.constData()) == 0)
                ++swapped;
            ::unlink(spare.constData());
        }
        ::closedir(d);
    }
    std::printf("swapped %lu\n", swapped);
    return 0;
}

} // namespace

void TestPackage::installUpgradeAndPurge()
{
    // The maintainer scripts for real, on a throwaway copy of this machine with a stand-in for
    // systemd: an earlier package's data beside the program, the package installed over it,
    // installed again (an upgrade), purged, installed once more.
    ThrowawaySystem system;
    QVERIFY(system.isValid());
    if (const QString missing = system.missingFacility(); !missing.isEmpty())
        SKIP_OR_FAIL_IN_CI(qPrintable(missing));
    QVERIFY(standInForSystemd(system));

    const QByteArray oldConfig = "[gui]\nlocale=en_IE\nsettingsPin=9371\n";
    const QByteArray oldEvents = "[events]\n1\\category=General\n1\\name=Application started\nsize=1\n";
    const QString old = "/opt/tessel/kestrel/";
    QVERIFY(writeFile(system.upper(old + "gui.conf"), oldConfig));
    QVERIFY(writeFile(system.upper(old + "events.ini"), oldEvents));
    QVERIFY(writeFile(system.upper(old + "TestReport_20261201_0930.txt"), "report"));
    QVERIFY(QDir().mkpath(system.upper("/tmp")));
    QVERIFY(QFile::copy(Deb, system.upper("/tmp/kestrel.deb")));
    // What the package needs is a matter for the dependency check; the scripts are tested here.
    const QString install = "dpkg -i --force-depends /tmp/kestrel.deb";

    Run r = system.step(install);
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    // Started without dpkg waiting for its first frame.
    QCOMPARE(serviceCommands(system).value("kestrel.service"), QStringList{"start --no-block"});

    // The user, in the groups of the devices it opens where this system has them, and no other.
    const QString passwd = QString::fromUtf8(readAll(system.upper("/etc/passwd")));
    static const QRegularExpression user(R"(^kestrel:x:(\d+):(\d+):[^:]*:/var/lib/kestrel:(\S+)$)",
                                         QRegularExpression::MultilineOption);
    const QRegularExpressionMatch entry = user.match(passwd);
    QVERIFY2(entry.hasMatch(), qPrintable(passwd.right(500)));
    QVERIFY2(entry.captured(1).toInt() < 1000, "not a system user");
    QVERIFY(entry.captured(3).endsWith("nologin") || entry.captured(3) == "/bin/false");
    const QString ids = entry.captured(1) + ':' + entry.captured(2);
    QFile hostGroups("/etc/group");
    QVERIFY(hostGroups.open(QIODevice::ReadOnly));
    const QString host = QString::fromUtf8(hostGroups.readAll());
    const auto checkGroups = [&] {
        const QStringList groups = QString::fromUtf8(readAll(system.upper("/etc/group"))).split('\n');
        for (const QString& group : QStringList{"video", "input", "render", "dialout", "audio"}) {
            if (!host.contains(QRegularExpression("^" + group + ":", QRegularExpression::MultilineOption)))
                continue;
            const QStringList line = groups.filter(QRegularExpression("^" + group + ":"));
            QCOMPARE(line.size(), 1);
            // Sounds are the inspector service's.
            QVERIFY2(line.first().section(':', 3).split(',').contains("kestrel") == (group != "audio"),
                     qPrintable(line.first()));
        }
    };
    checkGroups();
    if (QTest::currentTestFailed())
        return;

    // The earlier package's data moved into the state directory, the user's alone; the passwords
    // added to the configuration, the rest of it kept.
    const QString state = "/var/lib/kestrel/";
    QCOMPARE(ownerAndMode(system.upper(state)), ids + " 700");
    for (const QString& name : QStringList{"gui.conf", "events.ini", "TestReport_20261201_0930.txt"}) {
        QCOMPARE(ownerAndMode(system.upper(state + name)), ids + " 600");
        QVERIFY2(!QFileInfo::exists(system.upper(old + name)), qPrintable(name + " left behind"));
    }
    QCOMPARE(readAll(system.upper(state + "events.ini")), oldEvents);
    const QByteArray config = readAll(system.upper(state + "gui.conf"));
    QVERIFY2(config.startsWith(oldConfig) && config.contains("[mqtt]\nusername=ui\npassword="), config);
    QVERIFY2(QDir(system.upper(state)).entryList(QDir::Files | QDir::Hidden | QDir::System).size() == 3,
             "a temporary file left in the state directory");
    // The program's folder stays root's.
    QCOMPARE(ownerAndMode(system.upper("/opt/tessel/kestrel/kestrel")), "0:0 755");
    QCOMPARE(ownerAndMode(system.upper("/opt/tessel/kestrel")), "0:0 755");

    // Installed again with an old file back beside the program, over an earlier package's user in
    // the sound group and with the depot bridge set up: the state directory's file stays, and so
    // does the other; the program stopped before its files are touched, started again after.
    QVERIFY(writeFile(system.upper(old + "gui.conf"), "[gui]\nlocale=de_DE\n"));
    r = system.step("adduser --quiet kestrel audio\n"
                    "mkdir -p /etc/mosquitto/certs\n"
                    "for f in ca.crt device.crt device.key; do echo test >/etc/mosquitto/certs/$f; done\n"
                    "/opt/tessel/kestrel/broker/fleet-bridge.sh --depot 127.0.0.1:8883 --serial K20261213 "
                    "--ca /etc/mosquitto/certs/ca.crt --cert /etc/mosquitto/certs/device.crt "
                    "--key /etc/mosquitto/certs/device.key\n" +
                    install);
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    QCOMPARE(serviceCommands(system).value("kestrel.service"), (QStringList{"stop", "start --no-block"}));
    QCOMPARE(readAll(system.upper(state + "gui.conf")), config);
    QCOMPARE(readAll(system.upper(old + "gui.conf")), QByteArray("[gui]\nlocale=de_DE\n"));
    checkGroups();
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(brokerConfiguration(system).contains(kBridge), "no bridge to remove");

    // Purged: the data goes, the user stays; the broker, which stays, refuses anonymous clients,
    // has no bridge left and is restarted to take that up.
    r = system.step("dpkg --purge kestrel");
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    QVERIFY(isGone(system.upper(state)));
    QVERIFY(isGone(system.upper(old + "gui.conf")));
    QVERIFY(QString::fromUtf8(readAll(system.upper("/etc/passwd"))).contains("\nkestrel:"));
    r = brokerTried(system);
    QVERIFY2(r.out.contains(QRegularExpression("^anonymous: [1-9]", QRegularExpression::MultilineOption)) &&
                 r.out.contains("not authorised"),
             qPrintable(r.out + r.err));
    QVERIFY2(!r.out.contains("bridge", Qt::CaseInsensitive), qPrintable(r.out));
    const QString leftConfiguration = brokerConfiguration(system);
    QVERIFY2(!leftConfiguration.contains(kBridge), qPrintable(leftConfiguration));
    const QMap<QString, QStringList> purgeCommands = serviceCommands(system);
    QCOMPARE(purgeCommands.value("kestrel.service"), QStringList{"stop"});
    QCOMPARE(purgeCommands.value("mosquitto.service"), QStringList{"restart"});

    // Installed once more: the package's own listener again, its clients let in, anonymous ones not.
    r = system.step(install);
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    r = brokerTried(system, "ui");
    QVERIFY2(r.out.contains("\nui: 0\n") &&
                 r.out.contains(QRegularExpression("^anonymous: [1-9]", QRegularExpression::MultilineOption)),
             qPrintable(r.out + r.err));
}

void TestPackage::serviceUserCannotSteerRoot()
{
    // The service's user turned hostile while the package is installed over an earlier one's data,
    // installed again and purged: every name that appears in the state directory, temporary ones
    // included, becomes a link to a file or a folder only root may touch. Root follows none of them.
    ThrowawaySystem system;
    QVERIFY(system.isValid());
    if (const QString missing = system.missingFacility(); !missing.isEmpty())
        SKIP_OR_FAIL_IN_CI(qPrintable(missing));

    const QString target = "/root/kestrel-target";
    const QString folder = "/root/kestrel-target.d";
    const QByteArray secret = "root's alone\n";
    QVERIFY(writeFile(system.upper(target), secret, QFile::ReadOwner | QFile::WriteOwner));
    QVERIFY(QDir().mkpath(system.upper(folder)));
    QVERIFY(
        QFile::setPermissions(system.upper(folder), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    for (const char* name : {"gui.conf", "events.ini", "login.ini", "TestReport_20261201_0930.txt"})
        QVERIFY(writeFile(system.upper(QString("/opt/tessel/kestrel/") + name), "[gui]\nlocale=en_IE\n"));
    QVERIFY(QDir().mkpath(system.upper("/tmp")));
    QVERIFY(QFile::copy(Deb, system.upper("/tmp/kestrel.deb")));

    // The user as the package makes it; each dpkg run may fail under the attack, the test is what
    // root did meanwhile.
    const Run r = system.step(
        QString("adduser --quiet --system --group --home /var/lib/kestrel --no-create-home kestrel\n"
                "setpriv --reuid=kestrel --regid=kestrel --clear-groups -- %1 --swap-links /var/lib/kestrel "
                "%2 %3 &\n"
                "hostile=$!\n"
                "trap 'kill $hostile; wait $hostile' EXIT\n"
                "for run in 'dpkg -i --force-depends /tmp/kestrel.deb' 'dpkg -i --force-depends "
                "/tmp/kestrel.deb' 'dpkg --purge kestrel'; do\n"
                "    $run >/dev/null 2>&1 || echo \"failed: $run\"\n"
                "done\n")
            .arg(QCoreApplication::applicationFilePath(), target, folder));
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    static const QRegularExpression swapped(R"(^swapped (\d+)$)", QRegularExpression::MultilineOption);
    const QRegularExpressionMatch count = swapped.match(r.out);
    QVERIFY2(count.hasMatch() && count.captured(1).toInt() > 0, qPrintable(r.out + r.err));
    qInfo().noquote() << r.out.trimmed().replace('\n', "; ");

    QCOMPARE(ownerAndMode(system.upper(target)), QString("0:0 600"));
    QCOMPARE(readAll(system.upper(target)), secret);
    QCOMPARE(ownerAndMode(system.upper(folder)), QString("0:0 700"));
    QCOMPARE(QDir(system.upper(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

void TestPackage::lintianFindsNoError()
{
    const Run lintian = run("lintian", {"--fail-on", "error", "--no-tag-display-limit", Deb}, 240000);
    QVERIFY2(lintian.code == 0, qPrintable(lintian.out + lintian.err));
    QVERIFY2(!lintian.out.contains(QRegularExpression("^E: ", QRegularExpression::MultilineOption)),
             qPrintable(lintian.out));
}

int main(int argc, char** argv)
{
    if (argc == 5 && qstrcmp(argv[1], "--swap-links") == 0)
        return swapLinks(argv[2], argv[3], argv[4]);
    QCoreApplication app(argc, argv);
    TestPackage test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_package.moc"
