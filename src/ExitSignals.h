#pragma once

#include <QObject>

class QSocketNotifier;

namespace manager {

// Brings SIGTERM and SIGINT to the event loop: the handler only writes the signal number to a
// socket pair, and received() is emitted from the loop, where the program may do anything.
// One instance at a time; destroying it restores the default handlers.
class ExitSignals : public QObject
{
    Q_OBJECT
public:
    explicit ExitSignals(QObject* parent = nullptr);
    ~ExitSignals() override;

signals:
    void received(int signal);

private:
    void onReadable();

    QSocketNotifier* m_notifier = nullptr;
};

} // namespace manager
