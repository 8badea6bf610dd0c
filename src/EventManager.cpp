#include "EventManager.h"
#include "Common/FileSync.h"
#include "Common/Logger.h"
#include "Common/StaleFiles.h"

#include "Common/Config.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDebug>
#include <QFile>
#include <QSettings>
#include <QTimeZone>

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

using manager::clipped;

namespace {

const QString TimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// An unreadable timestamp counts as older than any point in time.
bool isLaterThan(const QDateTime& timestamp, const QDateTime& before)
{
    return timestamp.isValid() && (!before.isValid() || timestamp > before);
}

bool isHexDigit(uint ch)
{
    return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
}

// The file is read back with QSettings, so values are written the way its INI writer writes them:
// control characters and everything outside ASCII as escapes, quotes around values that hold
// ';', ',' or '=' or begin or end with a blank.
QByteArray iniEscaped(const QString& text)
{
    QByteArray out;
    out.reserve(text.size() + 8);
    bool needsQuotes = false;
    bool escapeNextIfHexDigit = false;
    for (const QChar c : text) {
        const uint ch = c.unicode();
        if (ch == ';' || ch == ',' || ch == '=')
            needsQuotes = true;
        // "\x1" followed by "2" would read back as "\x12".
        if (escapeNextIfHexDigit && isHexDigit(ch)) {
            out += "\\x" + QByteArray::number(ch, 16);
            continue;
        }
        escapeNextIfHexDigit = false;
        switch (ch) {
        case '\0':
            out += "\\0";
            escapeNextIfHexDigit = true;
            break;
        case '\a':
            out += "\\a";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\v':
            out += "\\v";
            break;
        case '"':
        case '\\':
            out += '\\';
            out += char(ch);
            break;
        default:
            if (ch <= 0x1F || ch >= 0x7F) {
                out += "\\x" + QByteArray::number(ch, 16);
                escapeNextIfHexDigit = true;
            } else {
                out += char(ch);
            }
        }
    }
    if (needsQuotes || (!out.isEmpty() && (out.front() == ' ' || out.back() == ' '))) {
        out.prepend('"');
        out += '"';
    }
    return out;
}

// Strings as QSettings marks them: a leading '@' is doubled, text holding a NUL is wrapped.
QByteArray iniString(const QString& text)
{
    if (text.contains(QChar::Null))
        return iniEscaped("@String(" + text + ")");
    if (text.startsWith('@'))
        return iniEscaped('@' + text);
    return iniEscaped(text);
}

// A date-time as QSettings stores it: its data-stream form inside "@DateTime(...)".
QByteArray iniDateTime(const QDateTime& timestamp)
{
    QByteArray bytes;
    {
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream.setVersion(QDataStream::Qt_5_6);
        stream << QVariant(timestamp);
    }
    return iniEscaped("@DateTime(" + QString::fromLatin1(bytes.constData(), bytes.size()) + ")");
}

} // namespace

EventManager::EventManager(Config& config, QObject* parent)
    : EventManager(config, defaultFilename(), {}, parent)
{}

EventManager::EventManager(Config& config, const QString& filename, Clock clock, QObject* parent)
    : QObject(parent), m_config(config), m_filename(filename), m_clock(std::move(clock))
{
    for (const QString& path : manager::removeStaleSaveFiles(m_filename))
        qWarning().noquote()
            << "[EventManager] WARN: Removed a temporary file left by an interrupted save : " + path;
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

EventManager::Stored EventManager::store(const Event& event)
{
    Stored stored;
    stored.category = iniString(event.category());
    stored.name = iniString(event.name());
    stored.desc = iniString(event.description());
    stored.timestamp = iniDateTime(event.timestamp());
    stored.msecs = event.timestamp().isValid() ? event.timestamp().toMSecsSinceEpoch() : 0;
    return stored;
}

void EventManager::hold(Event* event)
{
    event->setParent(this);
    m_data.append(event);
    m_stored.append(store(*event));
}

void EventManager::load()
{
    try {
        read();
    } catch (const std::bad_alloc&) {
        // A corrupt data-stream value can make Qt's reader ask for an impossible amount of memory.
        // Failing at every start would be worse than a new log: the file is kept aside.
        qDeleteAll(m_data);
        m_data.clear();
        m_stored.clear();
        const QString aside = m_filename + ".unreadable";
        QFile::remove(aside);
        QFile::rename(m_filename, aside);
        qWarning().noquote() << "[EventManager] WARN: Unreadable event log kept aside : " + aside;
    }
}

void EventManager::read()
{
    QSettings file(m_filename, QSettings::IniFormat);
    const int size = file.beginReadArray("events");
    const int first = size > MaxEvents ? size - MaxEvents : 0;
    qInfo().noquote() << QString("[EventManager] Loading saved events : from=%1 to=%2").arg(first).arg(size);
    for (int i = first; i < size; ++i) {
        file.setArrayIndex(i);
        // An unreadable timestamp becomes the empty one: a zone this system does not know (a
        // corrupt file) gives a date-time that Qt cannot stream back when the log is saved.
        QDateTime timestamp = file.value("timestamp").toDateTime();
        // A valid date-time may still name a zone that is not (a corrupt file): Qt crashes
        // streaming such a zone back.
        if (!timestamp.isValid() || (timestamp.timeSpec() == Qt::TimeZone && !timestamp.timeZone().isValid()))
            timestamp = QDateTime();
        hold(new Event(file.value("category").toString(), file.value("name").toString(),
                       file.value("desc").toString(), timestamp));
    }
    file.endArray();
}

bool EventManager::save()
{
    // The same text QSettings writes for the array "events" after clearing the file, put
    // together from each event's stored form: QSettings itself needs far more than a frame
    // for a full log.
    QByteArray text;
    text.reserve(64 + m_stored.size() * 160);
    text += "[events]\n";
    for (int i = 0; i < m_stored.size(); ++i) {
        const Stored& stored = m_stored.at(i);
        const QByteArray index = QByteArray::number(i + 1);
        const auto line = [&text, &index](const char* key, const QByteArray& value) {
            text += index;
            text += key;
            text += value;
            text += '\n';
        };
        line("\\category=", stored.category);
        line("\\desc=", stored.desc);
        line("\\name=", stored.name);
        line("\\timestamp=", stored.timestamp);
    }
    text += "size=" + QByteArray::number(m_stored.size()) + '\n';

    // Written beside the old file and renamed over it: a crash mid-write leaves the old log whole.
    const bool saved = manager::saveWhole(m_filename, text).isEmpty();
    if (!saved) {
        qWarning().noquote() << "[EventManager] WARN: Could not save events : " + m_filename +
                                    ", the events are kept in memory only";
    }
    return saved;
}

void EventManager::update()
{
    const qint64 from = m_filterFrom.isValid() ? m_filterFrom.toMSecsSinceEpoch() : 0;
    const qint64 to = m_filterTo.isValid() ? m_filterTo.toMSecsSinceEpoch() : 0;
    const bool timeFiltered = m_filterFrom.isValid() || m_filterTo.isValid();

    std::vector<std::pair<qint64, Event*>> shown;
    shown.reserve(m_data.size());
    // Newest pushed first, so that the stable sort below keeps events of the same time in that order.
    for (int i = m_data.size() - 1; i >= 0; --i) {
        Event* event = m_data.at(i);
        const qint64 msecs = m_stored.at(i).msecs;
        if (timeFiltered && !event->timestamp().isValid())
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
    if (m_data.size() > MaxEvents) {
        m_data.takeFirst()->deleteLater();
        m_stored.removeFirst();
    }
    hold(event);
    save();
    update();
}

void EventManager::clear(const QDateTime& before)
{
    int removed = 0;
    for (int i = 0; i < m_data.size();) {
        if (isLaterThan(m_data.at(i)->timestamp(), before)) {
            ++i;
            continue;
        }
        m_data.takeAt(i)->deleteLater();
        m_stored.removeAt(i);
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
    m_stored.clear();
    save();
    update();
}

void EventManager::applyFilter(const QString& name)
{
    qInfo().noquote() << "[EventManager] Filtering : name=" + clipped(name);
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
    qInfo().noquote() << "[EventManager] Filtering (period) : " + clipped(period);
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
