// The real binary under SIGTERM and SIGINT: it leaves through its orderly exit path, exit code 0.
#include "support/BrokerFixture.h"
#include "support/ProgramConfig.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

// Starts the application binary as a child process against a local broker and sends it signals.
class TestExitSignals : public QObject
{
    Q_OBJECT
private slots:
    void signalsTakeTheOrderlyExit_data();
    void signalsTakeTheOrderlyExit();
};

void TestExitSignals::signalsTakeTheOrderlyExit_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("times");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("SIGTERM") << int(SIGTERM) << 1 << QStringList{"[GUIManager] Exiting on SIGTERM"};
    QTest::newRow("SIGINT") << int(SIGINT) << 1 << QStringList{"[GUIManager] Exiting on SIGINT"};
    // A second SIGINT still ends with exit code 0 and adds its own line.
    QTest::newRow("SIGINT twice") << int(SIGINT) << 2
                                  << QStringList{"[GUIManager] Exiting on SIGINT",
                                                 "[GUIManager] SIGINT again : exiting now"};
}

void TestExitSignals::signalsTakeTheOrderlyExit()
{
    QFETCH(int, signal);
    QFETCH(int, times);
    QFETCH(QStringList, lines);
    BrokerFixture broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    QTemporaryDir dir;
    // The config in the temporary directory points the application at this broker's port, and the
    // process runs from that directory.
    QVERIFY(writeProgramConfig(QDir(dir.path()), broker.port()));
    QProcess app;
    app.setWorkingDirectory(dir.path());
    app.start(KESTREL_APP, {"-e"});
    // Running and connected: it answers a request.
    BrokerSubscriber info(broker, "tessel/ui/info");
    QVERIFY(info.start());
    // Repeats the request up to 50 times, 200 ms each, since the application may not be subscribed
    // when the first one is sent.
    for (int i = 0; i < 50 && info.count() == 0; ++i) {
        broker.publish("tessel/ui/info/get", "{}");
        info.waitForCount(1, 200);
    }
    // On failure the application's error output is shown.
    QVERIFY2(info.count() > 0, app.readAllStandardError().constData());

    for (int i = 0; i < times; ++i) {
        QVERIFY(::kill(pid_t(app.processId()), signal) == 0);
        // The pause lets the application handle each signal before the next one arrives.
        QTest::qWait(100);
    }
    // Waits up to 10 s for the process to end.
    QTRY_COMPARE_WITH_TIMEOUT(app.state(), QProcess::NotRunning, 10000);
    const QString err = QString::fromUtf8(app.readAllStandardError());
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);
    for (const QString& line : lines)
        QVERIFY2(err.contains(line + "\n"), qPrintable(err.right(2000)));
}

QTEST_GUILESS_MAIN(TestExitSignals)
#include "tst_exitsignals.moc"
