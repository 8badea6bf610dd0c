#include "SessionManager.h"
#include "Common/Logger.h"

#include "Common/Config.h"

#include <QDebug>

#include <algorithm>

using manager::clipped;

SessionManager::SessionManager(Config& config, QObject* parent) : QObject(parent), m_config(config)
{
    m_timer.setObjectName("sessionTimer");
    m_timer.setParent(this);
    m_timer.setSingleShot(true);
    // Precise: at this length a coarse timer works in whole seconds, and remainingTime()
    // should count down with the session, not jump.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &SessionManager::onExpired);
    connect(&m_config, &Config::configChanged, this, &SessionManager::loadUsers);
    loadUsers();
}

void SessionManager::loadUsers()
{
    m_users.clear();
    const QString pin = m_config.get("gui/settingsPin").toString();
    m_users.append(User{0, "TESSEL", "Admin", pin});
}

void SessionManager::loginRequest(const QString& pin)
{
    qInfo().noquote() << "[SessionManager] Login requested with PIN";
    // The entered text may be the PIN itself, or one digit off it: it never goes to the log.
    qDebug().noquote() << "[SessionManager] Entered PIN    : " + Config::secretMask();

    auto match =
        std::find_if(m_users.cbegin(), m_users.cend(), [&pin](const User& u) { return u.pin == pin; });
    if (match == m_users.cend()) {
        qWarning().noquote() << "[SessionManager] WARN: User entered wrong pin";
        emit accessDenied();
        return;
    }

    m_timer.start(SessionMsec);
    m_activeUser = *match;
    qInfo().noquote() << "[SessionManager] User logged-in : " + clipped(match->name) + ", " +
                             clipped(match->surname);
    emit accessGranted();
    emit sessionActiveChanged();
}

void SessionManager::logoutRequest()
{
    if (!m_activeUser)
        return;
    qInfo().noquote() << "[SessionManager] User logged-out : " + clipped(m_activeUser->name) + ", " +
                             clipped(m_activeUser->surname);
    m_timer.stop();
    m_activeUser.reset();
    emit sessionActiveChanged();
}

void SessionManager::resetTimer()
{
    // Without a session there is nothing to extend; starting the timer here would report an
    // expiry of a session that never existed.
    if (!m_activeUser)
        return;
    m_timer.start();
}

void SessionManager::onExpired()
{
    qWarning().noquote() << "[SessionManager] Session expired";
    logoutRequest();
}
