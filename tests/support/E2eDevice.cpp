/*
 * Sets up and tears down one end-to-end run of the program. It uses its own directory under the
 * build tree, a copy of the program binary, a BrokerFixture broker, a display, a simulator and the
 * window process. start() must run first. It builds everything in a fixed order and records
 * m_arguments and m_dataDir, which restart() and dataPath() reuse. The destructor stops the window
 * first and the display last, and it leaves the window's output as kestrel.log in the run
 * directory.
 */
#include "support/E2eDevice.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// The directory is the build tree's e2e directory plus the run's name.
E2eDevice::E2eDevice(const QString& name, const QString& program, const QString& simulator)
    : m_dir(QStringLiteral(KESTREL_BINARY_DIR "/e2e/") + name), m_program(program), m_sim(simulator)
{}

E2eDevice::~E2eDevice()
{
    // The window first: it must not see its broker go.
    m_window.stop();
    // The program's log stays beside the captures, for a look after a failure.
    QFile log(path("kestrel.log"));
    if (log.open(QIODevice::WriteOnly))
        log.write(m_window.lines().join('\n').toUtf8() + '\n');
    m_sim.stop();
    m_broker.stop();
    m_display.stop();
}

QString E2eDevice::path(const QString& file) const
{
    return QDir(m_dir).filePath(file);
}

QString E2eDevice::dataPath(const QString& file) const
{
    return QDir(m_dataDir).filePath(file);
}

bool E2eDevice::restart()
{
    // Any result of terminate() other than 0 is taken to mean the program did not end.
    if (m_window.terminate() != 0) {
        m_error = "the program did not end on SIGTERM";
        return false;
    }
    // restart() relaunches with the same binary, directory, display and arguments that start()
    // used.
    if (!m_window.start(path("kestrel"), m_dir, m_display.name(), m_arguments)) {
        m_error = m_window.errorString();
        return false;
    }
    return true;
}

bool E2eDevice::start(const Options& options)
{
    // An earlier unprivileged run's data directory is taken back before anything in it is removed.
    const QString earlierData = path("data");
    // lchown to root succeeds only when the directory exists and the test runs as root; chmod
    // follows only that success.
    if (::lchown(QFile::encodeName(earlierData).constData(), 0, 0) == 0)
        ::chmod(QFile::encodeName(earlierData).constData(), 0700);
    // Removes everything from an earlier run, its captures and log included.
    QDir(m_dir).removeRecursively();
    if (!QDir().mkpath(m_dir)) {
        m_error = "cannot make " + m_dir;
        return false;
    }
    const QString program = path("kestrel");
    if (!QFile::copy(m_program, program)) {
        m_error = "cannot copy " + m_program;
        return false;
    }
    if (!m_broker.start()) {
        m_error = m_broker.errorString();
        return false;
    }
    // By default, the data directory is the run directory and the program gets -f with the config
    // file. An unprivileged run gets a separate data directory, passed with -d, where the config
    // is written.
    m_dataDir = m_dir;
    m_arguments = QStringList{"-f", path("gui.conf")};
    if (options.unprivileged) {
        m_dataDir = path("data");
        m_arguments = QStringList{"-d", m_dataDir};
        if (!QDir().mkpath(m_dataDir)) {
            m_error = "cannot make " + m_dataDir;
            return false;
        }
    }
    QFile conf(dataPath("gui.conf"));
    if (!conf.open(QIODevice::WriteOnly)) {
        m_error = "cannot write " + conf.fileName();
        return false;
    }
    // deviceId is the path of the serialnumber file, not the number itself, and the port is the
    // broker's chosen port.
    conf.write(
        QString("[gui]\ndeviceId=%1\nlocale=%2\nshutdownDelaySec=%3\n[mqtt]\nhost=127.0.0.1\nport=%4\n")
            .arg(path("serialnumber"), options.locale)
            .arg(options.shutdownDelaySec)
            .arg(m_broker.port())
            .toUtf8());
    conf.close();
    // With an empty serial number, no serialnumber file is written.
    if (!options.serialNumber.isEmpty()) {
        QFile serial(path("serialnumber"));
        if (!serial.open(QIODevice::WriteOnly)) {
            m_error = "cannot write " + serial.fileName();
            return false;
        }
        serial.write(options.serialNumber.toUtf8() + "\n");
    }
    if (!m_display.start()) {
        m_error = m_display.errorString();
        return false;
    }
    // The simulator starts after the broker, whose port it connects to.
    if (!m_sim.start(m_broker.port())) {
        m_error = "the simulator did not connect:\n" + m_sim.output().right(2000);
        return false;
    }
    if (options.unprivileged) {
        const QString setpriv = QStandardPaths::findExecutable("setpriv");
        const struct passwd* nobody = ::getpwnam("nobody");
        if (::geteuid() != 0 || setpriv.isEmpty() || !nobody) {
            m_error = "running as another user takes root, setpriv and the user nobody";
            return false;
        }
        // The directory last: root touches nothing in it once it is the user's.
        for (const QString& file : {dataPath("gui.conf"), m_dataDir}) {
            if (::lchown(QFile::encodeName(file).constData(), nobody->pw_uid, nobody->pw_gid) != 0) {
                m_error = "cannot hand " + file + " to nobody";
                return false;
            }
        }
        // setpriv switches to nobody's user and group IDs, clears supplementary groups, forbids
        // new privileges and drops all capabilities; "--" ends its options before the program.
        m_window.setLauncher({setpriv, QString("--reuid=%1").arg(nobody->pw_uid),
                              QString("--regid=%1").arg(nobody->pw_gid), "--clear-groups", "--no-new-privs",
                              "--inh-caps=-all", "--bounding-set=-all", "--"});
    }
    if (!m_window.start(program, m_dir, m_display.name(), m_arguments)) {
        m_error = m_window.errorString();
        return false;
    }
    return true;
}
