// The requests to one reader, decided without a broker: what goes out for what is wanted, what the
// reader reported and the time, how long a request waits to be shown, and the back-off's cap.
#include "Peripheral/ReaderRequests.h"

#include <QtTest>

using manager::ReaderRequests;

class TestReaderRequests : public QObject
{
    Q_OBJECT
private slots:
    void decisions_data();
    void decisions();
};

void TestReaderRequests::decisions_data()
{
    // Steps at a time in ms: "want on|off" decides for a new wish, "look" decides again for the
    // wish in force (as the retry timer does), "report on|off" is the reader's report, "lost" the
    // connection's loss. A decision to send counts as sent, unless the wish ends in "!" (the
    // broker took nothing). Each decision is one of "enable", "disable", "wait <ms>" or "-".
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("decisions");

    QTest::newRow("first request at once") << QStringList{"0 want on"} << QStringList{"enable"};
    QTest::newRow("no report yet counts as off") << QStringList{"0 want off"} << QStringList{"-"};
    QTest::newRow("as reported, nothing asked")
        << QStringList{"0 report on", "0 want on"} << QStringList{"-"};
    QTest::newRow("shown, asked again")
        << QStringList{"0 want on", "10 report on", "20 want on"} << QStringList{"enable", "-"};

    // On its way: the opposite goes at once, the same waits for the report.
    QTest::newRow("opposite before the report")
        << QStringList{"0 want on", "10 want off"} << QStringList{"enable", "disable"};
    QTest::newRow("opposite of what was reported, before the next report")
        << QStringList{"0 report on", "0 want off", "10 want on"} << QStringList{"disable", "enable"};
    QTest::newRow("same again: the rest of the wait")
        << QStringList{"0 want on", "100 want on"} << QStringList{"enable", "wait 400"};
    QTest::newRow("a report that disagrees keeps the wait")
        << QStringList{"0 want on", "100 report off", "100 want on"} << QStringList{"enable", "wait 400"};
    QTest::newRow("sent again once the wait is over")
        << QStringList{"0 want on", "100 want on", "500 look"} << QStringList{"enable", "wait 400", "enable"};
    QTest::newRow("each repeat waits twice as long")
        << QStringList{"0 want on", "500 look", "600 want on", "1500 look"}
        << QStringList{"enable", "enable", "wait 900", "enable"};

    // The retry asks for what is wanted when it fires, not for what went out last.
    QTest::newRow("retry after a wish that could not be sent")
        << QStringList{"0 want on", "100 want on", "200 want off!", "500 look"}
        << QStringList{"enable", "wait 400", "disable", "disable"};

    // A report showing the request, or a lost connection, ends the wait and the back-off.
    QTest::newRow("shown, then changed on its own")
        << QStringList{"0 want on", "500 look", "600 report on", "700 report off", "700 want on"}
        << QStringList{"enable", "enable", "enable"};
    QTest::newRow("lost connection: asked at once when back")
        << QStringList{"0 want on", "100 lost", "100 want on"} << QStringList{"enable", "enable"};
    QTest::newRow("lost connection: the back-off starts over")
        << QStringList{"0 want on", "500 look", "600 lost", "600 want on", "700 want on"}
        << QStringList{"enable", "enable", "enable", "wait 400"};

    // Never answered: each wait twice the one before, up to 32 s, then 32 s on and on.
    QStringList steps{"0 want on"};
    QStringList decisions{"enable"};
    qint64 at = 0;
    for (const int wait : {500, 1000, 2000, 4000, 8000, 16000, 32000, 32000, 32000}) {
        at += wait;
        steps << QString("%1 look").arg(at - 1) << QString("%1 look").arg(at);
        decisions << "wait 1"
                  << "enable";
    }
    QTest::newRow("back-off up to 32 s") << steps << decisions;
}

void TestReaderRequests::decisions()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, decisions);
    ReaderRequests requests;
    bool wanted = false;
    bool reported = false;
    QStringList made;
    for (const QString& step : steps) {
        const QStringList parts = step.split(' ');
        const qint64 at = parts.at(0).toLongLong();
        const QString what = parts.at(1);
        if (what == "report") {
            reported = parts.at(2) == "on";
            requests.reported(reported);
            continue;
        }
        if (what == "lost") {
            requests.reset();
            continue;
        }
        if (what == "want")
            wanted = parts.at(2).startsWith("on");
        const ReaderRequests::Step next = requests.next(wanted, reported, at);
        switch (next.send) {
        case ReaderRequests::Send::Nothing:
            made << (next.lookAgainMsec < 0 ? QString("-") : QString("wait %1").arg(next.lookAgainMsec));
            break;
        case ReaderRequests::Send::Enable:
        case ReaderRequests::Send::Disable:
            made << (next.send == ReaderRequests::Send::Enable ? "enable" : "disable");
            if (!step.endsWith('!'))
                requests.sent(next.send == ReaderRequests::Send::Enable, at);
            break;
        }
    }
    QCOMPARE(made, decisions);
}

QTEST_APPLESS_MAIN(TestReaderRequests)
#include "tst_readerrequests.moc"
