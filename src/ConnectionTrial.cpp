#include "ConnectionTrial.h"

#include "Common/Config.h"

#include <QDebug>

const QStringList& ConnectionTrial::keys()
{
    static const QStringList keys{"mqtt/host", "mqtt/port", "mqtt/username", "mqtt/password", "mqtt/base"};
    return keys;
}

ConnectionTrial::ConnectionTrial(Config& config, int trialMs, QObject* parent)
    : QObject(parent), m_config(config)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(trialMs);
    connect(&m_timer, &QTimer::timeout, this, &ConnectionTrial::onTimeout);
    connect(&m_config, &Config::configChanged, this, &ConnectionTrial::onConfigChanged);
}

void ConnectionTrial::connected()
{
    if (m_timer.isActive())
        qInfo().noquote() << "[ConnectionTrial] Connected with the remote broker settings : kept";
    m_timer.stop();
    m_lastConnected.clear();
    for (const QString& key : keys())
        m_lastConnected.insert(key, m_config.get(key));
}

void ConnectionTrial::tryRemoteChange(const QVariantMap& changes)
{
    // Never connected yet: there is nothing known to work to go back to.
    if (m_lastConnected.isEmpty())
        return;
    for (const QString& key : keys()) {
        if (changes.contains(key)) {
            qInfo().noquote() << QString("[ConnectionTrial] Trying the remote broker settings for %1 s")
                                     .arg(m_timer.interval() / 1000.0);
            m_timer.start();
            return;
        }
    }
}

void ConnectionTrial::onConfigChanged(const QVariantMap& changes)
{
    if (m_rollingBack || !m_timer.isActive())
        return;
    for (const QString& key : keys()) {
        if (changes.contains(key)) {
            // The next remote change starts a trial of its own; any other is not undone.
            m_timer.stop();
            return;
        }
    }
}

void ConnectionTrial::onTimeout()
{
    QVariantMap restore;
    for (auto it = m_lastConnected.constBegin(); it != m_lastConnected.constEnd(); ++it)
        if (m_config.get(it.key()) != it.value())
            restore.insert(it.key(), it.value());
    if (restore.isEmpty())
        return;
    // Names only: the password is among them.
    qWarning().noquote() << QString("[ConnectionTrial] WARN: Not connected within %1 s with the remote "
                                    "broker settings, going back to those that last connected : %2")
                                .arg(m_timer.interval() / 1000.0)
                                .arg(restore.keys().join(", "));
    m_rollingBack = true;
    m_config.set(restore);
    m_rollingBack = false;
    emit rolledBack(restore.keys());
}
