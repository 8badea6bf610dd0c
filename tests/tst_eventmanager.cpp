// The event log against real files in a temporary directory, with a fixed clock.
#include "Common/Config.h"
#include "EventManager.h"
#include "GUIManager.h"
#include "support/SignalRecorder.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/stat.h>

namespace {

// Collects the text of every message sent through Qt logging while captureMessages is installed;
// init clears it, and the tests then search it for exact log lines.
QStringList g_messages;

// Drops the message type and context and keeps only the text, so assertions match whole lines
// regardless of level; installed as the handler, it also keeps messages off the console.
void captureMessages(QtMsgType, const QMessageLogContext&, const QString& text)
{
    g_messages.append(text);
}

// One array row for writeFile; an invalid timestamp makes writeFile store unparsable text instead
// of a date.
struct Entry
{
    QString name;
    QDateTime timestamp;
};

// Returns an empty array when the file is missing, because the failed open leaves readAll with
// nothing to read; tests compare these bytes before and after an action to prove the file was not
// touched.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Keeps the order of the given list, so applied to events() it shows storage order rather than
// view order.
QStringList namesOf(const QList<Event*>& events)
{
    QStringList names;
    for (const Event* event : events)
        names << event->name();
    return names;
}

// Takes the list by value and sorts the copy; used where only membership, not view order, is under
// test.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

// Each test function gets a fresh temporary directory and Config from init, and every EventManager
// it opens reads the clock through a lambda that always returns m_now.
class TestEventManager : public QObject
{
    Q_OBJECT

private:
    // Recreated in init and released in cleanup after the config, so every test starts with no
    // events file.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Backed by gui.conf in the temporary directory, which is why rewriteReplacesFile expects that
    // name beside events.ini.
    std::unique_ptr<Config> m_config;
    // A day without daylight-saving changes within a month either side, in either hemisphere.
    const QDateTime m_now{QDate(2024, 6, 12), QTime(14, 30)};

    QString path() const { return m_dir->filePath("events.ini"); }

    std::unique_ptr<EventManager> open()
    {
        // Each call builds a new manager over the same file, so dropping one and calling open
        // again acts as a restart; the fixed clock makes ages and period bounds exact.
        return std::make_unique<EventManager>(*m_config, path(), [this] { return m_now; });
    }

    void writeFile(const QList<Entry>& entries)
    {
        // Writes with QSettings in INI format so the file has the layout the log reads back; every
        // row gets category General and an empty description, and the file is flushed when this
        // object is destroyed at return.
        QSettings file(path(), QSettings::IniFormat);
        file.beginWriteArray("events", entries.size());
        for (int i = 0; i < entries.size(); ++i) {
            file.setArrayIndex(i);
            file.setValue("category", "General");
            file.setValue("name", entries[i].name);
            file.setValue("desc", "");
            // An invalid timestamp is stored as plain text that cannot be read as a date, giving
            // the unreadable-timestamp case.
            if (entries[i].timestamp.isValid())
                file.setValue("timestamp", entries[i].timestamp);
            else
                file.setValue("timestamp", "not a time");
        }
        // Closing the array writes its size, which is what beginReadArray reports back.
        file.endArray();
    }

    // Entries "e0".."e<n-1>", one minute apart, the last one a minute before now.
    void writeNumbered(int count)
    {
        // For count 3: e0 at now minus 180 s, e1 at minus 120 s, e2 at minus 60 s; even 1500
        // entries reach back only 25 hours, so none is old enough to be dropped at load.
        QList<Entry> entries;
        for (int i = 0; i < count; ++i)
            entries.append({QString("e%1").arg(i), m_now.addSecs(-60 * (count - i))});
        writeFile(entries);
    }

    // Reads the file directly with QSettings, independent of EventManager, to show what was
    // persisted; a missing file gives size 0 and an empty list.
    QStringList fileNames()
    {
        QSettings file(path(), QSettings::IniFormat);
        QStringList names;
        const int size = file.beginReadArray("events");
        for (int i = 0; i < size; ++i) {
            file.setArrayIndex(i);
            names << file.value("name").toString();
        }
        return names;
    }

    // Walks data(), the list the view shows, in its own order, so the result reflects filtering
    // and newest-first sorting.
    static QStringList visibleNames(const EventManager& log)
    {
        QStringList names;
        for (const QVariant& item : log.data().toList())
            names << qobject_cast<Event*>(item.value<QObject*>())->name();
        return names;
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // Installed before Config is built, and g_messages is cleared after, so messages from
        // building the config do not count.
        qInstallMessageHandler(captureMessages);
        m_config = std::make_unique<Config>(m_dir->filePath("gui.conf"), GUIManager::Defaults);
        g_messages.clear();
    }

    void cleanup()
    {
        qInstallMessageHandler(nullptr);
        // Runs pending deleteLater calls, such as events removed by push or clear, while the
        // handler is already gone and before the config and directory are released.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_config.reset();
        m_dir.reset();
    }

    // stored is the number of rows written (-1 means no file at all) and first is the index of the
    // first row kept; with 1500 rows the load keeps e500 to e1499, the last thousand.
    void loadKeepsLastThousand_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("first");

        QTest::newRow("no file") << -1 << 0;
        QTest::newRow("empty array") << 0 << 0;
        QTest::newRow("five") << 5 << 0;
        QTest::newRow("1000") << 1000 << 0;
        QTest::newRow("1001") << 1001 << 1;
        QTest::newRow("1500") << 1500 << 500;
    }
    void loadKeepsLastThousand()
    {
        QFETCH(int, stored);
        QFETCH(int, first);
        if (stored >= 0)
            writeNumbered(stored);
        // With no file this is empty, and the final comparisons then also prove no file was
        // created.
        const QByteArray before = readBytes(path());

        auto log = open();

        // Turns the no-file case into zero rows so the expected message reads from=0 to=0.
        const int size = qMax(stored, 0);
        QVERIFY(g_messages.contains(
            QString("[EventManager] Loading saved events : from=%1 to=%2").arg(first).arg(size)));
        const QStringList held = namesOf(log->events());
        QCOMPARE(held.size(), size - first);
        if (size > 0) {
            QCOMPARE(held.first(), QString("e%1").arg(first));
            QCOMPARE(held.last(), QString("e%1").arg(size - 1));
            // The view puts the newest first, and the last row written is the newest.
            QCOMPARE(visibleNames(*log).first(), QString("e%1").arg(size - 1));
        }
        QCOMPARE(visibleNames(*log).size(), held.size());
        // Loading alone never rewrites the file.
        QCOMPARE(readBytes(path()), before);
        // Holds for the no-file case too: opening does not create the file.
        QCOMPARE(QFileInfo::exists(path()), stored >= 0);
    }

    // The cutoff is m_now less 30 days, 2024-05-13 14:30: a row exactly at the cutoff is dropped,
    // one 1 ms newer is kept, future rows are kept and an unreadable time counts as old.
    void startupDropsOldEvents_data()
    {
        QTest::addColumn<QDateTime>("timestamp");
        QTest::addColumn<bool>("kept");

        QTest::newRow("exactly 30 days") << m_now.addDays(-30) << false;
        QTest::newRow("30 days less 1 ms") << m_now.addDays(-30).addMSecs(1) << true;
        QTest::newRow("31 days") << m_now.addDays(-31) << false;
        QTest::newRow("an hour ago") << m_now.addSecs(-3600) << true;
        QTest::newRow("in the future") << m_now.addDays(1) << true;
        QTest::newRow("unreadable") << QDateTime() << false;
    }
    void startupDropsOldEvents()
    {
        QFETCH(QDateTime, timestamp);
        QFETCH(bool, kept);
        // The probe sits between two recent rows so the test also checks that survivors keep their
        // order.
        writeFile({{"before", m_now.addSecs(-10)}, {"probe", timestamp}, {"after", m_now.addSecs(-5)}});
        const QByteArray before = readBytes(path());

        auto log = open();

        const QStringList expected =
            kept ? QStringList{"before", "probe", "after"} : QStringList{"before", "after"};
        QCOMPARE(namesOf(log->events()), expected);
        // The deletion line is logged even when the count is zero.
        QVERIFY(g_messages.contains(
            QString("[EventManager] Deleted %1 event(s) older than 2024-05-13 14:30:00").arg(kept ? 0 : 1)));
        // Nothing dropped means the file is left byte for byte; a drop rewrites it without the
        // probe.
        if (kept)
            QCOMPARE(readBytes(path()), before);
        else
            QCOMPARE(fileNames(), expected);
    }

    // A corrupt value whose data stream claims an impossibly long list made Qt's reader fail at
    // every start: the file is kept aside and a new log begins.
    void impossibleListKeptAside()
    {
        // A fixed input stored with the sources; its bytes are copied unchanged into the events
        // file.
        QFile corrupt(KESTREL_SOURCE_DIR "/fuzz/corpus/eventlog/crash-huge-list");
        QVERIFY(corrupt.open(QIODevice::ReadOnly));
        const QByteArray bytes = corrupt.readAll();
        {
            // The inner scope closes the file before the manager opens it.
            QFile file(path());
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
        }

        auto log = open();

        QVERIFY(log->events().isEmpty());
        // The unreadable file is moved aside with its bytes unchanged rather than deleted.
        QCOMPARE(readBytes(path() + ".unreadable"), bytes);
        QVERIFY(g_messages.contains("[EventManager] WARN: Unreadable event log kept aside : " + path() +
                                    ".unreadable"));
        // After the set-aside, saving succeeds and the main path holds only the new event.
        log->push(new Event("General", "after", QString(), m_now));
        QVERIFY(log->save());
        QCOMPARE(fileNames(), QStringList{"after"});
    }

    // A time zone this system does not know (a corrupt file, or one written elsewhere) cannot be
    // written back by Qt: such a timestamp is unreadable like any other, not a crash at start.
    void timestampInUnknownZoneIsUnreadable()
    {
        // The probe is the second row, and QSettings numbers INI array rows from 1, which is why
        // the line patched below starts with 2\timestamp.
        writeFile({{"before", m_now.addSecs(-10)}, {"probe", m_now}, {"after", m_now.addSecs(-5)}});
        QByteArray stream;
        {
            // Builds a QVariant stream holding a date and time in a named zone the system does not
            // have.
            QDataStream out(&stream, QIODevice::WriteOnly);
            out.setVersion(QDataStream::Qt_5_6);
            out << quint32(QMetaType::QDateTime) << qint8(0) << m_now.date() << m_now.time()
                << qint8(Qt::TimeZone) << QString("Nowhere/Atlantis");
        }
        // Wraps the stream in the @DateTime(...) form QSettings uses for date values in INI files,
        // one \xNN escape per byte.
        QByteArray value = "@DateTime(";
        for (const char byte : stream)
            value += "\\x" + QByteArray::number(uchar(byte), 16).rightJustified(2, '0');
        value += ')';
        // Replaces only the probe's timestamp line and keeps every other line as QSettings wrote
        // it.
        QList<QByteArray> lines = readBytes(path()).split('\n');
        for (QByteArray& line : lines) {
            if (line.startsWith("2\\timestamp="))
                line = "2\\timestamp=" + value;
        }
        {
            QFile file(path());
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(lines.join('\n'));
        }

        auto log = open();

        // The probe is gone both from memory and from the rewritten file.
        QCOMPARE(namesOf(log->events()), (QStringList{"before", "after"}));
        QCOMPARE(fileNames(), (QStringList{"before", "after"}));
    }

    void pushKeepsAtMostThousandAndOne()
    {
        writeNumbered(1000);
        auto log = open();
        // Tracks e0 so the test can see when the object is actually deleted.
        QPointer<Event> oldest = log->events().first();

        log->push(new Event("General", "p1", "", m_now));
        QCOMPARE(log->events().size(), 1001);
        // After loading 1000 rows a push may grow the log to 1001 without removing anything.
        QCOMPARE(log->events().first()->name(), QString("e0"));

        // Created after the first push so only the signals of the second push are recorded.
        SignalRecorder rec(log.get());
        log->push(new Event("General", "p2", "", m_now));
        // Removing the oldest and adding the new one come out as one dataChanged.
        QCOMPARE(rec.names(), QStringList({"dataChanged"}));
        QCOMPARE(log->events().size(), 1001);
        QCOMPARE(log->events().first()->name(), QString("e1"));
        QCOMPARE(log->events().last()->name(), QString("p2"));
        QCOMPARE(log->visible().size(), 1001);
        // The removed event leaves the view at once although the object still exists.
        QVERIFY(!log->visible().contains(oldest.data()));

        // The user interface may still hold the removed event until the next pass of the loop.
        QVERIFY(oldest);
        // The removed event was released with deleteLater, so it survives until deferred deletes
        // run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!oldest);

        // Each push rewrites the file with the same 1001 rows held in memory.
        const QStringList inFile = fileNames();
        QCOMPARE(inFile.size(), 1001);
        QCOMPARE(inFile.first(), QString("e1"));
        QCOMPARE(inFile.last(), QString("p2"));

        log.reset();
        // The file holds e1 to e999, p1 and p2, 1001 rows; loading keeps the last thousand, so e1
        // is dropped and e2 comes first.
        auto restarted = open();
        QCOMPARE(restarted->events().size(), 1000);
        QCOMPARE(restarted->events().first()->name(), QString("e2"));
    }

    // Subtypes do not survive a restart: the file records no type.
    void pushPersistsEvent()
    {
        auto log = open();
        // An offset of 1234 ms checks that milliseconds survive the file.
        const QDateTime at = m_now.addMSecs(-1234);
        auto* login = new EventLogin("General", "Maintenance login",
                                     "User ID : 0\nFirst name : TESSEL\nLast name : Admin\nDate : x", at);
        log->push(login);
        // The log becomes the QObject parent of a pushed event.
        QCOMPARE(login->parent(), log.get());
        QCOMPARE(visibleNames(*log), QStringList({"Maintenance login"}));

        log.reset();
        auto restarted = open();
        QCOMPARE(restarted->events().size(), 1);
        Event* back = restarted->events().first();
        // Comes back as a plain Event, not the subtype that was pushed.
        QVERIFY(!dynamic_cast<EventLogin*>(back));
        QCOMPARE(back->category(), QString("General"));
        QCOMPARE(back->name(), QString("Maintenance login"));
        QCOMPARE(back->description(),
                 QString("User ID : 0\nFirst name : TESSEL\nLast name : Admin\nDate : x"));
        QCOMPARE(back->timestamp(), at);
    }

    // The log is read back with QSettings: whatever the text, the file holds exactly what
    // QSettings itself would have written, and the text comes back unchanged.
    void textsSurviveTheFile_data()
    {
        QTest::addColumn<QString>("text");

        QTest::newRow("empty") << QString("");
        QTest::newRow("lines") << QString("first\nsecond\r\nthird\n");
        QTest::newRow("comma and quotes") << QString("a, \"b\", 'c'");
        QTest::newRow("ini syntax") << QString("[events]\nsize=3\n; comment\n1\\name=x");
        QTest::newRow("settings markers") << QString("@Variant(\\0\\0) @DateTime");
        QTest::newRow("leading @") << QString("@String(x)");
        QTest::newRow("spaces") << QString("  padded  ");
        QTest::newRow("greek") << QString::fromUtf8("Ανάφλεξη ενεργή");
        QTest::newRow("latin-1 and DEL") << QString::fromUtf8("café\x7f");
        QTest::newRow("emoji") << QString::fromUtf8("ok \xF0\x9F\x9A\x8C");
        // The literal is split so the \x01 escape ends there; written as one literal, the
        // following hex digits would be read as part of the escape.
        QTest::newRow("escape then hex digit") << QString::fromUtf8("\x01"
                                                                    "1f \xCE\xB1"
                                                                    "b2");
        QTest::newRow("control characters") << QString::fromUtf8("\a\b\f\t\v\x1b[0m");
        // The NUL is appended as a QChar because a string literal would end at it.
        QTest::newRow("NUL") << QString("a") + QChar(0) + QString("1b");
        QTest::newRow("backslashes") << QString("C:\\path\\n not a newline");
    }
    void textsSurviveTheFile()
    {
        QFETCH(QString, text);
        const QDateTime second = m_now.addMSecs(-1);
        {
            auto log = open();
            log->push(new Event(text, text, text, m_now));
            log->push(new Event("Board", "Ignition off", text, second));
        }
        // Written by QSettings with the same keys, order and values the log is expected to
        // produce.
        const QString reference = m_dir->filePath("reference.ini");
        {
            QSettings file(reference, QSettings::IniFormat);
            file.beginWriteArray("events", 2);
            file.setArrayIndex(0);
            file.setValue("category", text);
            file.setValue("name", text);
            file.setValue("desc", text);
            file.setValue("timestamp", m_now);
            file.setArrayIndex(1);
            file.setValue("category", "Board");
            file.setValue("name", "Ignition off");
            file.setValue("desc", text);
            file.setValue("timestamp", second);
            file.endArray();
        }
        // Latin-1 maps each byte to one character, so the comparison is byte-exact while a failure
        // still prints readable text.
        QCOMPARE(QString::fromLatin1(readBytes(path())), QString::fromLatin1(readBytes(reference)));

        auto restarted = open();
        QCOMPARE(restarted->events().size(), 2);
        // Rows are stored in push order, so the first is the event stamped m_now.
        const Event* back = restarted->events().first();
        QCOMPARE(back->category(), text);
        QCOMPARE(back->name(), text);
        QCOMPARE(back->description(), text);
        QCOMPARE(back->timestamp(), m_now);
        QCOMPARE(restarted->events().last()->timestamp(), second);
    }

    void fileWithoutCategoryLoadsEmptyCategory()
    {
        {
            QSettings file(path(), QSettings::IniFormat);
            // No size is given, so QSettings derives it from the highest index used.
            file.beginWriteArray("events");
            file.setArrayIndex(0);
            file.setValue("name", "Ignition on");
            file.setValue("timestamp", m_now);
            file.endArray();
        }
        auto log = open();
        QCOMPARE(log->events().size(), 1);
        // A missing category key reads back as a null string.
        QCOMPARE(log->events().first()->category(), QString());
        QCOMPARE(log->events().first()->name(), QString("Ignition on"));
    }

    void nameFilter_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("shown");

        const QStringList all{"Application started", "Ignition on", "Maintenance login",
                              "Maintenance logout"};
        // Matching is a case-insensitive substring test on the name.
        QTest::newRow("substring, other case") << "login" << QStringList{"Maintenance login"};
        QTest::newRow("upper case") << "LOGIN" << QStringList{"Maintenance login"};
        QTest::newRow("shared part") << "log" << QStringList{"Maintenance login", "Maintenance logout"};
        QTest::newRow("empty") << "" << all;
        QTest::newRow("no match") << "reboot" << QStringList();
    }
    void nameFilter()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, shown);
        auto log = open();
        log->push(new Event("General", "Application started", "", m_now.addSecs(-40)));
        log->push(new Event("Board", "Ignition on", "", m_now.addSecs(-30)));
        log->push(new EventLogin("General", "Maintenance login", "", m_now.addSecs(-20)));
        log->push(new EventLogout("General", "Maintenance logout", "", m_now.addSecs(-10)));

        SignalRecorder rec(log.get());
        // Applying the name filter emits exactly one dataChanged.
        log->applyFilter(filter);
        QCOMPARE(rec.names(), QStringList({"dataChanged"}));
        QCOMPARE(sorted(visibleNames(*log)), shown);
        QVERIFY(g_messages.contains("[EventManager] Filtering : name=" + filter));
    }

    // With now at 14:30 on 2024-06-12, each expected set widens the one before; the hour-based
    // periods include their exact bound but not 1 ms more and leave out future times, while Today
    // covers the whole calendar day, future times included.
    void periods_data()
    {
        QTest::addColumn<QString>("period");
        QTest::addColumn<QStringList>("shown");

        const QStringList lastHour{"now", "1 h ago"};
        const QStringList last2Hours = lastHour + QStringList{"1 h 1 ms ago", "2 h ago"};
        const QStringList last5Hours = last2Hours + QStringList{"2 h 1 ms ago", "5 h ago"};
        const QStringList todayUntilNow = last5Hours + QStringList{"5 h 1 ms ago", "today 00:00"};
        const QStringList lastWeek =
            todayUntilNow + QStringList{"yesterday 00:00", "yesterday 23:59:59.999", "7 days ago 00:00"};
        const QStringList lastMonth =
            lastWeek + QStringList{"7 days ago 00:00 less 1 ms", "a month ago 00:00"};
        const QStringList all = lastMonth + QStringList{"in 1 ms", "today 23:59:59.500", "tomorrow 00:00",
                                                        "a month ago 00:00 less 1 ms"};

        QTest::newRow("Last hour") << "Last hour" << lastHour;
        QTest::newRow("Last 2 hours") << "Last 2 hours" << last2Hours;
        QTest::newRow("Last 5 hours") << "Last 5 hours" << last5Hours;
        QTest::newRow("Today") << "Today" << todayUntilNow + QStringList{"in 1 ms", "today 23:59:59.500"};
        QTest::newRow("Yesterday") << "Yesterday" << QStringList{"yesterday 00:00", "yesterday 23:59:59.999"};
        QTest::newRow("Last week") << "Last week" << lastWeek;
        QTest::newRow("Last month") << "Last month" << lastMonth;
        QTest::newRow("All history") << "All history" << all;
        // A period name that is not recognised, here only differing in case, leaves every event
        // visible.
        QTest::newRow("names are case-sensitive") << "today" << all;
    }
    void periods()
    {
        QFETCH(QString, period);
        QFETCH(QStringList, shown);
        const QDate today = m_now.date();
        auto log = open();
        // 17 events placed on each side of every period bound, 1 ms apart where a bound is exact.
        const QList<QPair<QString, QDateTime>> events{
            {"now", m_now},
            {"in 1 ms", m_now.addMSecs(1)},
            {"1 h ago", m_now.addSecs(-3600)},
            {"1 h 1 ms ago", m_now.addMSecs(-3600001)},
            {"2 h ago", m_now.addSecs(-7200)},
            {"2 h 1 ms ago", m_now.addMSecs(-7200001)},
            {"5 h ago", m_now.addSecs(-18000)},
            {"5 h 1 ms ago", m_now.addMSecs(-18000001)},
            {"today 00:00", QDateTime(today, QTime(0, 0))},
            {"today 23:59:59.500", QDateTime(today, QTime(23, 59, 59, 500))},
            {"tomorrow 00:00", QDateTime(today.addDays(1), QTime(0, 0))},
            {"yesterday 00:00", QDateTime(today.addDays(-1), QTime(0, 0))},
            {"yesterday 23:59:59.999", QDateTime(today.addDays(-1), QTime(23, 59, 59, 999))},
            {"7 days ago 00:00", QDateTime(today.addDays(-7), QTime(0, 0))},
            {"7 days ago 00:00 less 1 ms", QDateTime(today.addDays(-7), QTime(0, 0)).addMSecs(-1)},
            {"a month ago 00:00", QDateTime(QDate(2024, 5, 12), QTime(0, 0))},
            {"a month ago 00:00 less 1 ms", QDateTime(QDate(2024, 5, 12), QTime(0, 0)).addMSecs(-1)},
        };
        for (const auto& event : events)
            log->push(new Event("General", event.first, "", event.second));

        // Cleared so the period message is the first one captured.
        g_messages.clear();
        log->applyFilterPeriod(period);
        QCOMPARE(sorted(visibleNames(*log)), sorted(shown));
        QCOMPARE(g_messages.first(), "[EventManager] Filtering (period) : " + period);
        // Right after the period line a plain time-filter line follows.
        QVERIFY(g_messages.at(1).startsWith("[EventManager] Filtering : from="));

        // The time filter stays in force for new events until the period changes.
        log->push(new Event("General", "old", "", m_now.addDays(-40)));
        QCOMPARE(visibleNames(*log).contains("old"), shown.size() == events.size());
    }

    // With only a start given the range ends at the clock's now, so an event one second later is
    // hidden.
    void timeFilterWithOneBoundEndsNow()
    {
        auto log = open();
        log->push(new Event("General", "past", "", m_now.addSecs(-60)));
        log->push(new Event("General", "now", "", m_now));
        log->push(new Event("General", "later", "", m_now.addSecs(1)));

        const QDateTime from = m_now.addSecs(-60);
        log->applyFilter(from);
        QCOMPARE(visibleNames(*log), QStringList({"now", "past"}));
        // Both bounds are logged in QDateTime's default text form.
        QVERIFY(g_messages.contains("[EventManager] Filtering : from=" + from.toString() +
                                    " to=" + m_now.toString()));

        // Two invalid bounds lift the time filter, so the future event shows again.
        log->applyFilter(QDateTime(), QDateTime());
        QCOMPARE(visibleNames(*log), QStringList({"later", "now", "past"}));
    }

    // Setting a severity stores it and signals a change, but hides no event.
    void severityIsRecordedOnly()
    {
        auto log = open();
        log->push(new Event("General", "a", "", m_now));
        SignalRecorder rec(log.get());
        log->applyFilter(3);
        QCOMPARE(log->filterSeverity(), 3);
        QCOMPARE(rec.names(), QStringList({"dataChanged"}));
        QCOMPARE(visibleNames(*log), QStringList({"a"}));
        QVERIFY(g_messages.contains("[EventManager] Filtering : severity=3"));
    }

    // Newest first; of two events with the same time the one pushed last comes first.
    void viewIsNewestFirst()
    {
        // Pushed out of time order to show the view sorts by time while events() keeps push order.
        auto log = open();
        log->push(new Event("General", "middle", "", m_now.addSecs(-20)));
        log->push(new Event("General", "oldest", "", m_now.addSecs(-30)));
        log->push(new Event("General", "same time, first", "", m_now));
        log->push(new Event("General", "same time, second", "", m_now));
        log->push(new Event("General", "newer", "", m_now.addSecs(-10)));
        QCOMPARE(visibleNames(*log),
                 QStringList({"same time, second", "same time, first", "newer", "middle", "oldest"}));
        QCOMPARE(namesOf(log->events()).first(), QString("middle"));
    }

    void clearAll()
    {
        // Clearing a log with no events and no file emits nothing and creates no file.
        auto log = open();
        SignalRecorder rec(log.get());
        log->clear();
        QVERIFY(rec.names().isEmpty());
        QVERIFY(!QFileInfo::exists(path()));

        log->push(new Event("General", "a", "", m_now));
        log->push(new Event("General", "b", "", m_now));
        QPointer<Event> a = log->events().first();
        rec.clear();
        log->clear();
        QCOMPARE(rec.names(), QStringList({"dataChanged"}));
        QVERIFY(log->events().isEmpty());
        QVERIFY(log->data().toList().isEmpty());
        // After the clear the file holds no rows.
        QVERIFY(fileNames().isEmpty());
        // The cleared event outlives the clear until deferred deletes run.
        QVERIFY(a);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!a);
    }

    void clearBefore_data()
    {
        QTest::addColumn<QDateTime>("before");
        QTest::addColumn<QStringList>("left");

        QTest::newRow("nothing older") << m_now.addSecs(-100) << QStringList{"a", "b", "c"};
        // An event stamped exactly at the bound is removed along with older ones.
        QTest::newRow("equal time goes") << m_now.addSecs(-20) << QStringList{"c"};
        QTest::newRow("everything") << m_now << QStringList();
    }
    void clearBefore()
    {
        QFETCH(QDateTime, before);
        QFETCH(QStringList, left);
        writeFile({{"a", m_now.addSecs(-30)}, {"b", m_now.addSecs(-20)}, {"c", m_now.addSecs(-10)}});
        auto log = open();
        const QByteArray file = readBytes(path());
        // Captured to show that a clear removing nothing leaves the file untouched, down to its
        // time.
        const QDateTime modified = QFileInfo(path()).lastModified();

        SignalRecorder rec(log.get());
        log->clear(before);
        // A clear with a bound emits dataChanged even when nothing is removed.
        QCOMPARE(rec.names(), QStringList({"dataChanged"}));
        QCOMPARE(namesOf(log->events()), left);
        QCOMPARE(fileNames(), left);
        if (left.size() == 3) {
            QCOMPARE(readBytes(path()), file);
            QCOMPARE(QFileInfo(path()).lastModified(), modified);
        }
        // The bound is logged with seconds precision in this fixed format.
        QVERIFY(g_messages.contains(QString("[EventManager] Deleted %1 event(s) older than %2")
                                        .arg(3 - left.size())
                                        .arg(before.toString("yyyy-MM-dd hh:mm:ss"))));
    }

    // A log that cannot be written keeps its events in memory and says so.
    void unwritableFileKeepsEvents()
    {
        // A directory at the file's path makes every save fail.
        QVERIFY(QDir().mkpath(path()));
        auto log = open();
        log->push(new Event("General", "a", "", m_now));
        QCOMPARE(log->events().size(), 1);
        QCOMPARE(visibleNames(*log), QStringList({"a"}));
        QVERIFY(g_messages.contains("[EventManager] WARN: Could not save events : " + path() +
                                    ", the events are kept in memory only"));
    }

    // The log is written beside the old file and renamed over it, so a crash mid-write leaves
    // the old log whole; nothing is left behind.
    void rewriteReplacesFile()
    {
        writeNumbered(10);
        auto log = open();
        // The inode of the file before the push.
        struct stat before = {};
        QCOMPARE(::stat(QFile::encodeName(path()).constData(), &before), 0);

        log->push(new Event("General", "a", "", m_now));

        struct stat after = {};
        QCOMPARE(::stat(QFile::encodeName(path()).constData(), &after), 0);
        // A new inode means a new file was renamed into place rather than the old one rewritten.
        QVERIFY(before.st_ino != after.st_ino);
        // Hidden files are listed too, so any leftover temporary file would show up here.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList({"events.ini", "gui.conf"}));
        QCOMPARE(fileNames().size(), 11);
    }

    void emptyPushIgnored()
    {
        auto log = open();
        SignalRecorder rec(log.get());
        // A null push is logged and ignored; pushing the same pointer twice keeps it once, so the
        // only signal is from the first push of a.
        log->push(nullptr);
        auto* a = new Event("General", "a", "", m_now);
        log->push(a);
        log->push(a);
        QCOMPARE(rec.names(), QStringList({"dataChanged"}));
        QCOMPARE(log->events().size(), 1);
        QVERIFY(g_messages.contains("[EventManager] WARN: Ignoring an empty event"));
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestEventManager)
#include "tst_eventmanager.moc"
