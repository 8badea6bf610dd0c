#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

class Config;

// A change of the broker settings that arrives over the broker may cut the program off from
// whoever sent it, for good. Such a change is tried: unless the program has connected with it
// within kTrialMs, the settings that last connected are put back (and written to the file), as a
// display's "keep these settings?" does. Changes made any other way (the file, the screens) are
// not tried, and end a trial under way: whoever made them is in charge.
class ConnectionTrial : public QObject
{
    Q_OBJECT
public:
    static constexpr int kTrialMs = 30000;
    // The settings a connection depends on.
    static const QStringList& keys();

    // trialMs is for this class's own test; the program always tries for kTrialMs.
    explicit ConnectionTrial(Config& config, int trialMs = kTrialMs, QObject* parent = nullptr);

    bool isActive() const { return m_timer.isActive(); }

    // The program is connected with the settings in force: a trial under way has succeeded, and
    // these are the settings to go back to from now on.
    void connected();
    // A change that came over the broker and has been stored: tried when it touches a key().
    void tryRemoteChange(const QVariantMap& changes);

signals:
    // The settings that last connected are back in force; keys are those that were put back.
    void rolledBack(const QStringList& keys);

private slots:
    void onConfigChanged(const QVariantMap& changes);
    void onTimeout();

private:
    Config& m_config;
    QVariantMap m_lastConnected;
    QTimer m_timer;
    bool m_rollingBack = false;
};
