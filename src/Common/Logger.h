#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QtGlobal>

namespace manager {

// Longest outside value (from the broker or a file) a log line copies.
constexpr int kMaxLoggedChars = 300;

// An outside value as a log line may carry it: cut to kMaxLoggedChars, the full length said, so
// that a huge field cannot flood the log.
QString clipped(const QString& value);
QString clipped(const QByteArray& utf8);

// Routes Qt's message output to the system log and, optionally, standard error, stamped with the
// seconds elapsed since the logger started. A process-wide singleton, never destroyed.
class Logger
{
public:
    enum Level { ERROR = 0, WARNING = 1, INFO = 2, DEBUG = 3, TRACE = 4 };

    // Receives each system-log record; replaceable so that tests can read priority and text.
    using SyslogSink = void (*)(int priority, const char* record);

    static Logger* instance();

    void setLevel(Level level);
    void setLevel(int level);
    void setColor(bool color);
    void setSyslog(bool enabled);
    void setStderr(bool enabled);

    QMutex* getMutex() { return &mMutex; }
    bool getSyslog() const { return mSyslog; }
    bool getStderr() const { return mStderr; }
    double getStartTime() const { return mStartTime; }

    static void setSyslogSink(SyslogSink sink);
    static double nowMillis();

private:
    Logger();
    static void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);

    static Logger* mInstance;
    QMutex mMutex;
    bool mSyslog = true;
    bool mStderr = false;
    // Standard error is the journal's stream, which the system log reaches as well.
    bool mStderrIsJournal = false;
    double mStartTime = 0;
};

} // namespace manager
