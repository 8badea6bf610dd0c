#pragma once

#include <QProcess>

// Ends a child the way a service manager would: SIGTERM, then SIGKILL after a grace period.
inline void endProcess(QProcess* process, int graceMillis = 3000)
{
    if (!process || process->state() == QProcess::NotRunning)
        return;
    process->terminate();
    if (!process->waitForFinished(graceMillis)) {
        process->kill();
        process->waitForFinished(3000);
    }
}
