#include "SessionManager.h"
#include "Common/FileSync.h"
#include "Common/Logger.h"
#include "Common/StaleFiles.h"

#include "Common/Config.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDebug>
#include <QSettings>

#include <algorithm>
#include <limits>
#include <utility>

using manager::clipped;

namespace {
// A count the depot reads; the doubling stops at the longest lock-out long before this.
constexpr int kMaxLockoutsKept = 1000000;
} // namespace

SessionManager::SessionManager(Config& config, QObject* parent)
    : SessionManager(config, defaultStateFile(), {}, parent)
{}

SessionManager::SessionManager(Config& config, const QString& stateFile, Clock clock, QObject* parent)
    : QObject(parent), m_config(config), m_stateFile(stateFile), m_clock(std::move(clock))
{
    if (!m_clock.monotonic)
        m_clock.monotonic = [] { return QDeadlineTimer::current(Qt::PreciseTimer).deadline(); };
    if (!m_clock.wall)
        m_clock.wall = [] { return QDateTime::currentMSecsSinceEpoch(); };
    m_timer.setObjectName("sessionTimer");
    m_timer.setParent(this);
    m_timer.setSingleShot(true);
    // Precise: at this length a coarse timer works in whole seconds, and remainingTime()
    // should count down with the session, not jump.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &SessionManager::onExpired);
    connect(&m_config, &Config::configChanged, this, &SessionManager::loadUsers);
    loadUsers();

    m_lockoutTimer.setObjectName("lockoutTimer");
    m_lockoutTimer.setParent(this);
    m_lockoutTimer.setSingleShot(true);
    // The wait on the screen counts down in whole seconds, each shown for a full second.
    m_lockoutTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_lockoutTimer, &QTimer::timeout, this, &SessionManager::onLockoutTick);
    for (const QString& path : manager::removeStaleSaveFiles(m_stateFile))
        qWarning().noquote()
            << "[SessionManager] WARN: Removed a temporary file left by an interrupted save : " + path;
    loadLockout();
}

SessionManager::~SessionManager()
{
    if (m_locked || m_wrongPins > 0)
        saveLockout();
}

QString SessionManager::defaultStateFile()
{
    return QCoreApplication::applicationDirPath() + "/login.ini";
}

int SessionManager::lockoutSecs(int lockout)
{
    if (lockout <= 0)
        return 0;
    int secs = FirstLockoutSecs;
    for (int i = 1; i < lockout && secs < MaxLockoutSecs; ++i)
        secs *= 2;
    return std::min(secs, MaxLockoutSecs);
}

qint64 SessionManager::now() const
{
    return m_clock.monotonic();
}

qint64 SessionManager::lockoutLeftMsecs() const
{
    if (!m_locked)
        return 0;
    return std::clamp(m_lockoutEnd - now(), qint64(0), qint64(lockoutSecs(m_lockouts)) * 1000);
}

int SessionManager::wrongPins() const
{
    return m_wrongPins > 0 && now() - m_lastWrongPin >= QuietMsecs ? 0 : m_wrongPins;
}

int SessionManager::loginWaitSecs() const
{
    return int((lockoutLeftMsecs() + 999) / 1000);
}

void SessionManager::loadUsers()
{
    m_users.clear();
    const QString pin = m_config.get("gui/settingsPin").toString();
    m_users.append(User{0, "TESSEL", "Admin", pin});
    const QVariant shipped = m_config.defaults().value("gui/settingsPin");
    const bool isDefault = shipped.isValid() && pin == shipped.toString();
    if (isDefault != m_defaultPin) {
        m_defaultPin = isDefault;
        emit defaultPinChanged();
    }
}

void SessionManager::loginRequest(const QString& pin)
{
    qInfo().noquote() << "[SessionManager] Login requested with PIN";
    // The entered text may be the PIN itself, or one digit off it: it never goes to the log.
    qDebug().noquote() << "[SessionManager] Entered PIN    : " + Config::secretMask();

    // Refused before the comparison: during a lock-out not even a right guess tells anything.
    if (m_locked && lockoutLeftMsecs() == 0)
        endLockout();
    if (m_locked) {
        qWarning().noquote()
            << QString("[SessionManager] WARN: Login refused, locked out for %1 more s").arg(loginWaitSecs());
        emit accessDenied();
        return;
    }

    auto match =
        std::find_if(m_users.cbegin(), m_users.cend(), [&pin](const User& u) { return u.pin == pin; });
    if (match == m_users.cend()) {
        qWarning().noquote() << "[SessionManager] WARN: User entered wrong pin";
        if (m_wrongPins > 0 && wrongPins() == 0)
            qInfo().noquote() << "[SessionManager] An hour without a wrong PIN: counting afresh";
        m_wrongPins = wrongPins() + 1;
        m_lastWrongPin = now();
        if (m_wrongPins >= WrongPinsAllowed)
            lockOut();
        else
            saveLockout();
        emit accessDenied();
        return;
    }

    if (m_wrongPins != 0 || m_lockouts != 0) {
        m_wrongPins = 0;
        m_lockouts = 0;
        saveLockout();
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

void SessionManager::lockOut()
{
    const int wrong = m_wrongPins;
    m_lockouts = std::min(m_lockouts + 1, kMaxLockoutsKept);
    const int secs = lockoutSecs(m_lockouts);
    m_wrongPins = 0;
    m_locked = true;
    m_lockoutEnd = now() + qint64(secs) * 1000;
    saveLockout();
    qWarning().noquote() << QString("[SessionManager] WARN: %1 wrong PINs in a row, logins refused for %2 s")
                                .arg(wrong)
                                .arg(secs);
    scheduleLockoutTick();
    emit loginWaitSecsChanged();
    emit lockedOut(wrong, secs);
}

void SessionManager::endLockout()
{
    m_locked = false;
    m_lockoutEnd = 0;
    saveLockout();
    qInfo().noquote() << "[SessionManager] Lock-out over, PINs are compared again";
    emit lockoutEnded();
}

void SessionManager::scheduleLockoutTick()
{
    const qint64 left = lockoutLeftMsecs();
    if (left <= 0) {
        m_lockoutTimer.stop();
        return;
    }
    // Next when the shown whole seconds change.
    const qint64 toNextSecond = left % 1000;
    m_lockoutTimer.start(int(toNextSecond == 0 ? 1000 : toNextSecond));
}

void SessionManager::onLockoutTick()
{
    const qint64 left = lockoutLeftMsecs();
    if (m_locked && left == 0)
        endLockout();
    else if (m_locked && m_savedLeft - left >= SaveEveryMsecs)
        saveLockout();
    scheduleLockoutTick();
    emit loginWaitSecsChanged();
}

void SessionManager::loadLockout()
{
    QSettings file(m_stateFile, QSettings::IniFormat);
    const auto number = [&file](const char* key, qint64 low, qint64 high) {
        bool ok = false;
        const qint64 value = file.value(key).toLongLong(&ok);
        return ok ? std::clamp(value, low, high) : low;
    };
    m_wrongPins = int(number("lockout/wrongPins", 0, WrongPinsAllowed - 1));
    // The hour without a wrong PIN goes on where it stopped: the time the program was not running
    // is not known for sure, and so does not count.
    m_lastWrongPin = now() - number("lockout/quietMsecs", 0, QuietMsecs);
    m_lockouts = int(number("lockout/lockouts", 0, kMaxLockoutsKept));
    if (m_lockouts == 0)
        return;
    const qint64 length = qint64(lockoutSecs(m_lockouts)) * 1000;
    qint64 left = 0;
    if (file.contains("lockout/leftMsecs")) {
        left = number("lockout/leftMsecs", 0, length);
    } else {
        // The earlier format: the end as a date. Read once with the wall clock, never longer than
        // the lock-out itself.
        const qint64 until = number("lockout/until", 0, std::numeric_limits<qint64>::max());
        left = until == 0 ? 0 : std::clamp(until - m_clock.wall(), qint64(0), length);
        m_locked = left > 0;
        m_lockoutEnd = now() + left;
        saveLockout();
    }
    if (left <= 0)
        return;
    m_locked = true;
    m_lockoutEnd = now() + left;
    m_savedLeft = left;
    qWarning().noquote() << QString("[SessionManager] WARN: Locked out from before the start, logins refused "
                                    "for %1 more s")
                                .arg(loginWaitSecs());
    scheduleLockoutTick();
}

void SessionManager::saveLockout()
{
    const qint64 left = lockoutLeftMsecs();
    const qint64 quiet = m_wrongPins > 0 ? std::clamp(now() - m_lastWrongPin, qint64(0), QuietMsecs) : 0;
    const QByteArray text = "[lockout]\nwrongPins=" + QByteArray::number(m_wrongPins) +
                            "\nlockouts=" + QByteArray::number(m_lockouts) +
                            "\nleftMsecs=" + QByteArray::number(left) +
                            "\nquietMsecs=" + QByteArray::number(quiet) + "\n";
    m_savedLeft = left;
    // Written beside the old file, synced and renamed over it: a power cut leaves one or the other
    // whole.
    if (!manager::saveWhole(m_stateFile, text).isEmpty())
        qWarning().noquote() << "[SessionManager] WARN: Could not save the lock-out state : " + m_stateFile +
                                    ", it is kept in memory only";
}
