#include "EventManager.h"

#include "Common/Config.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSettings>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

const QString TimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// An unreadable timestamp counts as older than any point in time.
bool isLaterThan(const QDateTime& timestamp, const QDateTime& before)
{
    return timestamp.isValid() && (!before.isValid() || timestamp > before);
}

} // namespace

EventManager::EventManager(Config& config, QObject* parent)
    : EventManager(config, defaultFilename(), {}, parent)
{}

EventManager::EventManager(Config& config, const QString& filename, Clock clock, QObject* parent)
    : QObject(parent), m_config(config), m_filename(filename), m_clock(std::move(clock))
{
    load();
    clear(now().addDays(-MaxAgeDays));
}

QString EventManager::defaultFilename()
{
    return QCoreApplication::applicationDirPath() + "/events.ini";
}

QDateTime EventManager::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

QVariant EventManager::data() const
{
    QVariantList list;
    list.reserve(m_visible.size());
    for (Event* event : m_visible)
        list.append(QVariant::fromValue(static_cast<QObject*>(event)));
    return list;
}

void EventManager::load()
{
    QSettings file(m_filename, QSettings::IniFormat);
    const int size = file.beginReadArray("events");
    const int first = size > MaxEvents ? size - MaxEvents : 0;
    qInfo().noquote() << QString("[EventManager] Loading saved events : from=%1 to=%2").arg(first).arg(size);
    for (int i = first; i < size; ++i) {
        file.setArrayIndex(i);
        auto* event = new Event(file.value("category").toString(), file.value("name").toString(),
                                file.value("desc").toString(), file.value("timestamp").toDateTime(), this);
        m_data.append(event);
    }
    file.endArray();
}

bool EventManager::save()
{
    QSettings file(m_filename, QSettings::IniFormat);
    // Written to a temporary file and renamed over the old one: a crash mid-write leaves the
    // previous log intact instead of a truncated one.
    file.setAtomicSyncRequired(true);
    file.clear();
    file.beginWriteArray("events", m_data.size());
    for (int i = 0; i < m_data.size(); ++i) {
        const Event* event = m_data.at(i);
        file.setArrayIndex(i);
        file.setValue("category", event->category());
        file.setValue("name", event->name());
        file.setValue("desc", event->description());
        file.setValue("timestamp", event->timestamp());
    }
    file.endArray();
    file.sync();
    if (file.status() != QSettings::NoError) {
        qWarning().noquote() << "[EventManager] WARN: Could not save events : " + m_filename +
                                    ", the events are kept in memory only";
        return false;
    }
    return true;
}

void EventManager::update()
{
    const qint64 from = m_filterFrom.isValid() ? m_filterFrom.toMSecsSinceEpoch() : 0;
    const qint64 to = m_filterTo.isValid() ? m_filterTo.toMSecsSinceEpoch() : 0;

    // Each timestamp is converted once: comparing local times converts them on every call.
    std::vector<std::pair<qint64, Event*>> shown;
    shown.reserve(m_data.size());
    // Newest pushed first, so that the stable sort below keeps events of the same time in that order.
    for (auto it = m_data.crbegin(); it != m_data.crend(); ++it) {
        Event* event = *it;
        const QDateTime& timestamp = event->timestamp();
        const qint64 msecs = timestamp.isValid() ? timestamp.toMSecsSinceEpoch() : 0;
        if (!timestamp.isValid() && (m_filterFrom.isValid() || m_filterTo.isValid()))
            continue;
        if (m_filterFrom.isValid() && msecs < from)
            continue;
        if (m_filterTo.isValid() && msecs > to)
            continue;
        if (!m_filterName.isEmpty() && !event->name().contains(m_filterName, Qt::CaseInsensitive))
            continue;
        shown.emplace_back(msecs, event);
    }
    std::stable_sort(shown.begin(), shown.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });

    m_visible.clear();
    m_visible.reserve(static_cast<int>(shown.size()));
    for (const auto& entry : shown)
        m_visible.append(entry.second);
    emit dataChanged();
}

void EventManager::push(Event* event)
{
    if (!event) {
        qWarning().noquote() << "[EventManager] WARN: Ignoring an empty event";
        return;
    }
    // Held twice, the event would be deleted while the list still points to it.
    if (m_data.contains(event))
        return;
    if (m_data.size() > MaxEvents)
        m_data.takeFirst()->deleteLater();
    event->setParent(this);
    m_data.append(event);
    save();
    update();
}

void EventManager::clear(const QDateTime& before)
{
    int removed = 0;
    for (auto it = m_data.begin(); it != m_data.end();) {
        if (isLaterThan((*it)->timestamp(), before)) {
            ++it;
            continue;
        }
        (*it)->deleteLater();
        it = m_data.erase(it);
        ++removed;
    }
    qInfo().noquote() << QString("[EventManager] Deleted %1 event(s) older than %2")
                             .arg(removed)
                             .arg(before.toString(TimeFormat));
    if (removed > 0)
        save();
    update();
}

void EventManager::clear()
{
    if (m_data.isEmpty())
        return;
    for (Event* event : qAsConst(m_data))
        event->deleteLater();
    m_data.clear();
    save();
    update();
}

void EventManager::applyFilter(const QString& name)
{
    qInfo().noquote() << "[EventManager] Filtering : name=" + name;
    m_filterName = name;
    update();
}

void EventManager::applyFilter(int severity)
{
    qInfo().noquote() << "[EventManager] Filtering : severity=" + QString::number(severity);
    m_filterSeverity = severity;
    update();
}

void EventManager::applyFilter(const QDateTime& from)
{
    applyFilter(from, now());
}

void EventManager::applyFilter(const QDateTime& from, const QDateTime& to)
{
    qInfo().noquote() << "[EventManager] Filtering : from=" + from.toString() + " to=" + to.toString();
    m_filterFrom = from;
    m_filterTo = to;
    update();
}

void EventManager::applyFilterPeriod(const QString& period)
{
    qInfo().noquote() << "[EventManager] Filtering (period) : " + period;
    const QDateTime current = now();
    const QDate today = current.date();
    // A day ends at its last millisecond: an event in the day's final second belongs to it.
    const QTime endOfDay(23, 59, 59, 999);
    QDateTime from;
    QDateTime to;
    if (period == "Last hour") {
        from = current.addSecs(-3600);
        to = current;
    } else if (period == "Last 2 hours") {
        from = current.addSecs(-7200);
        to = current;
    } else if (period == "Last 5 hours") {
        from = current.addSecs(-18000);
        to = current;
    } else if (period == "Today") {
        from = QDateTime(today, QTime(0, 0));
        to = QDateTime(today, endOfDay);
    } else if (period == "Yesterday") {
        from = QDateTime(today.addDays(-1), QTime(0, 0));
        to = QDateTime(today.addDays(-1), endOfDay);
    } else if (period == "Last week") {
        from = QDateTime(today.addDays(-7), QTime(0, 0));
        to = current;
    } else if (period == "Last month") {
        from = QDateTime(today.addMonths(-1), QTime(0, 0));
        to = current;
    }
    applyFilter(from, to);
}
