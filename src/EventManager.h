#pragma once

#include "Model/Event.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QVariant>
#include <QVector>

#include <functional>

class Config;

// The persistent event log: owns the events, mirrors them into an INI file, trims them by count
// and age, and offers the user interface a filtered view, newest first.
class EventManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariant data READ data NOTIFY dataChanged)
public:
    using Clock = std::function<QDateTime()>;

    // At most this many entries are read from the file; a push trims the held list once it
    // holds more than this, so it settles at one more.
    static constexpr int MaxEvents = 1000;
    static constexpr int MaxAgeDays = 30;

    // Logs to "events.ini" beside the executable, with the wall clock.
    explicit EventManager(Config& config, QObject* parent = nullptr);
    // An empty clock means the wall clock.
    EventManager(Config& config, const QString& filename, Clock clock = {}, QObject* parent = nullptr);

    static QString defaultFilename();
    QString filename() const { return m_filename; }

    // The visible events as a list of object pointers, newest first.
    QVariant data() const;
    // Every held event, oldest first.
    const QList<Event*>& events() const { return m_data; }
    const QList<Event*>& visible() const { return m_visible; }
    int filterSeverity() const { return m_filterSeverity; }

    void load();
    void read();
    // Rewrites the whole file: written beside it and renamed over it, so that a crash mid-write
    // leaves the previous log whole. False (and a warning) when it could not be written.
    bool save();
    void update();

signals:
    void dataChanged();

public slots:
    void push(Event* event);
    void clear(const QDateTime& before);
    void clear();
    void applyFilter(const QString& name);
    void applyFilter(int severity);
    void applyFilter(const QDateTime& from);
    void applyFilter(const QDateTime& from, const QDateTime& to);
    void applyFilterPeriod(const QString& period);

private:
    // What every save and view rebuild needs of a held event, worked out once: each push
    // rewrites the whole log, and converting a thousand local times costs milliseconds.
    struct Stored
    {
        QByteArray category;
        QByteArray name;
        QByteArray desc;
        QByteArray timestamp;
        qint64 msecs = 0; // since the epoch; meaningless when the timestamp is invalid
    };
    static Stored store(const Event& event);
    void hold(Event* event);
    QDateTime now() const;

    Config& m_config;
    QString m_filename;
    Clock m_clock;
    QList<Event*> m_data;
    QVector<Stored> m_stored; // in step with m_data
    QList<Event*> m_visible;
    int m_filterSeverity = 0;
    QString m_filterName;
    QDateTime m_filterFrom;
    QDateTime m_filterTo;
};
