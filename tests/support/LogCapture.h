#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects every Qt log message while it lives (one at a time), so a test can check the exact
// lines a piece of code wrote.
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
    QStringList texts() const;
    // Lines that start with prefix, of any type.
    QStringList startingWith(const QString& prefix) const;
    void clear() { m_lines.clear(); }

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& text);

    QList<Line> m_lines;
    QtMessageHandler m_previous = nullptr;
};
