#pragma once

#include "Peripheral/ServiceProxy.h"

#include <QString>
#include <QStringList>
#include <QTimer>

namespace manager {

// Software update through the device service: installed and pending versions, the check and
// install requests, and the download and installation progress.
class Update : public ServiceProxy
{
    Q_OBJECT
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString current READ current NOTIFY currentChanged)
    Q_PROPERTY(QString pending READ pending NOTIFY pendingChanged)
    Q_PROPERTY(QString progressMessage READ progressMessage NOTIFY progressMessageChanged)
    Q_PROPERTY(int progressPercent READ progressPercent NOTIFY progressPercentChanged)
public:
    // How long a check waits for the service's progress before settling on the known versions.
    static constexpr int CheckTimeoutMsec = 5000;
    // The status and progress texts this proxy writes itself, for the screens to translate.
    static const QStringList& ownTexts();

    Update(MqttClient& mqtt, const QString& base, QObject* parent = nullptr);

    QString status() const { return m_status; }
    QString current() const { return m_current; }
    QString pending() const { return m_pending; }
    QString progressMessage() const { return m_progressMessage; }
    int progressPercent() const { return m_progressPercent; }

    // The check timer's interval; tests shorten it.
    int checkTimeout() const { return m_checkTimeout; }
    void setCheckTimeout(int msec) { m_checkTimeout = msec; }
    bool isChecking() const { return m_checkTimer.isActive(); }

public slots:
    void check();
    void install();
    void refresh();

signals:
    void statusChanged();
    void currentChanged();
    void pendingChanged();
    void progressMessageChanged();
    void progressPercentChanged();
    void checkFinished();
    void installFinished();

private slots:
    void checkTimerExpired();
    void onMqttDisconnected();

private:
    void onStatusReceived(const QJsonObject& object, const QString& topic);
    void onUpdateStatusReceived(const QJsonObject& object, const QString& topic);
    void onUpdateProgressReceived(const QJsonObject& object, const QString& topic);

    void setStatus(const QString& status);
    void setCurrent(const QString& current);
    void setPending(const QString& pending);
    void setProgressMessage(const QString& message);
    void setProgressPercent(int percent);
    void settleStatus();

    QString m_status = QStringLiteral("Disconnected");
    QString m_current;
    QString m_pending;
    QString m_progressMessage;
    int m_progressPercent = 0;
    QTimer m_checkTimer;
    int m_checkTimeout = CheckTimeoutMsec;
};

} // namespace manager
