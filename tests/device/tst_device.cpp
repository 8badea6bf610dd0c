// The shipped package on an emulated validator: Debian 12 arm64 under real systemd in
// qemu-system-aarch64, installed with apt, its unit's sandbox enforced, judged only from the
// machine's own screen (QMP captures) and journal (ssh). Cases run in order on one machine; each
// leaves its captures in the output folder and every boot's journal in journal.txt.
//
// Environment (./kestrel.sh device-test sets it):
//   KESTREL_DEVICE_IMAGE  folder of rootfs.img, vmlinuz, initrd.img and id_box
//   KESTREL_DEVICE_OUT    where captures, journal.txt and times.txt go
//   KESTREL_DEVICE_DEB    the arm64 package
//   KESTREL_DEVICE_SIM    the arm64 kestrel-sim, which plays the device services in the machine
//   KESTREL_DEVICE_OLD_DEB  the previous release's arm64 package (upgrade case)
//   KESTREL_DEVICE_FULL   "1": every case; otherwise boot, first start, passenger and watchdog
#include "QemuMachine.h"
#include "support/FirstStartPage.h"
#include "support/PinPad.h"
#include "support/ScreenPixels.h"
#include "support/SettingsMenu.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTextStream>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

const QString kSerial = QStringLiteral("K20261214");
constexpr int kBootMs = 15 * 60 * 1000;
constexpr int kScreenMs = 5 * 60 * 1000;
constexpr int kWatchdogSec = 60;

// The window's 480 x 800 layout, as a finger finds it.
const QPoint kClock(380, 60);
const PinPad kPad(349);
const QPoint kOptions(450, 35);
const QPoint kLogout(300, 363);
const QPoint kMenuRegion = SettingsMenu::row(2);
const QColor kListBox(0x42, 0x42, 0x42);
// An entry of the time-zone list below the one in force.
constexpr int kZoneBelow = 120;

// The Region page's lists (locale, then time zone) are grey boxes on the right: the top of each
// box at least 40 px tall down the column x = 300. Where they stand depends on how the language
// wraps the labels beside them.
QList<int> listBoxTops(const QImage& capture)
{
    QList<int> tops;
    int run = 0;
    for (int y = 70; y < capture.height(); ++y) {
        const QColor pixel = capture.pixelColor(300, y);
        const bool grey = qAbs(pixel.red() - kListBox.red()) <= 6 &&
                          qAbs(pixel.green() - kListBox.green()) <= 6 &&
                          qAbs(pixel.blue() - kListBox.blue()) <= 6;
        run = grey ? run + 1 : 0;
        if (run == 40)
            tops.append(y - 39);
    }
    return tops;
}

// The events of an events.ini ("N\\field=value" lines), each as its fields in order.
QStringList eventRecords(const QString& text)
{
    QMap<int, QStringList> fields;
    for (const QString& line : text.split('\n', Qt::SkipEmptyParts)) {
        const int slash = line.indexOf('\\');
        bool number = false;
        const int index = line.left(slash).toInt(&number);
        if (slash > 0 && number)
            fields[index].append(line.mid(slash + 1));
    }
    QStringList records;
    for (QStringList& event : fields) {
        event.sort();
        records.append(event.join(" | "));
    }
    return records;
}

QString env(const char* name)
{
    return qEnvironmentVariable(name);
}

} // namespace

class tst_Device : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void firstStart();
    void boot();
    void passengerTap();
    void technician();
    void frozenScreen();
    void sandboxDenials();
    void upgrade();
    void purge();

private:
    bool full() const { return env("KESTREL_DEVICE_FULL") == "1"; }
    QString cursor();
    // Lines of a unit (or the whole journal for "") after a cursor, this boot.
    QString journal(const QString& unit, const QString& after);
    bool waitForLog(const QString& unit, const QString& text, const QString& after, int timeoutMs);
    // Captures until the screen shows `screen`, then keeps that capture as NN-name.png.
    bool waitForScreen(const QString& screen, const QString& name, int timeoutMs = kScreenMs);
    QImage keep(const QString& name);
    // Captures until check holds (kept as NN-name.png), or until the display stands still over rect.
    bool waitForPixels(const QString& name, const std::function<bool(const QImage&)>& check,
                       int timeoutMs = 60000);
    bool waitForStill(const QRect& rect, int timeoutMs = 60000);
    bool reboot();
    bool sim(const QString& command);
    void note(const QString& line);

    std::unique_ptr<QemuMachine> m_machine;
    QString m_out;
    int m_shot = 0;
    QElapsedTimer m_case;
};

void tst_Device::initTestCase()
{
    const QString image = env("KESTREL_DEVICE_IMAGE");
    m_out = env("KESTREL_DEVICE_OUT");
    QVERIFY2(!image.isEmpty() && !m_out.isEmpty(), "KESTREL_DEVICE_IMAGE and KESTREL_DEVICE_OUT must be set");
    for (const char* file : {"rootfs.img", "vmlinuz", "initrd.img", "id_box"})
        QVERIFY2(QFile::exists(image + "/" + file), qPrintable(image + "/" + file + " is missing"));
    QVERIFY2(QFile::exists(env("KESTREL_DEVICE_DEB")), "KESTREL_DEVICE_DEB is missing");
    QVERIFY2(QFile::exists(env("KESTREL_DEVICE_SIM")), "KESTREL_DEVICE_SIM is missing");
    QDir(m_out).removeRecursively();
    QDir().mkpath(m_out);

    // A fresh disk over the kept image: every run starts from the same unprovisioned device.
    const QString disk = m_out + "/disk.qcow2";
    QCOMPARE(QProcess::execute("qemu-img", {"create", "-q", "-f", "qcow2", "-F", "raw", "-b",
                                            QFileInfo(image + "/rootfs.img").absoluteFilePath(), disk}),
             0);
    QemuMachine::Setup setup;
    setup.kernel = image + "/vmlinuz";
    setup.initrd = image + "/initrd.img";
    setup.disk = disk;
    setup.sshKey = image + "/id_box";
    setup.workDir = m_out;
    m_machine = std::make_unique<QemuMachine>(setup);
    QElapsedTimer clock;
    clock.start();
    QVERIFY2(m_machine->start(), qPrintable(m_machine->error()));
    QVERIFY2(m_machine->waitForShell(kBootMs), qPrintable(m_machine->error()));
    note(QString("boot to a shell: %1 s").arg(clock.elapsed() / 1000.0, 0, 'f', 1));

    // Emulation runs the program some ten times slower than the device, and the first use of each
    // shader is compiled by Mesa's software renderer under TCG: the device's 10 s watchdog restarted
    // the program when the first pop-up opened. The machine's watchdog limit is scaled, nothing else.
    QCOMPARE(
        m_machine
            ->shell("mkdir -p /etc/systemd/system/kestrel.service.d && printf '[Service]\\nWatchdogSec=" +
                    QString::number(kWatchdogSec) +
                    "\\n' >/etc/systemd/system/kestrel.service.d/emulation.conf")
            .exitCode,
        0);

    // The package as an operator installs it; the simulator beside it.
    QVERIFY(m_machine->copyTo(env("KESTREL_DEVICE_DEB"), "/root/kestrel.deb"));
    QVERIFY(m_machine->copyTo(env("KESTREL_DEVICE_SIM"), "/usr/local/bin/kestrel-sim"));
    clock.restart();
    const QString before = cursor();
    const auto install = m_machine->shell("DEBIAN_FRONTEND=noninteractive apt-get install -y "
                                          "/root/kestrel.deb 2>&1",
                                          20 * 60 * 1000);
    QFile log(m_out + "/install.log");
    if (log.open(QIODevice::WriteOnly))
        log.write(install.out.toUtf8());
    QVERIFY2(install.exitCode == 0, qPrintable(install.out.right(2000)));
    note(QString("apt-get install: %1 s").arg(clock.elapsed() / 1000.0, 0, 'f', 1));
    QCOMPARE(m_machine->shell("chmod 0755 /usr/local/bin/kestrel-sim && systemctl start box-sim").exitCode,
             0);
    QVERIFY2(waitForLog("kestrel", "Screen changed :", before, kScreenMs),
             "the program never showed a screen");
}

void tst_Device::cleanupTestCase()
{
    if (!m_machine)
        return;
    if (m_machine->running()) {
        const auto all = m_machine->shell("journalctl --no-pager -o short-precise", 300000);
        QFile file(m_out + "/journal.txt");
        if (file.open(QIODevice::WriteOnly))
            file.write(all.out.toUtf8());
    }
    m_machine->kill();
    QFile::copy(m_out + "/console.log", m_out + "/console.txt");
}

void tst_Device::note(const QString& line)
{
    qInfo().noquote() << "device:" << line;
    QFile file(m_out + "/times.txt");
    if (file.open(QIODevice::Append))
        file.write((line + "\n").toUtf8());
}

QString tst_Device::cursor()
{
    const auto result = m_machine->shell("journalctl -n 0 --show-cursor -q");
    const QRegularExpressionMatch match = QRegularExpression("cursor: (\\S+)").match(result.out);
    return match.hasMatch() ? match.captured(1) : QString();
}

QString tst_Device::journal(const QString& unit, const QString& after)
{
    QString command = "journalctl --no-pager -o cat";
    if (!unit.isEmpty())
        command += " -u " + unit;
    if (!after.isEmpty())
        command += " --after-cursor='" + after + "'";
    else
        command += " -b";
    return m_machine->shell(command).out;
}

bool tst_Device::waitForLog(const QString& unit, const QString& text, const QString& after, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (journal(unit, after).contains(text))
            return true;
        QThread::msleep(1500);
    }
    return false;
}

QImage tst_Device::keep(const QString& name)
{
    const QImage capture = m_machine->capture();
    capture.save(QString("%1/%2-%3.png").arg(m_out).arg(++m_shot, 2, 10, QChar('0')).arg(name));
    return capture;
}

bool tst_Device::waitForScreen(const QString& screen, const QString& name, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    QImage last;
    while (clock.elapsed() < timeoutMs) {
        last = m_machine->capture();
        if (ScreenPixels::screenOf(last) == screen) {
            last.save(QString("%1/%2-%3.png").arg(m_out).arg(++m_shot, 2, 10, QChar('0')).arg(name));
            return true;
        }
        QThread::msleep(300);
    }
    last.save(QString("%1/%2-%3-NOT-%4.png").arg(m_out).arg(++m_shot, 2, 10, QChar('0')).arg(name, screen));
    return false;
}

bool tst_Device::waitForPixels(const QString& name, const std::function<bool(const QImage&)>& check,
                               int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    QImage last;
    while (clock.elapsed() < timeoutMs) {
        last = m_machine->capture();
        if (check(last)) {
            last.save(QString("%1/%2-%3.png").arg(m_out).arg(++m_shot, 2, 10, QChar('0')).arg(name));
            return true;
        }
        QThread::msleep(300);
    }
    last.save(QString("%1/%2-%3-NOT.png").arg(m_out).arg(++m_shot, 2, 10, QChar('0')).arg(name));
    return false;
}

bool tst_Device::waitForStill(const QRect& rect, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // Under emulation a busy program may leave the display alone for a moment: still is three
    // captures alike over a second and a half.
    QImage last = m_machine->capture();
    int alike = 0;
    while (clock.elapsed() < timeoutMs) {
        QThread::msleep(500);
        const QImage next = m_machine->capture();
        alike = !next.isNull() && !last.isNull() && ScreenPixels::difference(last, next, rect) < 0.5
                    ? alike + 1
                    : 0;
        if (alike >= 3)
            return true;
        last = next;
    }
    return false;
}

bool tst_Device::reboot()
{
    m_machine->shell("systemctl reboot", 20000);
    // The old shell may answer for a moment while the machine goes down.
    QThread::msleep(15000);
    return m_machine->waitForShell(kBootMs);
}

bool tst_Device::sim(const QString& command)
{
    return m_machine->shell("echo '" + command + "' >/run/box-sim.in").exitCode == 0;
}

// Case 2: an unprovisioned device asks for its serial number; typed with the on-screen keyboard,
// saved under the sandbox, it survives a reboot.
void tst_Device::firstStart()
{
    using namespace FirstStartPage;
    m_case.start();
    QVERIFY(waitForScreen("InitPage", "first-start"));
    QVERIFY(m_machine->tap(kField.x(), kField.y()));
    QVERIFY(waitForPixels("first-start-keyboard", [](const QImage& c) { return keyboardTop(c) >= 0; }));
    QVERIFY(waitForStill(QRect(0, 450, 480, 350)));
    const int top = keyboardTop(m_machine->capture());
    QVERIFY(top > 0);
    const QPoint letterK = key(top, 1, 335);
    const QPoint symbols = key(top, 3, 54);
    QVERIFY(m_machine->tap(letterK.x(), letterK.y()));
    QVERIFY(m_machine->tap(symbols.x(), symbols.y()));
    QVERIFY(waitForStill(QRect(0, top, 480, 800 - top)));
    for (const QChar c : kSerial.mid(1)) {
        const QPoint at = digitKey(top, c.digitValue());
        QVERIFY(m_machine->tap(at.x(), at.y()));
    }
    QVERIFY(waitForPixels("first-start-typed", [](const QImage& c) {
        return ScreenPixels::share(c, kSaveWhenValid, kAccent, 12) > 0.6;
    }));
    const QString before = cursor();
    QVERIFY(m_machine->tap(kSave.x(), kSave.y()));
    // The confirmation stands over the dimmed page (the clock no longer white) once the keyboard is down.
    QVERIFY(waitForPixels("first-start-confirm", [](const QImage& c) {
        return keyboardTop(c) < 0 && yesButtonTop(c) >= 0 &&
               ScreenPixels::lightShare(c, QRect(300, 30, 170, 50)) < 0.005;
    }));
    QVERIFY(waitForStill(QRect(0, 250, 480, 310)));
    QVERIFY(m_machine->tap(160, yesButtonTop(m_machine->capture()) + 18));
    QVERIFY2(waitForLog("kestrel", "Save Device Id request : " + kSerial, before, 60000),
             qPrintable(journal("kestrel", before).right(3000)));
    QVERIFY(waitForScreen("ScanScreens", "first-start-saved"));
    // /etc is read-only to the service: the number is kept in its state directory.
    const QString saved = journal("kestrel", before);
    QVERIFY2(saved.contains("Device id kept in : /var/lib/kestrel/"), qPrintable(saved.right(3000)));
    QVERIFY2(!saved.contains("ERROR: Could not keep"), qPrintable(saved.right(3000)));

    QElapsedTimer clock;
    clock.start();
    QVERIFY2(reboot(), qPrintable(m_machine->error()));
    note(QString("reboot to a shell: %1 s").arg(clock.elapsed() / 1000.0, 0, 'f', 1));
    QVERIFY(waitForScreen("ScanScreens", "after-reboot"));
    note(QString("reboot to the passenger screen: %1 s").arg(clock.elapsed() / 1000.0, 0, 'f', 1));
    // The number came back from where it was kept, and the program announced itself on the broker.
    const QString boot = journal("kestrel", QString());
    // The last file the program looked at is the one that held the number.
    QString from;
    auto found = QRegularExpression("Loading device id from : (\\S+)").globalMatch(boot);
    while (found.hasNext())
        from = found.next().captured(1);
    QVERIFY2(!from.isEmpty(), qPrintable(boot.right(3000)));
    QCOMPARE(m_machine->shell("cat '" + from + "'").out.trimmed(), kSerial);
    note("serial number read from " + from);
    // One connection asks and listens: the broker allows each user one client at a time.
    const auto info = m_machine->shell(
        "u=$(cut -d: -f1 /etc/tessel/mqtt/management); p=$(cut -d: -f2- /etc/tessel/mqtt/management); "
        "mosquitto_rr -u $u -P $p -t tessel/ui/info/get -e tessel/ui/info -m '{}' -W 30");
    QVERIFY2(info.out.contains("\"version\""), qPrintable(info.out + info.err));
    note(QString("case 2 (first start): %1 s").arg(m_case.elapsed() / 1000.0, 0, 'f', 1));
}

// Case 1: after a boot the broker and the program run, READY=1 came after the first frame and the
// passenger screen is on the display.
void tst_Device::boot()
{
    const auto active = m_machine->shell("systemctl is-active mosquitto kestrel");
    QCOMPARE(active.out.split('\n', Qt::SkipEmptyParts), QStringList({"active", "active"}));
    // systemd says "Started" only on READY=1; the program logs its first frame before sending it.
    const QStringList lines =
        m_machine->shell("journalctl -b -u kestrel --no-pager -o short-monotonic").out.split('\n');
    const auto at = [](const QString& line) { return line.section(']', 0, 0).remove('[').toDouble(); };
    double frame = -1;
    double started = -1;
    for (const QString& line : lines) {
        if (frame < 0 && line.contains("[ServiceNotifier] First frame drawn"))
            frame = at(line);
        if (started < 0 && line.contains("systemd[1]: Started kestrel.service"))
            started = at(line);
    }
    QVERIFY2(frame > 0 && started >= frame, qPrintable(lines.join('\n').right(3000)));
    const auto times = m_machine->shell(
        "systemctl show kestrel -p ExecMainStartTimestampMonotonic -p ActiveEnterTimestampMonotonic --value");
    const QStringList stamps = times.out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(stamps.size(), 2);
    note(QString("start-up (exec to READY=1): %1 s")
             .arg((stamps.at(1).toDouble() - stamps.at(0).toDouble()) / 1e6, 0, 'f', 1));
    QVERIFY(waitForScreen("ScanScreens", "boot-idle"));
}

// Case 3: a card tap from the device services shows "Valid" and asks for its sound.
void tst_Device::passengerTap()
{
    m_case.start();
    const QString before = cursor();
    QVERIFY(sim("valid"));
    QVERIFY(waitForScreen("Valid", "passenger-valid", 60000));
    QVERIFY(waitForLog("kestrel", "Screen changed : Valid", before, 30000));
    QVERIFY2(waitForLog("box-sim", "[Sim] Playing sound", before, 30000),
             qPrintable(journal("box-sim", before).right(2000)));
    QVERIFY(waitForScreen("ScanScreens", "passenger-idle-again", 60000));
    note(QString("case 3 (passenger): %1 s").arg(m_case.elapsed() / 1000.0, 0, 'f', 1));
}

// Case 4: the technician's visit: the hidden way in, the PIN, the menu, the time zone set through
// timedated and polkit, the way out.
void tst_Device::technician()
{
    if (!full())
        QSKIP("runs with --full");
    m_case.start();
    const QString zoneBefore = m_machine->shell("readlink /etc/localtime").out.trimmed();
    QVERIFY(m_machine->tap(kClock.x(), kClock.y(), 3, 150));
    QVERIFY(waitForScreen("Login", "technician-pin", 60000));
    for (const QChar digit : QString("4826")) {
        const QPoint at = kPad.key(digit.digitValue());
        QVERIFY(m_machine->tap(at.x(), at.y()));
    }
    QVERIFY(m_machine->tap(kPad.login().x(), kPad.login().y()));
    QVERIFY(waitForScreen("Settings", "technician-menu", 60000));
    QVERIFY(m_machine->tap(kMenuRegion.x(), kMenuRegion.y()));
    QVERIFY(waitForPixels("technician-region", [](const QImage& c) { return listBoxTops(c).size() == 2; }));
    QVERIFY(waitForStill(QRect(0, 70, 480, 730)));
    const QImage page = m_machine->capture();
    const QList<int> tops = listBoxTops(page);
    QCOMPARE(tops.size(), 2);
    const QPoint zoneList(300, tops[1] + 20);
    QVERIFY(m_machine->tap(zoneList.x(), zoneList.y()));
    // The list opens over the page.
    QVERIFY(waitForPixels("technician-timezones", [&page](const QImage& c) {
        return ScreenPixels::difference(page, c, QRect(0, 330, 480, 300)) > 10;
    }));
    QVERIFY(waitForStill(QRect(0, 70, 480, 730)));
    QVERIFY(m_machine->tap(zoneList.x(), zoneList.y() + kZoneBelow));
    QElapsedTimer clock;
    clock.start();
    QString zoneAfter = zoneBefore;
    while (clock.elapsed() < 60000 && zoneAfter == zoneBefore) {
        QThread::msleep(1000);
        zoneAfter = m_machine->shell("readlink /etc/localtime").out.trimmed();
    }
    keep("technician-zone-set");
    QVERIFY2(zoneAfter != zoneBefore, qPrintable("/etc/localtime still " + zoneBefore));
    note("time zone: " + zoneBefore + " -> " + zoneAfter);
    QVERIFY(m_machine->tap(kOptions.x(), kOptions.y()));
    QThread::msleep(2000);
    QVERIFY(m_machine->tap(kLogout.x(), kLogout.y()));
    QVERIFY(waitForScreen("ScanScreens", "technician-out", 60000));
    note(QString("case 4 (technician): %1 s").arg(m_case.elapsed() / 1000.0, 0, 'f', 1));
}

// Case 5: a frozen program stops pinging; systemd's watchdog kills it and starts it again.
void tst_Device::frozenScreen()
{
    m_case.start();
    // Until now nothing froze the program: no restart by the watchdog in this boot.
    const QString earlier =
        m_machine->shell("journalctl -b -u kestrel --no-pager -o cat | grep \"result 'watchdog'\"").out;
    QVERIFY2(earlier.isEmpty(), qPrintable(earlier));
    const QString pid = m_machine->shell("systemctl show kestrel -p MainPID --value").out.trimmed();
    QVERIFY(pid.toInt() > 0);
    // systemctl shows properties in its own order, each as Name=value.
    QMap<QString, QString> limit;
    for (const QString& line :
         m_machine->shell("systemctl show kestrel -p WatchdogUSec -p RestartUSec -p TimeoutStartUSec")
             .out.split('\n', Qt::SkipEmptyParts))
        limit.insert(line.section('=', 0, 0), line.section('=', 1));
    QCOMPARE(limit.size(), 3);
    const auto seconds = [](const QString& text) {
        // systemd's spans: "1min", "2s", "2min 30s".
        double total = 0;
        for (const QString& part : text.split(' ', Qt::SkipEmptyParts)) {
            if (part.endsWith("min"))
                total += part.chopped(3).toDouble() * 60;
            else if (part.endsWith("ms"))
                total += part.chopped(2).toDouble() / 1000;
            else if (part.endsWith('s'))
                total += part.chopped(1).toDouble();
        }
        return total;
    };
    const double bound =
        seconds(limit["WatchdogUSec"]) + seconds(limit["RestartUSec"]) + seconds(limit["TimeoutStartUSec"]);
    const QString before = cursor();
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(m_machine->shell("kill -STOP " + pid).exitCode, 0);
    // The unit's verdict: systemd's "Watchdog timeout" line was once missing from journalctl -u.
    QVERIFY2(waitForLog("kestrel", "Failed with result 'watchdog'", before, 120000),
             qPrintable(journal("kestrel", before)));
    const double killed = clock.elapsed() / 1000.0;
    QVERIFY(waitForLog("kestrel", "[ServiceNotifier] First frame drawn", before, kScreenMs));
    QVERIFY(waitForScreen("ScanScreens", "watchdog-restarted"));
    const double back = clock.elapsed() / 1000.0;
    const QString newPid = m_machine->shell("systemctl show kestrel -p MainPID --value").out.trimmed();
    QVERIFY(newPid.toInt() > 0 && newPid != pid);
    note(
        QString("case 5 (watchdog %1, restart %2, start limit %3): timeout after %4 s, passenger screen back "
                "after %5 s")
            .arg(limit["WatchdogUSec"], limit["RestartUSec"], limit["TimeoutStartUSec"])
            .arg(killed, 0, 'f', 1)
            .arg(back, 0, 'f', 1));
    // Back within the watchdog's limit, the pause before a restart and the longest start allowed.
    QVERIFY2(back <= bound, qPrintable(QString("%1 s > %2 s").arg(back).arg(bound)));
}

// Case 8: the program under its sandbox asks for nothing the sandbox denies: system calls (logged
// for one run in place of the filter), devices and address families (the program's own log), and
// the running unit's exposure stays low.
void tst_Device::sandboxDenials()
{
    if (!full())
        QSKIP("runs with --full");
    m_case.start();
    // From before the restart: the threads' set-up calls come while the program starts. The log
    // names what the unit's filter refuses: outside @system-service, or in @privileged or
    // @resources but not among the three scheduling calls the unit allows again.
    const QString before = cursor();
    QCOMPARE(m_machine
                 ->shell("mkdir -p /run/systemd/system/kestrel.service.d && printf '[Service]\\n"
                         "SystemCallFilter=\\nSystemCallLog=~@system-service\\nSystemCallLog=@privileged "
                         "@resources\\nSystemCallLog=~sched_setscheduler sched_setaffinity setpriority\\n' "
                         ">/run/systemd/system/kestrel.service.d/box-log.conf && "
                         "systemctl daemon-reload && systemctl restart kestrel")
                 .exitCode,
             0);
    QVERIFY(waitForScreen("ScanScreens", "sandbox-logged-run"));
    QVERIFY(sim("valid"));
    QVERIFY(waitForScreen("Valid", "sandbox-valid", 60000));
    QThread::msleep(3000);
    const QString kernel =
        m_machine->shell("journalctl -k --no-pager -o cat --after-cursor='" + before + "'").out;
    const QStringList calls = kernel.split('\n').filter("type=1326");
    QVERIFY2(calls.filter("kestrel").isEmpty(), qPrintable(calls.join('\n')));
    const QString own = journal("kestrel", before);
    const QRegularExpression denied("Operation not permitted|Permission denied|Address family not supported");
    QVERIFY2(!own.contains(denied), qPrintable(own));
    QCOMPARE(m_machine
                 ->shell("rm -r /run/systemd/system/kestrel.service.d && systemctl daemon-reload && "
                         "systemctl restart kestrel")
                 .exitCode,
             0);
    QVERIFY(waitForScreen("ScanScreens", "sandbox-enforced-again"));
    const QString rating =
        m_machine->shell("systemd-analyze security kestrel.service --no-pager | tail -n 1").out;
    const QRegularExpressionMatch level =
        QRegularExpression("exposure level for \\S+: ([0-9.]+)").match(rating);
    QVERIFY2(level.hasMatch(), qPrintable(rating));
    note("systemd-analyze security kestrel.service (running): " + level.captured(1));
    QVERIFY2(level.captured(1).toDouble() <= 2.0, qPrintable(rating));
}

// Case 6: the previous release kept its configuration and event log beside the program; the
// upgrade stops the service, moves them into the state directory whole, and starts it again.
void tst_Device::upgrade()
{
    if (!full())
        QSKIP("runs with --full");
    QVERIFY2(QFile::exists(env("KESTREL_DEVICE_OLD_DEB")), "KESTREL_DEVICE_OLD_DEB is missing");
    m_case.start();
    QVERIFY(m_machine->copyTo(env("KESTREL_DEVICE_OLD_DEB"), "/root/kestrel-previous.deb"));
    // The device as the previous release left it: that release never saw this one's purge, whose
    // closed listener it would not know to take away.
    const auto old =
        m_machine->shell("export DEBIAN_FRONTEND=noninteractive; apt-get purge -y kestrel >/dev/null 2>&1; "
                         "rm -f /etc/mosquitto/conf.d/kestrel-closed.conf; "
                         "apt-get install -y --allow-downgrades /root/kestrel-previous.deb 2>&1",
                         20 * 60 * 1000);
    QVERIFY2(old.exitCode == 0, qPrintable(old.out.right(2000)));
    // A setting made at the depot, beside the broker login the installer wrote there. The purge took
    // the services' passwords and the install made new ones: the simulator logs in again.
    QCOMPARE(m_machine
                 ->shell("cd /opt/tessel/kestrel && { grep -q '^\\[gui\\]' gui.conf && "
                         "sed -i '/^\\[gui\\]/a displayOffMin=7' gui.conf || "
                         "printf '[gui]\\ndisplayOffMin=7\\n' >>gui.conf; } && echo " +
                         kSerial + " >/etc/serialnumber && systemctl restart box-sim kestrel")
                 .exitCode,
             0);
    QVERIFY(waitForScreen("ScanScreens", "upgrade-previous-release"));
    QVERIFY(sim("valid"));
    QVERIFY(waitForScreen("Valid", "upgrade-previous-valid", 60000));
    QThread::msleep(3000);
    const QString oldEvents = m_machine->shell("cat /opt/tessel/kestrel/events.ini").out;
    QVERIFY2(oldEvents.contains("Application started"), qPrintable(oldEvents));

    const QString before = cursor();
    const auto upgrade = m_machine->shell(
        "DEBIAN_FRONTEND=noninteractive apt-get install -y /root/kestrel.deb 2>&1", 20 * 60 * 1000);
    QVERIFY2(upgrade.exitCode == 0, qPrintable(upgrade.out.right(2000)));
    QVERIFY(waitForScreen("ScanScreens", "upgrade-done"));
    QCOMPARE(m_machine->shell("systemctl is-active kestrel").out.trimmed(), QString("active"));
    // Nothing left behind, nothing lost.
    QCOMPARE(
        m_machine->shell("ls /opt/tessel/kestrel/gui.conf /opt/tessel/kestrel/events.ini 2>/dev/null | wc -l")
            .out.trimmed(),
        QString("0"));
    const QString newEvents = m_machine->shell("cat /var/lib/kestrel/events.ini").out;
    // The new program logs events of its own and numbers the list afresh: each old event, field
    // for field, is still there.
    QVERIFY2(!eventRecords(oldEvents).isEmpty(), qPrintable(oldEvents));
    const QStringList kept = eventRecords(newEvents);
    for (const QString& event : eventRecords(oldEvents))
        QVERIFY2(kept.contains(event), qPrintable("lost from events.ini: " + event));
    const QString config = m_machine->shell("cat /var/lib/kestrel/gui.conf").out;
    QVERIFY2(config.contains("displayOffMin=7"), "the depot's setting was lost in the move");
    QCOMPARE(m_machine->shell("stat -c '%U %a' /var/lib/kestrel/gui.conf /var/lib/kestrel/events.ini").out,
             QString("kestrel 600\nkestrel 600\n"));
    // The old program had ended before its files moved, and the new one started after.
    const QString stops =
        m_machine
            ->shell("journalctl -u kestrel -o short-unix --no-pager --after-cursor='" + before +
                    "' | grep -E 'Stopped|Deactivated|Started' ; stat -c 'moved %.9Z' "
                    "/var/lib/kestrel/events.ini")
            .out;
    double stopped = -1, started = -1, moved = -1;
    for (const QString& line : stops.split('\n', Qt::SkipEmptyParts)) {
        const double at = line.section(' ', 0, 0).toDouble();
        if (line.startsWith("moved "))
            moved = line.section(' ', 1, 1).toDouble();
        else if (stopped < 0 && (line.contains("Stopped") || line.contains("Deactivated")))
            stopped = at;
        else if (line.contains("Started"))
            started = at;
    }
    QVERIFY2(stopped > 0 && moved > stopped && started > moved, qPrintable(stops));
    note(QString("case 6 (upgrade): %1 s").arg(m_case.elapsed() / 1000.0, 0, 'f', 1));
}

// Case 7: a purge takes the passwords and the broker's configuration away; the broker must not be
// left open to anyone, nor linked to the depot.
void tst_Device::purge()
{
    if (!full())
        QSKIP("runs with --full");
    m_case.start();
    // This package's purge is the one under test, whatever the case before left installed.
    const auto current = m_machine->shell(
        "DEBIAN_FRONTEND=noninteractive apt-get install -y --allow-downgrades /root/kestrel.deb 2>&1",
        20 * 60 * 1000);
    QVERIFY2(current.exitCode == 0, qPrintable(current.out.right(2000)));
    // A depot bridge, as docs/fleet.md sets one up (certificates made here).
    const QString pki = m_out + "/pki";
    QDir().mkpath(pki);
    QCOMPARE(QProcess::execute(
                 "sh", {"-c", "cd '" + pki +
                                  "' && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 "
                                  "-nodes -keyout ca.key -out ca.crt -subj /CN=depot-ca -days 2 "
                                  "2>/dev/null && openssl req -newkey ec -pkeyopt "
                                  "ec_paramgen_curve:P-256 -nodes -keyout device.key -out device.csr "
                                  "-subj /CN=" +
                                  kSerial +
                                  " 2>/dev/null && openssl x509 -req -in device.csr -CA ca.crt -CAkey "
                                  "ca.key -CAcreateserial -out device.crt -days 2 2>/dev/null"}),
             0);
    QCOMPARE(m_machine->shell("mkdir -p /etc/tessel/fleet").exitCode, 0);
    for (const char* file : {"ca.crt", "device.crt", "device.key"})
        QVERIFY(m_machine->copyTo(pki + "/" + file, QString("/etc/tessel/fleet/") + file));
    const auto bridge = m_machine->shell(
        "/opt/tessel/kestrel/broker/fleet-bridge.sh --depot depot.invalid:8883 --ca /etc/tessel/fleet/ca.crt "
        "--cert /etc/tessel/fleet/device.crt --key /etc/tessel/fleet/device.key --serial " +
        kSerial + " && systemctl restart mosquitto");
    QVERIFY2(bridge.exitCode == 0, qPrintable(bridge.out + bridge.err));

    const auto purge =
        m_machine->shell("DEBIAN_FRONTEND=noninteractive apt-get purge -y kestrel 2>&1", 20 * 60 * 1000);
    QVERIFY2(purge.exitCode == 0, qPrintable(purge.out.right(2000)));
    keep("purged");
    // The broker still runs, and says no: a client that fails for any other reason (no broker at
    // all, a timeout) proves nothing.
    const auto running = m_machine->shell("systemctl is-active mosquitto");
    QVERIFY2(running.out.trimmed() == "active",
             qPrintable("broker not running: " + running.out + running.err));
    const auto anonymous = m_machine->shell("mosquitto_sub -h 127.0.0.1 -t '#' -C 1 -W 5 2>&1");
    QVERIFY2(anonymous.exitCode != 0, qPrintable("an anonymous client was let in: " + anonymous.out));
    QVERIFY2(anonymous.out.contains("not authorised"),
             qPrintable("not refused by the broker: " + anonymous.out));
    note("anonymous client after the purge: " + anonymous.out.trimmed());
    const auto bridges = m_machine->shell("grep -rls '^connection' /etc/mosquitto || true");
    QVERIFY2(bridges.out.trimmed().isEmpty(), qPrintable("bridge left: " + bridges.out));
    note(QString("case 7 (purge): %1 s").arg(m_case.elapsed() / 1000.0, 0, 'f', 1));
}

int main(int argc, char* argv[])
{
    // A case boots or reboots an emulated machine: minutes, not QtTest's default five.
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", "1800000");
    QCoreApplication app(argc, argv);
    tst_Device test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_device.moc"
