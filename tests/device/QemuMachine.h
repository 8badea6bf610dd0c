#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QString>
#include <QStringList>

// The emulated validator: qemu-system-aarch64 (TCG) booting a kernel, its initrd and a disk, with a
// 480 x 800 virtio display, a virtio tablet for the finger and the serial console written to a
// file. Driven from outside only: QMP for captures and taps, ssh for a shell.
class QemuMachine
{
public:
    struct Setup
    {
        QString kernel;
        QString initrd;
        QString disk; // qcow2, written by the machine
        QString sshKey;
        QString workDir; // sockets, console log
        int memoryMb = 2048;
        int cpus = 2;
    };

    explicit QemuMachine(const Setup& setup);
    ~QemuMachine();

    // Starts the machine; false with a reason in error() when qemu does not start or QMP does not answer.
    bool start();
    // Waits for ssh to answer (the machine booted to multi-user).
    bool waitForShell(int timeoutMs);
    // Powers the machine off hard.
    void kill();
    bool running() const;

    struct Result
    {
        int exitCode = -1; // -1: ssh itself failed or timed out
        QString out;
        QString err;
    };
    // A shell command on the machine as root.
    Result shell(const QString& command, int timeoutMs = 120000);
    bool copyTo(const QString& localPath, const QString& remotePath, int timeoutMs = 300000);
    bool copyFrom(const QString& remotePath, const QString& localPath, int timeoutMs = 120000);

    // The display as the machine shows it.
    QImage capture();
    // A finger on the window's pixel (x, y) of the 480 x 800 display: move, press, release.
    bool tap(int x, int y, int times = 1, int gapMs = 120);

    QString error() const { return m_error; }
    QString consoleLog() const;

private:
    QJsonObject qmp(const QString& command, const QJsonObject& arguments = {}, int timeoutMs = 30000);
    bool sendInput(const QJsonArray& events);
    QStringList sshArguments() const;

    Setup m_setup;
    QProcess m_qemu;
    QLocalSocket m_qmp;
    QByteArray m_qmpBuffer;
    int m_sshPort = 0;
    QString m_error;
};
