// The real program on a real X server when its world goes away: the broker dies and comes back,
// the vehicle's ignition goes off and on.
#include "support/E2eDevice.h"
#include "support/ScreenPixels.h"

#include <QtTest>

class TestE2eOutages : public QObject
{
    Q_OBJECT
private slots:
    void brokerKilledAndRestarted();
    void ignitionOffShutsDownUnlessOnAgain();
};

void TestE2eOutages::brokerKilledAndRestarted()
{
    E2eDevice device("outage-broker", KESTREL_APP, KESTREL_SIM);
    QVERIFY2(device.start(), qPrintable(device.errorString()));
    KestrelWindow& window = device.window();
    QVERIFY2(window.waitForScreen("ScanScreens", 0, 60000), qPrintable(window.errorString()));

    int from = window.mark();
    device.broker().stop();
    QVERIFY2(window.waitForScreen("OutOfOrder", from), qPrintable(window.errorString()));

    from = window.mark();
    const int simFrom = device.sim().output().size();
    QVERIFY2(device.broker().restart(), qPrintable(device.broker().errorString()));
    // Program and device find the broker again by themselves; the device reports its state anew.
    QVERIFY2(window.waitForScreen("ScanScreens", from), qPrintable(window.errorString()));
    QVERIFY2(device.sim().waitForOutput("[Sim] Connected to broker", simFrom),
             qPrintable(device.sim().output()));

    from = window.mark();
    device.sim().command("valid journeys");
    QVERIFY2(window.waitForScreen("Valid", from), qPrintable(window.errorString()));
}

void TestE2eOutages::ignitionOffShutsDownUnlessOnAgain()
{
    E2eDevice device("outage-ignition", KESTREL_APP, KESTREL_SIM);
    E2eDevice::Options options;
    options.shutdownDelaySec = 5;
    QVERIFY2(device.start(options), qPrintable(device.errorString()));
    KestrelWindow& window = device.window();
    QVERIFY2(window.waitForScreen("ScanScreens", 0, 60000), qPrintable(window.errorString()));
    BrokerSubscriber power(device.broker(), "tessel/inspector/power/#");
    QVERIFY(power.start());
    const QString shutdownTopic = "tessel/inspector/power/shutdown/request/1";

    // Off, then on again within the delay: no shutdown.
    int from = window.mark();
    device.sim().command("ignition off");
    QVERIFY2(window.waitForScreen("ScreenSaver", from), qPrintable(window.errorString()));
    QVERIFY(window.waitForLine("Scheduling System shutdown in : 5 sec(s)", from) >= 0);
    from = window.mark();
    device.sim().command("ignition on");
    QVERIFY2(window.waitForScreen("ScanScreens", from), qPrintable(window.errorString()));
    QVERIFY(window.waitForLine("Aborting System shutdown", from) >= 0);
    // Past the delay and the request's own 2 s: nothing was asked.
    QTest::qWait(8000);
    QVERIFY2(power.messages(shutdownTopic).isEmpty(), "shutdown requested although the ignition came back");
    QVERIFY(window.waitForLine("Requesting System shutdown", from, 0) < 0);

    // Off for good: the shutdown request after the configured delay.
    from = window.mark();
    device.sim().command("ignition off");
    QVERIFY2(window.waitForScreen("ScreenSaver", from), qPrintable(window.errorString()));
    const int scheduled = window.waitForLine("Scheduling System shutdown in : 5 sec(s)", from);
    QVERIFY(scheduled >= 0);
    QVERIFY2(power.waitForTopic(shutdownTopic, 20000), qPrintable(window.lines().mid(from).join('\n')));
    const int requested = window.waitForLine("Requesting System shutdown", from);
    QVERIFY(requested >= 0);
    const double waited = window.stamp(requested) - window.stamp(scheduled);
    // Qt lets a coarse timer fire up to 5 % early.
    QVERIFY2(waited >= 4.75 && waited < 7, qPrintable(QString("shutdown requested after %1 s").arg(waited)));
    // The program says so on the screen while the system goes down.
    QVERIFY2(window.waitForScreen("Busy", requested), qPrintable(window.errorString()));
}

QTEST_GUILESS_MAIN(TestE2eOutages)
#include "tst_e2e_outages.moc"
