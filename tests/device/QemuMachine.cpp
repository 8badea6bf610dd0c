/*
 * Runs an aarch64 QEMU virtual machine for device tests. start() launches qemu-system-aarch64 with
 * the given kernel, initrd and qcow2 disk, forwards a free local port to the guest's ssh port and
 * opens the QMP control socket in workDir. qmp() writes one JSON command and reads lines until a
 * reply arrives; capture, sendInput and tap use it for screen dumps and touches on the 480 x 800
 * display. shell, copyTo and copyFrom run ssh and scp on the forwarded port with shared options.
 * start() must succeed before anything else works; kill() quits through QMP and kills the process
 * only if it does not end.
 */
#include "QemuMachine.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QThread>

#include <cmath>

namespace {

// Matches the virtio-gpu resolution passed to QEMU and the scaling in tap().
constexpr int kWidth = 480;
constexpr int kHeight = 800;

// Listening on port 0 lets the system choose a free port; the probe closes when it leaves scope.
// Returns 0 when nothing could be bound.
int freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// QMP's absolute axes run 0..0x7fff over the whole display; the middle of the pixel.
int axisValue(int pixel, int size)
{
    // Scales the pixel's centre to 0..0x8000 and rounds: on a width of 480, pixel 0 gives 0.5 *
    // 32768 / 480 = 34.1, so 34, and pixel 479 gives 32733.9, so 32734.
    return int(std::lround((pixel + 0.5) * 0x8000 / size));
}

} // namespace

QemuMachine::QemuMachine(const Setup& setup) : m_setup(setup)
{
    // QEMU's stdout and stderr both go to qemu.log, appended, so output from earlier runs stays.
    m_qemu.setProcessChannelMode(QProcess::MergedChannels);
    m_qemu.setStandardOutputFile(QDir(setup.workDir).filePath("qemu.log"), QIODevice::Append);
}

QemuMachine::~QemuMachine()
{
    kill();
}

bool QemuMachine::start()
{
    QDir(m_setup.workDir).mkpath(".");
    const QString qmpPath = QDir(m_setup.workDir).filePath("qmp.sock");
    // An old socket file is removed so QEMU can create its server there and the connect below
    // cannot reach a stale one.
    QFile::remove(qmpPath);
    m_sshPort = freePort();
    if (m_sshPort == 0) {
        m_error = "no free port for ssh";
        return false;
    }
    const QString console = QDir(m_setup.workDir).filePath("console.log");
    const QStringList arguments{
        "-M", "virt", "-cpu", "max,pauth-impdef=on", "-smp", QString::number(m_setup.cpus), "-m",
        QString::number(m_setup.memoryMb), "-display", "none", "-nodefaults", "-no-user-config",
        // Debian's own kernel and initrd, the root file system on a virtio disk.
        "-kernel", m_setup.kernel, "-initrd", m_setup.initrd, "-append",
        "root=/dev/vda rw console=ttyAMA0 net.ifnames=0", "-drive",
        "file=" + m_setup.disk + ",if=none,id=disk,format=qcow2,cache=unsafe", "-device",
        "virtio-blk-pci,drive=disk",
        // The harness's shell; the device itself reaches no other host.
        "-netdev", "user,id=net,hostfwd=tcp:127.0.0.1:" + QString::number(m_sshPort) + "-:22", "-device",
        "virtio-net-pci,netdev=net,romfile=", "-object", "rng-random,filename=/dev/urandom,id=rng", "-device",
        "virtio-rng-pci,rng=rng",
        // The validator's 480 x 800 screen, a touch panel (absolute pointer) and a keyboard.
        "-device", QString("virtio-gpu-pci,xres=%1,yres=%2").arg(kWidth).arg(kHeight), "-device",
        "virtio-tablet-pci", "-device", "virtio-keyboard-pci",
        // The serial console: the kernel's and systemd's messages.
        "-chardev", "file,id=console,path=" + console + ",append=on", "-serial", "chardev:console", "-qmp",
        "unix:" + qmpPath + ",server=on,wait=off"};
    m_qemu.start("qemu-system-aarch64", arguments);
    if (!m_qemu.waitForStarted(10000)) {
        m_error = "qemu-system-aarch64 did not start: " + m_qemu.errorString();
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    // For up to 20 s, each attempt waits 500 ms and is followed by a 100 ms pause; it gives up
    // early if QEMU has already exited.
    while (clock.elapsed() < 20000) {
        m_qmp.connectToServer(qmpPath);
        if (m_qmp.waitForConnected(500))
            break;
        if (m_qemu.state() != QProcess::Running) {
            m_error = "qemu ended at once (qemu.log)";
            return false;
        }
        QThread::msleep(100);
    }
    if (m_qmp.state() != QLocalSocket::ConnectedState) {
        m_error = "QMP did not answer";
        return false;
    }
    // The greeting QEMU sends on connection is read in qmp() and skipped, since it has neither
    // "return" nor "error".
    m_qmpBuffer.clear();
    // QMP accepts no other command until qmp_capabilities has been sent.
    const QJsonObject answer = qmp("qmp_capabilities");
    if (!answer.contains("return")) {
        m_error = "QMP refused its capabilities: " + QJsonDocument(answer).toJson(QJsonDocument::Compact);
        return false;
    }
    return true;
}

bool QemuMachine::running() const
{
    return m_qemu.state() == QProcess::Running;
}

void QemuMachine::kill()
{
    // Nothing to do if the machine never started or has already ended.
    if (m_qemu.state() == QProcess::NotRunning)
        return;
    // Asks QEMU to quit and waits up to 5 s for the reply, which is ignored; the process then has
    // 10 s to end.
    qmp("quit", {}, 5000);
    if (!m_qemu.waitForFinished(10000)) {
        m_qemu.kill();
        m_qemu.waitForFinished(5000);
    }
    // Drops the QMP connection without waiting for pending writes.
    m_qmp.abort();
}

QJsonObject QemuMachine::qmp(const QString& command, const QJsonObject& arguments, int timeoutMs)
{
    // Without a connection the result is an empty object; callers look for "return", so this
    // counts as failure.
    if (m_qmp.state() != QLocalSocket::ConnectedState)
        return {};
    QJsonObject request{{"execute", command}};
    if (!arguments.isEmpty())
        request.insert("arguments", arguments);
    m_qmp.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + "\n");
    m_qmp.flush();
    QElapsedTimer clock;
    clock.start();
    // Each pass first takes every complete line in the buffer, then waits up to 200 ms for more
    // data. A partial line stays in m_qmpBuffer for the next pass or the next call.
    while (clock.elapsed() < timeoutMs) {
        int end;
        while ((end = m_qmpBuffer.indexOf('\n')) >= 0) {
            const QByteArray line = m_qmpBuffer.left(end);
            m_qmpBuffer.remove(0, end + 1);
            // A line that is not a JSON object gives an empty object and is skipped like an event.
            const QJsonObject reply = QJsonDocument::fromJson(line).object();
            // The greeting and asynchronous events are not answers.
            if (reply.contains("return") || reply.contains("error"))
                return reply;
        }
        // A 200 ms wait without data ends the call only if the socket has closed; otherwise the
        // loop runs on until timeoutMs.
        if (!m_qmp.waitForReadyRead(200) && m_qmp.state() != QLocalSocket::ConnectedState)
            return {};
        m_qmpBuffer += m_qmp.readAll();
    }
    return {};
}

QStringList QemuMachine::sshArguments() const
{
    // No prompts, no host-key check or known-hosts file, and a control socket in workDir kept for
    // 600 s so repeated shell and scp calls can share one connection.
    return {"-i", m_setup.sshKey,
            "-o", "BatchMode=yes",
            "-o", "StrictHostKeyChecking=no",
            "-o", "UserKnownHostsFile=/dev/null",
            "-o", "LogLevel=ERROR",
            "-o", "ConnectTimeout=20",
            "-o", "ServerAliveInterval=10",
            "-o", "ControlMaster=auto",
            "-o", "ControlPath=" + QDir(m_setup.workDir).filePath("ssh-%p.ctl"),
            "-o", "ControlPersist=600"};
}

bool QemuMachine::waitForShell(int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // Runs "true" until it succeeds: each attempt may take up to 30 s, with 2 s between attempts,
    // and polling stops at once if QEMU has exited.
    while (clock.elapsed() < timeoutMs) {
        if (!running()) {
            m_error = "the machine stopped";
            return false;
        }
        if (shell("true", 30000).exitCode == 0)
            return true;
        QThread::msleep(2000);
    }
    // E.g. a timeout of 300000 ms reads "no shell within 300 s".
    m_error = "no shell within " + QString::number(timeoutMs / 1000) + " s";
    return false;
}

QemuMachine::Result QemuMachine::shell(const QString& command, int timeoutMs)
{
    QProcess ssh;
    QStringList arguments = sshArguments();
    // "--" ends ssh's options; the command is passed to the guest's shell as one argument.
    arguments << "-p" << QString::number(m_sshPort) << "root@127.0.0.1"
              << "--" << command;
    ssh.start("ssh", arguments);
    Result result;
    // On a timeout the process is killed, out stays empty and err names the command.
    if (!ssh.waitForFinished(timeoutMs)) {
        ssh.kill();
        ssh.waitForFinished(2000);
        result.err = "timed out: " + command;
        return result;
    }
    result.out = QString::fromUtf8(ssh.readAllStandardOutput());
    result.err = QString::fromUtf8(ssh.readAllStandardError());
    // 255 is ssh's own failure (no connection), not the command's.
    result.exitCode = ssh.exitStatus() == QProcess::NormalExit && ssh.exitCode() != 255 ? ssh.exitCode() : -1;
    return result;
}

bool QemuMachine::copyTo(const QString& localPath, const QString& remotePath, int timeoutMs)
{
    QProcess scp;
    QStringList arguments = sshArguments();
    // scp takes the port as -P, unlike ssh's -p.
    arguments << "-P" << QString::number(m_sshPort) << localPath << "root@127.0.0.1:" + remotePath;
    scp.start("scp", arguments);
    // True only if scp finished within timeoutMs, exited normally and returned 0.
    return scp.waitForFinished(timeoutMs) && scp.exitStatus() == QProcess::NormalExit && scp.exitCode() == 0;
}

bool QemuMachine::copyFrom(const QString& remotePath, const QString& localPath, int timeoutMs)
{
    QProcess scp;
    QStringList arguments = sshArguments();
    arguments << "-P" << QString::number(m_sshPort) << "root@127.0.0.1:" + remotePath << localPath;
    scp.start("scp", arguments);
    return scp.waitForFinished(timeoutMs) && scp.exitStatus() == QProcess::NormalExit && scp.exitCode() == 0;
}

QImage QemuMachine::capture()
{
    const QString path = QDir(m_setup.workDir).filePath("screendump.png");
    // Removed first so an older dump is never read if this one is not written.
    QFile::remove(path);
    const QJsonObject answer = qmp("screendump", {{"filename", path}, {"format", "png"}});
    if (!answer.contains("return"))
        return {};
    // A missing or unreadable file gives a null image; every captured image has the same 32-bit
    // format.
    return QImage(path).convertToFormat(QImage::Format_RGB32);
}

bool QemuMachine::sendInput(const QJsonArray& events)
{
    return qmp("input-send-event", {{"events", events}}).contains("return");
}

// Moves the absolute pointer to the pixel's centre, then presses the left button `times` times: 60
// ms before each press, 80 ms held, and gapMs between taps but not after the last. Returns false
// at the first event QMP refuses.
bool QemuMachine::tap(int x, int y, int times, int gapMs)
{
    const auto axis = [](const char* name, int value) {
        return QJsonObject{{"type", "abs"}, {"data", QJsonObject{{"axis", name}, {"value", value}}}};
    };
    const auto button = [](bool down) {
        return QJsonObject{{"type", "btn"}, {"data", QJsonObject{{"down", down}, {"button", "left"}}}};
    };
    if (!sendInput({axis("x", axisValue(x, kWidth)), axis("y", axisValue(y, kHeight))}))
        return false;
    for (int i = 0; i < times; ++i) {
        QThread::msleep(60);
        if (!sendInput({button(true)}))
            return false;
        QThread::msleep(80);
        if (!sendInput({button(false)}))
            return false;
        if (i + 1 < times)
            QThread::msleep(gapMs);
    }
    return true;
}

QString QemuMachine::consoleLog() const
{
    QFile file(QDir(m_setup.workDir).filePath("console.log"));
    // The whole serial console so far, or an empty string if the file cannot be opened.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
