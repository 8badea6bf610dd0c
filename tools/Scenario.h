#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

namespace sim {

// A timeline of simulator commands: one "+SECONDS COMMAND" per line, the command due SECONDS
// after the line before it (the first after play()). Blank lines and lines starting with '#'
// are skipped. Every line is checked before anything runs.
class Scenario : public QObject
{
    Q_OBJECT
public:
    struct Step
    {
        int line = 0; // in the text, from 1
        qint64 delayMsec = 0;
        QString command;
    };

    explicit Scenario(QObject* parent = nullptr);

    // Replaces the steps. On any bad line returns false, keeps no step, and errorString() names
    // every bad line ("demo.txt:3: unknown command ..."; "line 3: ..." without a source name).
    bool parse(const QString& text, const QString& sourceName = QString());
    bool load(const QString& fileName);
    QString errorString() const { return m_error; }
    const QList<Step>& steps() const { return m_steps; }
    qint64 durationMsec() const;

    // Emits the steps' commands on time, from the first; with loop, again after the last. The
    // times are kept from the start, so slow commands do not make the timeline drift.
    void play(bool loop);
    void stop();
    bool isPlaying() const { return m_timer.isActive(); }

signals:
    void command(const QString& line);
    void finished(); // the last step ran and the scenario does not loop

private:
    void scheduleNext();
    void runDue();

    QList<Step> m_steps;
    QString m_error;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_dueMsec = 0;
    int m_next = 0;
    bool m_loop = false;
};

} // namespace sim
