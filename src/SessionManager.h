#pragma once

#include "Model/User.h"

#include <QObject>
#include <QTimer>
#include <QVector>

#include <functional>
#include <optional>

class Config;

// Guards the technician settings area: a matching PIN opens a session for its user that ends on
// logout or after ten minutes without a timer reset. Five wrong PINs in a row lock the PIN entry
// for a while, longer each time. Every wait runs on the monotonic clock, which nobody can set; what
// is left of it is kept in a small file of its own, so that a restart does not lift it.
class SessionManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool sessionActive READ sessionActive NOTIFY sessionActiveChanged)
    Q_PROPERTY(int loginWaitSecs READ loginWaitSecs NOTIFY loginWaitSecsChanged)
public:
    // Where the waits read the time, in milliseconds. The wall clock serves only to read a state
    // file of the earlier format, which held the end of the lock-out as a date.
    struct Clock
    {
        std::function<qint64()> monotonic; // from any fixed point; never set, never jumps
        std::function<qint64()> wall;      // since the epoch
    };

    static constexpr int SessionMsec = 10 * 60 * 1000;
    static constexpr int WrongPinsAllowed = 5;
    static constexpr int FirstLockoutSecs = 30;
    static constexpr int MaxLockoutSecs = 15 * 60;
    // Wrong PINs are counted afresh after this long without one.
    static constexpr qint64 QuietMsecs = 60 * 60 * 1000;
    // During a lock-out what is left of it is saved this often: a power cut adds at most this much.
    static constexpr qint64 SaveEveryMsecs = 10 * 1000;

    // Keeps the lock-out in "login.ini" beside the executable, with the system's clocks.
    explicit SessionManager(Config& config, QObject* parent = nullptr);
    // A clock function left empty is the system's.
    SessionManager(Config& config, const QString& stateFile, Clock clock = {}, QObject* parent = nullptr);
    // Saves what is left of the wait, so that an orderly restart resumes it to the millisecond.
    ~SessionManager() override;

    static QString defaultStateFile();
    // Length of the n-th lock-out in a row (from 1): 30 s, doubled each time, at most 15 min.
    static int lockoutSecs(int lockout);

    bool sessionActive() const { return m_activeUser.has_value(); }
    // Milliseconds left on the session timer, -1 when no session runs.
    int remainingTime() const { return m_timer.remainingTime(); }
    // The user of the active session; a default user when none is logged in.
    User user() const { return m_activeUser.value_or(User()); }
    // Seconds until a PIN is compared again, rounded up; 0 when logins are open.
    int loginWaitSecs() const;
    // Wrong PINs since the last lock-out or correct PIN, within the quiet hour.
    int wrongPins() const;
    // Lock-outs since the last correct PIN.
    int lockouts() const { return m_lockouts; }
    // Whether PINs are refused now.
    bool locked() const { return lockoutLeftMsecs() > 0; }
    // Whether the PIN in force is the one the program ships with.
    bool defaultPin() const { return m_defaultPin; }

    void loadUsers();

signals:
    void sessionActiveChanged();
    void accessGranted();
    void accessDenied();
    void expired();
    void loginWaitSecsChanged();
    // Logins are refused for `seconds` after `wrongPins` wrong PINs in a row.
    void lockedOut(int wrongPins, int seconds);
    void lockoutEnded();
    void defaultPinChanged();

public slots:
    void loginRequest(const QString& pin);
    void logoutRequest();
    void resetTimer();

private slots:
    void onExpired();
    void onLockoutTick();

private:
    qint64 now() const;
    qint64 lockoutLeftMsecs() const;
    void lockOut();
    void endLockout();
    void scheduleLockoutTick();
    void loadLockout();
    void saveLockout();

    Config& m_config;
    QTimer m_timer;
    // A copy, so that rebuilding the user list on a configuration change cannot invalidate it.
    std::optional<User> m_activeUser;
    QVector<User> m_users;
    QString m_stateFile;
    Clock m_clock;
    // Fires when the shown wait changes by a second, and when the lock-out ends.
    QTimer m_lockoutTimer;
    int m_wrongPins = 0;
    // When the last wrong PIN came, on the monotonic clock.
    qint64 m_lastWrongPin = 0;
    // Lock-outs in a row since the last correct PIN: each one doubles the next.
    int m_lockouts = 0;
    bool m_locked = false;
    // When the current lock-out ends, on the monotonic clock.
    qint64 m_lockoutEnd = 0;
    // What was left of the lock-out when the file was last written.
    qint64 m_savedLeft = 0;
    bool m_defaultPin = false;
};
