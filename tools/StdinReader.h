#pragma once

#include <QByteArray>
#include <QObject>

class QSocketNotifier;

namespace sim {

// Reads standard input from the event loop, one command line at a time, without blocking.
// At end of input it stops listening: a simulator started in the background (stdin on
// /dev/null) keeps running.
class StdinReader : public QObject
{
    Q_OBJECT
public:
    explicit StdinReader(QObject* parent = nullptr);

signals:
    void lineRead(const QString& line);
    void closed();

private:
    void onReadable();

    QSocketNotifier* m_notifier = nullptr;
    QByteArray m_buffer;
};

} // namespace sim
