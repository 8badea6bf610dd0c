// What the event list of the settings screens reads from an event.
#include "Model/Event.h"

#include <QTest>

class TestEvent : public QObject
{
    Q_OBJECT

private slots:
    void propertiesAsTheListReadsThem_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("Event") << "Event";
        QTest::newRow("EventLogin") << "EventLogin";
        QTest::newRow("EventLogout") << "EventLogout";
    }
    void propertiesAsTheListReadsThem()
    {
        QFETCH(QString, kind);
        const QDateTime at(QDate(2024, 6, 12), QTime(9, 15, 30, 250));
        std::unique_ptr<Event> event;
        if (kind == "EventLogin")
            event = std::make_unique<EventLogin>("General", "Maintenance login", "line 1\nline 2", at);
        else if (kind == "EventLogout")
            event = std::make_unique<EventLogout>("General", "Maintenance login", "line 1\nline 2", at);
        else
            event = std::make_unique<Event>("General", "Maintenance login", "line 1\nline 2", at);

        // The kinds add no meta object: to the user interface every one is an Event.
        QCOMPARE(event->metaObject(), &Event::staticMetaObject);
        QCOMPARE(event->property("category").toString(), QString("General"));
        QCOMPARE(event->property("name").toString(), QString("Maintenance login"));
        QCOMPARE(event->property("description").toString(), QString("line 1\nline 2"));
        QCOMPARE(event->property("timestamp").toDateTime(), at);
        for (const char* name : {"category", "name", "description", "timestamp"}) {
            const QMetaProperty property =
                event->metaObject()->property(event->metaObject()->indexOfProperty(name));
            QVERIFY2(!property.isWritable(), name);
            QVERIFY2(property.hasNotifySignal(), name);
        }
    }

    void emptyEvent()
    {
        QObject parent;
        Event event(&parent);
        QCOMPARE(event.parent(), &parent);
        QVERIFY(event.category().isEmpty());
        QVERIFY(event.name().isEmpty());
        QVERIFY(event.description().isEmpty());
        QVERIFY(!event.timestamp().isValid());
    }
};

QTEST_GUILESS_MAIN(TestEvent)
#include "tst_event.moc"
