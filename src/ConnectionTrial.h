#pragma once

#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

class Config;

// A change of the broker settings that arrives over the broker may cut the program off from
// whoever sent it, for good. Such a change is tried: it is kept once the program has proved itself
// with it (its own status, published on the new connection, has come back through the broker, and
// the validator service has been heard). Until then, every kTrialMs the program switches between
// the new settings and those that last proved themselves, and keeps the first that proves itself:
// a broker that is away for a while rolls back no good change. Changes made any other way (the
// file, the screens) are not tried, and end a trial under way: whoever made them is in charge.
class ConnectionTrial : public QObject
{
    Q_OBJECT
public:
    static constexpr int kTrialMs = 30000;
    // The settings a connection depends on.
    static const QStringList& keys();

    // A trial under way is kept in stateFile (owner-only: it holds the passwords) and goes on after
    // a restart, so that a power cut during a trial leaves no unproved settings in force for good.
    // trialMs is for this class's own test; the program always tries for kTrialMs.
    ConnectionTrial(Config& config, const QString& stateFile, int trialMs = kTrialMs,
                    QObject* parent = nullptr);

    bool isActive() const { return m_timer.isActive(); }

    // Stores a change that came over the broker (the store's rules for remote changes, all or
    // nothing) and tries it when it touches a key(); returns the changes stored.
    QVariantMap applyRemoteChange(const QJsonObject& change);
    // A new connection with the settings in force: what proved the last one counts no more.
    void connected();
    // The program's own status, published on this connection, came back through the broker.
    void statusEchoed();
    // The validator service was heard on this connection.
    void serviceHeard();

signals:
    // The change was not proved and the settings that last worked did prove themselves again;
    // keys are those that were put back.
    void rolledBack(const QStringList& keys);

private slots:
    void onConfigChanged(const QVariantMap& changes);
    void onTimeout();

private:
    void proveIfDone();
    void switchTo(const QVariantMap& settings);
    void resume();
    void saveState() const;
    void endTrial();
    QVariantMap current() const;
    static bool touchesKeys(const QVariantMap& changes);

    Config& m_config;
    QString m_stateFile;
    // The settings that last proved themselves, or those in force before the first remote change.
    QVariantMap m_good;
    // The remote change's settings, while on trial.
    QVariantMap m_tried;
    // During a trial: the settings in force now are m_good, not m_tried.
    bool m_onGood = false;
    bool m_statusEchoed = false;
    bool m_serviceHeard = false;
    // The store is being changed by this object (a remote change or a switch).
    bool m_changing = false;
    QTimer m_timer;
};
