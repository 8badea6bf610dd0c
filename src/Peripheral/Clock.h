#pragma once

#include "Peripheral/ServiceProxy.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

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
    // A read the screen waits for (the zone in force).
    static constexpr int ToolTimeoutMsec = 1000;
    // What nothing waits for: the zone list, and a change of zone, which goes through polkit and
    // may first have to start the time-date service.
    static constexpr int SlowToolTimeoutMsec = 15000;

    Clock(MqttClient& mqtt, const QString& base, QObject* parent = nullptr);
    // timedateProgram replaces "timedatectl" (a path or a name looked up in PATH).
    Clock(MqttClient& mqtt, const QString& base, const QString& timedateProgram, QObject* parent = nullptr);

    QString timedateProgram() const { return m_program; }
    // How long a run nothing waits for may take (SlowToolTimeoutMsec unless set).
    void setSlowToolTimeout(int msec) { m_slowToolTimeoutMsec = msec; }

    // Asked of the tool on first use, without waiting: one empty entry until the list comes
    // (timezonesChanged). A list that did not come is asked for again on the next use or refresh.
    QStringList timezones();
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

    void listTimezones();
    QString readTimezone() const;
    void writeTimezone(const QString& timezone);
    // Runs the time-date tool with these arguments (no shell) and returns its standard output.
    QByteArray runTool(const QStringList& arguments) const;
    // Starts the tool without waiting; done gets its standard output, or false when it could not
    // start, crashed or ran past SlowToolTimeoutMsec (then it is killed with its process group).
    void startTool(const QStringList& arguments, std::function<void(bool ok, const QByteArray& output)> done);

    QString m_program;
    QStringList m_timezones;
    bool m_listing = false;
    int m_slowToolTimeoutMsec = SlowToolTimeoutMsec;
    QString m_ntpServer;
    bool m_ntpEnabled = false;
    bool m_ntpSynced = false;
};

} // namespace manager
