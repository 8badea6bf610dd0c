#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects the program's log lines while it lives, so a test can check "exactly this critical
// line" or "no line carries the password". Lines are kept, not printed.
class LogCapture
{
public:
    struct Line
    {
        QtMsgType type;
        QString text;
    };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const QList<Line>& lines() const { return m_lines; }
    QStringList texts(QtMsgType type) const;
    // Every line, of any type, in order.
    QStringList texts() const;
    // Lines that start with prefix, of any type.
    QStringList startingWith(const QString& prefix) const;
    // Lines of that type starting with the prefix (the whole line for an exact match).
    int count(QtMsgType type, const QString& prefix) const;
    // Whether any line, of any type, contains the fragment.
    bool contains(const QString& fragment) const;
    void clear() { m_lines.clear(); }

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& text);

    QList<Line> m_lines;
    QtMessageHandler m_previous = nullptr;
    LogCapture* m_outer = nullptr; // captures nest: the inner one collects while it lives
};
