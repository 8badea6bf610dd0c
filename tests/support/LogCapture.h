#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Records every Qt log line while it lives (and still passes each one on to the previous handler,
// so QTest::ignoreMessage and the test output keep working). One at a time.
//
//     LogCapture log;
//     proxy.onMqttReceived("{oops", "tessel/board/status");
//     QCOMPARE(log.count(QtCriticalMsg, "[Board] Failed to parse JSON message: "), 1);  // by prefix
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

    QList<Line> lines() const { return m_lines; }
    // Texts of one type, in order.
    QStringList texts(QtMsgType type) const;
    // Texts of any type that start with the prefix, in order.
    QStringList startingWith(const QString& prefix) const;
    // Lines of that type starting with the prefix (pass the whole line for an exact-ish match).
    int count(QtMsgType type, const QString& prefix) const;
    // Any line (of any type) containing the fragment.
    bool contains(const QString& fragment) const;
    void clear() { m_lines.clear(); }

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& text);

    QList<Line> m_lines;
    QtMessageHandler m_previous = nullptr;
};
