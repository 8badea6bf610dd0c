#include "support/E2eDevice.h"

#include <QDir>
#include <QFile>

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

bool E2eDevice::start(const Options& options)
{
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
    QFile conf(path("gui.conf"));
    if (!conf.open(QIODevice::WriteOnly)) {
        m_error = "cannot write " + conf.fileName();
        return false;
    }
    conf.write(
        QString("[gui]\ndeviceId=%1\nlocale=%2\nshutdownDelaySec=%3\n[mqtt]\nhost=127.0.0.1\nport=%4\n")
            .arg(path("serialnumber"), options.locale)
            .arg(options.shutdownDelaySec)
            .arg(m_broker.port())
            .toUtf8());
    conf.close();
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
    if (!m_sim.start(m_broker.port())) {
        m_error = "the simulator did not connect:\n" + m_sim.output().right(2000);
        return false;
    }
    if (!m_window.start(program, m_dir, m_display.name(), {"-f", path("gui.conf")})) {
        m_error = m_window.errorString();
        return false;
    }
    return true;
}
