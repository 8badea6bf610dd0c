#pragma once

#include "Peripheral/ServiceProxy.h"

#include <QString>
#include <QStringList>

namespace manager {

// Clock and region: the system time zone, read and set through the time-date tool, and the
// device service's NTP client, mirrored over the broker.
class Clock : public ServiceProxy
{
    Q_OBJECT
    Q_PROPERTY(QStringList timezones READ timezones NOTIFY timezonesChanged)
    Q_PROPERTY(QString timezone READ timezone WRITE setTimezone NOTIFY timezoneChanged)
    Q_PROPERTY(QString ntpServer READ ntpServer WRITE setNtpServer NOTIFY ntpServerChanged)
    Q_PROPERTY(bool ntpEnabled READ ntpEnabled WRITE setNtpEnabled NOTIFY ntpEnabledChanged)
    Q_PROPERTY(bool ntpSynced READ ntpSynced NOTIFY ntpSyncedChanged)
public:
    static constexpr int ToolTimeoutMsec = 1000;

    Clock(MqttClient& mqtt, const QString& base, QObject* parent = nullptr);
    // timedateProgram replaces "timedatectl" (a path or a name looked up in PATH).
    Clock(MqttClient& mqtt, const QString& base, const QString& timedateProgram, QObject* parent = nullptr);

    QString timedateProgram() const { return m_program; }

    // Read from the tool on first use: start-up does not wait for it.
    QStringList timezones() const;
    QString timezone() const;
    QString ntpServer() const { return m_ntpServer; }
    bool ntpEnabled() const { return m_ntpEnabled; }
    bool ntpSynced() const { return m_ntpSynced; }

    void setTimezone(const QString& timezone);
    void setNtpServer(const QString& server);
    void setNtpEnabled(bool enabled);

public slots:
    void ntpSync();
    void refresh();

signals:
    void timezonesChanged();
    void timezoneChanged();
    void ntpServerChanged();
    void ntpEnabledChanged();
    void ntpSyncedChanged();

private:
    void subscribeToTopics();
    void onStatusReceived(const QJsonObject& object, const QString& topic);
    void onConfigReceived(const QJsonObject& object, const QString& topic);
    void updateEnabled(bool enabled);
    void publishConfig(bool enabled, const QString& server);

    QStringList readTimezones() const;
    QString readTimezone() const;
    void writeTimezone(const QString& timezone) const;
    // Runs the time-date tool with these arguments (no shell) and returns its standard output.
    QByteArray runTool(const QStringList& arguments) const;

    QString m_program;
    mutable QStringList m_timezones;
    mutable bool m_timezonesRead = false;
    QString m_ntpServer;
    bool m_ntpEnabled = false;
    bool m_ntpSynced = false;
};

} // namespace manager
