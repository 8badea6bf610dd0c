#pragma once

#include "Model/User.h"

#include <QObject>
#include <QTimer>
#include <QVector>

#include <optional>

class Config;

// Guards the technician settings area: a matching PIN opens a session for its user that ends on
// logout or after ten minutes without a timer reset.
class SessionManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool sessionActive READ sessionActive NOTIFY sessionActiveChanged)
public:
    static constexpr int SessionMsec = 10 * 60 * 1000;

    explicit SessionManager(Config& config, QObject* parent = nullptr);

    bool sessionActive() const { return m_activeUser.has_value(); }
    // Milliseconds left on the session timer, -1 when no session runs.
    int remainingTime() const { return m_timer.remainingTime(); }
    // The user of the active session; a default user when none is logged in.
    User user() const { return m_activeUser.value_or(User()); }

    void loadUsers();

signals:
    void sessionActiveChanged();
    void accessGranted();
    void accessDenied();
    void expired();

public slots:
    void loginRequest(const QString& pin);
    void logoutRequest();
    void resetTimer();

private slots:
    void onExpired();

private:
    Config& m_config;
    QTimer m_timer;
    // A copy, so that rebuilding the user list on a configuration change cannot invalidate it.
    std::optional<User> m_activeUser;
    QVector<User> m_users;
};
