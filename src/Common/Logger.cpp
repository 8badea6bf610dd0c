/*
 * Installs a Qt message handler that formats each message with Qt's message pattern, stamps it
 * with the seconds since the logger was built on the monotonic clock, and writes it to a
 * replaceable system-log sink and, optionally, to standard error. Level and colour are applied
 * through Qt's global filter rules and message pattern, not per message; one mutex serializes the
 * setters and the handler. clipped() bounds outside values before they reach any of this.
 */
#include "Common/Logger.h"

#include <QLoggingCategory>
#include <QString>

#include <cstdio>
#include <ctime>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

namespace manager {

QString clipped(const QString& value)
{
    if (value.size() <= kMaxLoggedChars)
        return value;
    // A 1000-character value logs as its first kMaxLoggedChars characters followed by "... (1000
    // characters)".
    return value.left(kMaxLoggedChars) + QString("... (%1 characters)").arg(value.size());
}

QString clipped(const QByteArray& utf8)
{
    // Only the head is decoded: the rest may be megabytes.
    if (utf8.size() <= kMaxLoggedChars)
        return QString::fromUtf8(utf8);
    return QString::fromUtf8(utf8.left(kMaxLoggedChars)) + QString("... (%1 bytes)").arg(utf8.size());
}

namespace {

const char* const kPlainPattern =
    "%{if-fatal}%{function} at %{file}:%{line} (%{pid}:%{threadid}:%{qthreadptr}) - %{endif}%{message}";

const char* const kColorPattern =
    "%{if-category}[%{category}] %{endif}"
    "%{if-info}%{message}%{endif}"
    "%{if-warning}\033[33m%{message}\033[39m%{endif}"
    "%{if-debug}\033[35m%{message}\033[39m%{endif}"
    "%{if-critical}\033[31m%{message}\033[39m%{endif}"
    "%{if-fatal}%{function} at %{file}:%{line} (%{pid}:%{threadid}:%{qthreadptr}) - "
    "\033[31m%{message}\033[39m%{endif}";

// Indexed by Level: ERROR (0) keeps only critical and fatal, each step enables one more severity,
// and TRACE also lets Qt's own qt.* categories through.
const char* const kFilterRules[] = {
    "*=true\n*.warning=false\n*.info=false\n*.debug=false\nqt.*=false",
    "*=true\n*.info=false\n*.debug=false\nqt.*=false",
    "*=true\n*.debug=false\nqt.*=false",
    "*=true\nqt.*=false",
    "*=true",
};

void systemSyslog(int priority, const char* record)
{
    ::syslog(priority, "%s", record);
}

// The colour escapes are for a terminal; the system log gets plain text.
QByteArray withoutEscapes(const QByteArray& text)
{
    if (!text.contains('\033'))
        return text;
    QByteArray plain;
    plain.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        // Drops an SGR sequence, ESC '[' then digits or ';' then 'm': "\033[33mhi\033[39m" becomes
        // "hi"; an ESC not in that form is kept.
        if (text.at(i) == '\033' && i + 1 < text.size() && text.at(i + 1) == '[') {
            int end = i + 2;
            while (end < text.size() && ((text.at(end) >= '0' && text.at(end) <= '9') || text.at(end) == ';'))
                ++end;
            if (end < text.size() && text.at(end) == 'm') {
                i = end;
                continue;
            }
        }
        plain.append(text.at(i));
    }
    return plain;
}

Logger::SyslogSink gSyslogSink = systemSyslog;

// systemd names the journal stream it gives a service as "device:inode" in JOURNAL_STREAM, so that
// the service can tell whether its standard error goes there.
bool stderrIsJournal()
{
    const QByteArray stream = qgetenv("JOURNAL_STREAM");
    const int colon = stream.indexOf(':');
    bool device = false;
    bool inode = false;
    // For "8:1234", dev is 8 and ino 1234; a missing colon fails the colon > 0 test, and an
    // unparsed half clears its flag.
    const qulonglong dev = stream.left(colon).toULongLong(&device);
    const qulonglong ino = stream.mid(colon + 1).toULongLong(&inode);
    struct stat st = {};
    return colon > 0 && device && inode && ::fstat(STDERR_FILENO, &st) == 0 && st.st_dev == dev &&
           st.st_ino == ino;
}

} // namespace

Logger* Logger::mInstance = nullptr;

Logger* Logger::instance()
{
    if (!mInstance)
        mInstance = new Logger();
    return mInstance;
}

double Logger::nowMillis()
{
    // Monotonic: setting the wall clock (NTP, the Region screen) must not make the stamps jump.
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // For tv_sec 3 and tv_nsec 500000000 this gives 3500.0.
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1000000.0;
}

Logger::Logger()
{
    mStartTime = nowMillis();
    mStderrIsJournal = stderrIsJournal();
    // Plain pattern and INFO level until the settings say otherwise; the handler is installed
    // last, once the state it reads is set.
    setColor(false);
    setLevel(INFO);
    qInstallMessageHandler(messageHandler);
}

void Logger::setSyslogSink(SyslogSink sink)
{
    // A null sink restores the real syslog().
    gSyslogSink = sink ? sink : systemSyslog;
}

void Logger::setLevel(Level level)
{
    // Out-of-range values would index past kFilterRules.
    if (level < ERROR || level > TRACE)
        return;
    QMutexLocker lock(&mMutex);
    QLoggingCategory::setFilterRules(QString::fromLatin1(kFilterRules[level]));
}

void Logger::setLevel(int level)
{
    switch (level) {
    case ERROR:
    case WARNING:
    case DEBUG:
    case TRACE:
        setLevel(static_cast<Level>(level));
        break;
    // INFO and any unknown number both land here.
    default:
        setLevel(INFO);
        break;
    }
}

void Logger::setColor(bool color)
{
    QMutexLocker lock(&mMutex);
    qSetMessagePattern(QString::fromLatin1(color ? kColorPattern : kPlainPattern));
}

void Logger::setSyslog(bool enabled)
{
    QMutexLocker lock(&mMutex);
    mSyslog = enabled;
}

void Logger::setStderr(bool enabled)
{
    QMutexLocker lock(&mMutex);
    mStderr = enabled;
}

void Logger::messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    Logger* self = instance();
    self->mMutex.lock();
    const QByteArray text = qFormatLogMessage(type, context, message).toUtf8();
    // Seconds since construction: 12345.6 ms elapsed gives 12.3456, printed as "[   12.346]" by
    // the %9.03f stamps.
    const double t = (nowMillis() - self->mStartTime) / 1000.0;

    if (self->mSyslog) {
        int priority = LOG_INFO;
        // Info keeps the plain format; the other types add a bracketed tag and a matching syslog
        // priority.
        const char* format = "[%9.03f] %s";
        switch (type) {
        case QtDebugMsg:
            priority = LOG_DEBUG;
            format = "[%9.03f] [debug] %s";
            break;
        case QtInfoMsg:
            break;
        case QtWarningMsg:
            priority = LOG_WARNING;
            format = "[%9.03f] [warning] %s";
            break;
        case QtCriticalMsg:
            priority = LOG_CRIT;
            format = "[%9.03f] [error] %s";
            break;
        case QtFatalMsg:
            priority = LOG_ERR;
            format = "[%9.03f] [fatal] %s";
            break;
        }
        const QByteArray plain = withoutEscapes(text);
        // 64 bytes of headroom cover the stamp and the longest tag; snprintf writes into the
        // QByteArray's own buffer and cuts at its size.
        const QByteArray record = QByteArray(64 + plain.size(), Qt::Uninitialized);
        std::snprintf(const_cast<char*>(record.constData()), record.size(), format, t, plain.constData());
        gSyslogSink(priority, record.constData());
    }
    // Under systemd both outputs end in the journal: each line once.
    if (self->mStderr && !(self->mSyslog && self->mStderrIsJournal)) {
        std::fprintf(stderr, "[%9.03f] %s\n", t, text.constData());
        std::fflush(stderr);
    }
    // A fatal message aborts only after both outputs have been written and standard error flushed.
    if (type == QtFatalMsg)
        std::abort();
    self->mMutex.unlock();
}

} // namespace manager
