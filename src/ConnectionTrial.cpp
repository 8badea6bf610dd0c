/*
 * Tries broker settings that arrived remotely and falls back to the last ones that worked.
 * applyRemoteChange applies the change and, when a broker key is among it, records the tried set,
 * saves it and starts a single-shot timer; each timeout swaps between the tried and the good set
 * through switchTo. A set is proved once statusEchoed and serviceHeard have both been reported
 * since the last connected() or switch, which ends the trial. Hand changes end a trial at once,
 * and the state file lets resume carry a trial across a restart.
 */
#include "ConnectionTrial.h"

#include "Common/Config.h"
#include "Common/FileSync.h"
#include "Common/StaleFiles.h"

#include <QDebug>
#include <QFile>
#include <QJsonDocument>

namespace {

// Settings compared as the file holds them: a value read back from it is text.
bool sameSettings(const QVariantMap& a, const QVariantMap& b)
{
    // Compared as text, so a port held as the number 1883 equals the "1883" read back from the
    // file.
    for (const QString& key : ConnectionTrial::keys())
        if (a.value(key).toString() != b.value(key).toString())
            return false;
    return true;
}

} // namespace

const QStringList& ConnectionTrial::keys()
{
    static const QStringList keys{"mqtt/host", "mqtt/port", "mqtt/username", "mqtt/password", "mqtt/base"};
    return keys;
}

ConnectionTrial::ConnectionTrial(Config& config, const QString& stateFile, int trialMs, QObject* parent)
    : QObject(parent), m_config(config), m_stateFile(stateFile), m_good(current())
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(trialMs);
    connect(&m_timer, &QTimer::timeout, this, &ConnectionTrial::onTimeout);
    connect(&m_config, &Config::configChanged, this, &ConnectionTrial::onConfigChanged);
    // Called after the interval is set, so a resumed trial runs trialMs per attempt.
    resume();
}

void ConnectionTrial::resume()
{
    if (m_stateFile.isEmpty())
        return;
    // Leftovers of an interrupted save of this very file are removed before it is read.
    manager::removeStaleSaveFiles(m_stateFile);
    QFile file(m_stateFile);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Unparsable content yields an empty object, so both sets come out empty and the trial is
    // ended below.
    const QJsonObject state = QJsonDocument::fromJson(file.read(64 * 1024)).object();
    file.close();
    const QVariantMap good = state.value("good").toObject().toVariantMap();
    const QVariantMap tried = state.value("tried").toObject().toVariantMap();
    const QVariantMap now = current();
    // Only where the trial left the settings: anything else was changed by hand meanwhile.
    const bool onTried = sameSettings(now, tried);
    const bool onGood = sameSettings(now, good);
    // The trial is dropped when either set is missing, both are equal, or the current settings
    // match neither.
    if (good.isEmpty() || tried.isEmpty() || sameSettings(good, tried) || (!onTried && !onGood)) {
        endTrial();
        return;
    }
    for (const QString& key : keys()) {
        // A key the file lacks becomes an invalid QVariant.
        m_good.insert(key, good.value(key));
        m_tried.insert(key, tried.value(key));
    }
    // Tells onTimeout which set to switch to next: when on the good set, the tried one comes back.
    m_onGood = onGood;
    qInfo().noquote() << "[ConnectionTrial] Going on with the trial of the remote broker settings that a "
                         "restart cut short";
    m_timer.start();
}

void ConnectionTrial::saveState() const
{
    if (m_stateFile.isEmpty())
        return;
    const QJsonObject state{{"good", QJsonObject::fromVariantMap(m_good)},
                            {"tried", QJsonObject::fromVariantMap(m_tried)}};
    const QString error = manager::saveWhole(m_stateFile, QJsonDocument(state).toJson(), false, true);
    if (!error.isEmpty())
        qWarning().noquote() << "[ConnectionTrial] WARN: Could not keep the trial across a restart : " +
                                    m_stateFile + " : " + error;
}

void ConnectionTrial::endTrial()
{
    m_timer.stop();
    m_tried.clear();
    m_onGood = false;
    // Removing the file is what keeps resume from taking the trial up again.
    if (!m_stateFile.isEmpty() && QFile::exists(m_stateFile) && !QFile::remove(m_stateFile))
        qWarning().noquote() << "[ConnectionTrial] WARN: Could not remove " + m_stateFile;
}

QVariantMap ConnectionTrial::current() const
{
    QVariantMap values;
    for (const QString& key : keys())
        values.insert(key, m_config.get(key));
    return values;
}

bool ConnectionTrial::touchesKeys(const QVariantMap& changes)
{
    for (const QString& key : keys())
        if (changes.contains(key))
            return true;
    return false;
}

QVariantMap ConnectionTrial::applyRemoteChange(const QJsonObject& change)
{
    m_changing = true;
    // m_changing is raised around the call so that a configChanged emitted from within it is not
    // taken by onConfigChanged as a hand change.
    const QVariantMap changes = m_config.fromJson(change);
    m_changing = false;
    if (!touchesKeys(changes))
        return changes;
    // A second change during a trial starts a trial of its own; the settings to go back to stay
    // those that last proved themselves.
    m_onGood = false;
    // m_good is left as it was: it still holds the set that last proved itself.
    m_tried = current();
    // Only reports that come after this change count as proof.
    m_statusEchoed = m_serviceHeard = false;
    qInfo().noquote() << QString("[ConnectionTrial] Trying the remote broker settings, %1 s at a time")
                             .arg(m_timer.interval() / 1000.0);
    saveState();
    m_timer.start();
    return changes;
}

void ConnectionTrial::connected()
{
    m_statusEchoed = m_serviceHeard = false;
}

void ConnectionTrial::statusEchoed()
{
    m_statusEchoed = true;
    proveIfDone();
}

void ConnectionTrial::serviceHeard()
{
    m_serviceHeard = true;
    proveIfDone();
}

void ConnectionTrial::proveIfDone()
{
    if (!m_statusEchoed || !m_serviceHeard)
        return;
    // Outside a trial a proof just records the current settings as good.
    if (m_timer.isActive()) {
        m_timer.stop();
        // On the good set the tried one failed; only keys whose tried value differed from the good
        // one are reported.
        if (m_onGood) {
            QStringList restored;
            for (const QString& key : keys())
                if (m_tried.value(key) != m_good.value(key))
                    restored << key;
            // Names only: the password is among them.
            qWarning().noquote() << "[ConnectionTrial] WARN: The remote broker settings never proved "
                                    "themselves, back on those that last worked : " +
                                        restored.join(", ");
            emit rolledBack(restored);
        } else {
            qInfo().noquote() << "[ConnectionTrial] The remote broker settings proved themselves : kept";
        }
        endTrial();
    }
    // Whatever set just proved itself becomes the one to fall back to.
    m_good = current();
}

void ConnectionTrial::onConfigChanged(const QVariantMap& changes)
{
    if (m_changing || !touchesKeys(changes))
        return;
    // Whoever changed the file or the screens is in charge: nothing of theirs is undone.
    if (m_timer.isActive())
        endTrial();
    // Hand settings become the fallback without needing proof.
    m_good = current();
}

void ConnectionTrial::switchTo(const QVariantMap& settings)
{
    QVariantMap values;
    // Only values that differ are passed on, so set receives just real changes.
    for (auto it = settings.constBegin(); it != settings.constEnd(); ++it)
        if (m_config.get(it.key()) != it.value())
            values.insert(it.key(), it.value());
    m_statusEchoed = m_serviceHeard = false;
    m_changing = true;
    m_config.set(values);
    m_changing = false;
}

void ConnectionTrial::onTimeout()
{
    const QString seconds = QString::number(m_timer.interval() / 1000.0);
    if (m_onGood) {
        qWarning().noquote() << QString("[ConnectionTrial] WARN: Not proved within %1 s with the settings "
                                        "that last worked either, trying the remote broker settings again")
                                    .arg(seconds);
        switchTo(m_tried);
    } else {
        qWarning().noquote() << QString("[ConnectionTrial] WARN: Not proved within %1 s with the remote "
                                        "broker settings, trying those that last worked")
                                    .arg(seconds);
        switchTo(m_good);
    }
    // The trial keeps alternating: a first timeout applies the good set, a second brings back the
    // tried set, until a proof or a hand change ends it.
    m_onGood = !m_onGood;
    m_timer.start();
}
