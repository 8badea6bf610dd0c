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
// for a while, longer each time; the lock-out is kept in a small file of its own, so that a
// restart does not lift it.
class SessionManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool sessionActive READ sessionActive NOTIFY sessionActiveChanged)
    Q_PROPERTY(int loginWaitSecs READ loginWaitSecs NOTIFY loginWaitSecsChanged)
public:
    // Milliseconds since the epoch. A lock-out ends at a point in time, so that it outlives a restart.
    using Clock = std::function<qint64()>;

    static constexpr int SessionMsec = 10 * 60 * 1000;
    static constexpr int WrongPinsAllowed = 5;
    static constexpr int FirstLockoutSecs = 30;
    static constexpr int MaxLockoutSecs = 15 * 60;

    // Keeps the lock-out in "login.ini" beside the executable, with the wall clock.
    explicit SessionManager(Config& config, QObject* parent = nullptr);
    // An empty clock means the wall clock.
    SessionManager(Config& config, const QString& stateFile, Clock clock = {}, QObject* parent = nullptr);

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
    // Wrong PINs since the last lock-out or correct PIN.
    int wrongPins() const { return m_wrongPins; }

    void loadUsers();

signals:
    void sessionActiveChanged();
    void accessGranted();
    void accessDenied();
    void expired();
    void loginWaitSecsChanged();
    // Logins are refused for `seconds` after `wrongPins` wrong PINs in a row.
    void lockedOut(int wrongPins, int seconds);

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
    // Lock-outs in a row since the last correct PIN: each one doubles the next.
    int m_lockouts = 0;
    // When the current lock-out ends, in the clock's milliseconds; 0 for none.
    qint64 m_lockedUntil = 0;
};
