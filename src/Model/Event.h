#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

// One entry of the device's event log. The values are fixed at construction; the change
// signals exist for the user interface's bindings.
class Event : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString category READ category NOTIFY categoryChanged)
    Q_PROPERTY(QString name READ name NOTIFY nameChanged)
    Q_PROPERTY(QString description READ description NOTIFY descriptionChanged)
    Q_PROPERTY(QDateTime timestamp READ timestamp NOTIFY timestampChanged)
public:
    explicit Event(QObject* parent = nullptr);
    Event(const QString& category, const QString& name, const QString& description,
          const QDateTime& timestamp, QObject* parent = nullptr);

    QString category() const { return m_category; }
    QString name() const { return m_name; }
    QString description() const { return m_descr; }
    QDateTime timestamp() const { return m_timestamp; }

    // The titles this program gives its events (the constants below), kept in English in the log
    // file and translated (context "Event") where they are shown.
    static const QStringList& programNames();

    static constexpr const char* ApplicationStarted = QT_TRANSLATE_NOOP("Event", "Application started");
    static constexpr const char* IgnitionOn = QT_TRANSLATE_NOOP("Event", "Ignition on");
    static constexpr const char* IgnitionOff = QT_TRANSLATE_NOOP("Event", "Ignition off");
    static constexpr const char* MaintenanceLogin = QT_TRANSLATE_NOOP("Event", "Maintenance login");
    static constexpr const char* MaintenanceLogout = QT_TRANSLATE_NOOP("Event", "Maintenance logout");
    static constexpr const char* MaintenanceLockout = QT_TRANSLATE_NOOP("Event", "Maintenance lock-out");
    static constexpr const char* RemoteConfigRolledBack =
        QT_TRANSLATE_NOOP("Event", "Remote configuration rolled back");

signals:
    void categoryChanged();
    void nameChanged();
    void descriptionChanged();
    void timestampChanged();

private:
    QString m_category;
    QString m_name;
    QString m_descr;
    QDateTime m_timestamp;
};

// The kinds of event only tell the source apart in code; the log file does not record them.
class EventLogin : public Event
{
public:
    using Event::Event;
};

class EventLogout : public Event
{
public:
    using Event::Event;
};
