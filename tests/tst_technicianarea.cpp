// Leaving the technician's area, through the real manager, its window and a broker: whichever way
// the session ends, every page above the menu is gone (with the diagnostics cycle and the board's
// live readings it started), the pop-ups are closed and the keyboard is down.
// And the readers over a visit, with the device simulator on the broker.
#include "Common/Config.h"
#include "GUIManager.h"
#include "support/BrokerFixture.h"
#include "support/ItemFinder.h"
#include "support/SimulatorProcess.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QByteArray kIgnitionOn = R"({"service": true, "device": {"active": true, "ignition": true}})";
const QByteArray kIgnitionOff = R"({"service": true, "device": {"active": true, "ignition": false}})";

} // namespace

class TestTechnicianArea : public QObject
{
    Q_OBJECT
private slots:
    void leaving_data();
    void leaving();
    void readersOverTheVisit_data();
    void readersOverTheVisit();
};

void TestTechnicianArea::leaving_data()
{
    QTest::addColumn<int>("entry"); // index in the settings menu
    QTest::addColumn<QString>("way");
    for (const auto& [entry, page] : {std::pair{1, "diagnostics"}, std::pair{4, "display"}}) {
        for (const char* way : {"logout", "expiry", "ignition off"})
            QTest::addRow("%s, %s", page, way) << entry << QString(way);
    }
}

void TestTechnicianArea::leaving()
{
    QFETCH(int, entry);
    QFETCH(QString, way);

    BrokerFixture broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    QTemporaryDir dir;
    QFile serial(dir.filePath("serialnumber"));
    QVERIFY(serial.open(QIODevice::WriteOnly));
    serial.write("K20261213");
    serial.close();
    Config config(dir.filePath("gui.conf"), GUIManager::Defaults);
    config.addOverrides({{"mqtt/host", broker.host()},
                         {"mqtt/port", int(broker.port())},
                         {"log/stderr", false},
                         {"log/syslog", false}});
    config.set("gui/deviceId", dir.filePath("serialnumber"));
    GUIManager manager(config, dir.filePath("events.ini"));
    manager.load();
    auto* window = qobject_cast<QQuickWindow*>(manager.engine().rootObjects().value(0));
    QVERIFY(window);
    QTRY_VERIFY_WITH_TIMEOUT(manager.mqtt().isConnected(), 5000);
    QVERIFY(broker.publish("tessel/board/status", kIgnitionOn));
    QTRY_VERIFY(manager.board().ignition());

    // As the clock's taps would: the PIN page takes the grant and opens the settings.
    manager.setMaintenanceScreen();
    QTRY_COMPARE(manager.screen(), QString("Login"));
    manager.settingsLoginRequest(config.get("gui/settingsPin").toString());
    QTRY_COMPARE(manager.screen(), QString("Settings"));
    QQuickItem* shellLoader = findItem(window->contentItem(), "screen_Settings");
    QVERIFY(shellLoader);
    auto* shell = shellLoader->property("item").value<QQuickItem*>();
    QVERIFY(shell);
    auto* stack = shell->property("stack").value<QQuickItem*>();
    QVERIFY(stack);

    BrokerSubscriber requests(broker, "tessel/board/status/get");
    QVERIFY(requests.start());
    QVariant opened;
    QVERIFY(QMetaObject::invokeMethod(shell, "open", Q_RETURN_ARG(QVariant, opened), Q_ARG(QVariant, entry)));
    QVERIFY(opened.toBool());
    QCOMPARE(stack->property("depth").toInt(), 2);
    if (entry == 1)
        QVERIFY(manager.diagnostics()->running());
    else
        QVERIFY2(requests.waitForCount(2, 4000), "the display page reads the board live");
    QVERIFY(QMetaObject::invokeMethod(shell, "askConfirmation", Q_ARG(QVariant, "reboot")));
    auto* confirm = shell->findChild<QObject*>("confirmPopup");
    QVERIFY(confirm);
    QTRY_VERIFY(confirm->property("opened").toBool());

    if (way == "logout")
        manager.settingsLogoutRequest();
    else if (way == "expiry")
        QVERIFY(QMetaObject::invokeMethod(&manager.session(), "onExpired"));
    else
        QVERIFY(broker.publish("tessel/board/status", kIgnitionOff));

    QTRY_VERIFY(manager.screen() != "Settings");
    QVERIFY(!manager.session().sessionActive());
    QTRY_COMPARE(stack->property("depth").toInt(), 1);
    QTRY_VERIFY(!manager.diagnostics()->running());
    QTRY_VERIFY(!confirm->property("visible").toBool());
    QVERIFY(!QGuiApplication::inputMethod()->isVisible());
    // No live readings any more: the board is not asked again.
    requests.clear();
    QTest::qWait(1500);
    QCOMPARE(requests.count(), 0);
}

void TestTechnicianArea::readersOverTheVisit_data()
{
    QTest::addColumn<QString>("popup"); // the reader test open when the visit ends, or none
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("readersAfter");
    QTest::newRow("nothing open, logout") << QString() << "logout" << true;
    QTest::newRow("card test open, expiry") << "cardTestPopup"
                                            << "expiry" << true;
    QTest::newRow("barcode test open, expiry") << "barcodeTestPopup"
                                               << "expiry" << true;
    QTest::newRow("configuration barcode open, expiry") << "barcodePopup"
                                                        << "expiry" << true;
    QTest::newRow("card test open, ignition off") << "cardTestPopup"
                                                  << "ignition off" << false;
}

// The device simulator plays the readers: they refuse passengers for the length of a technician's
// visit, serve the diagnostics' tests and the configuration barcode while those are open, and are
// back in the idle screen's hands afterwards, whatever was left open.
void TestTechnicianArea::readersOverTheVisit()
{
    QFETCH(QString, popup);
    QFETCH(QString, way);
    QFETCH(bool, readersAfter);

    BrokerFixture broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    SimulatorProcess sim(KESTREL_SIM);
    QVERIFY(sim.start(broker.port()));
    QTemporaryDir dir;
    QFile serial(dir.filePath("serialnumber"));
    QVERIFY(serial.open(QIODevice::WriteOnly));
    serial.write("K20261213");
    serial.close();
    Config config(dir.filePath("gui.conf"), GUIManager::Defaults);
    config.addOverrides({{"mqtt/host", broker.host()},
                         {"mqtt/port", int(broker.port())},
                         {"log/stderr", false},
                         {"log/syslog", false}});
    config.set("gui/deviceId", dir.filePath("serialnumber"));
    GUIManager manager(config, dir.filePath("events.ini"));
    manager.load();
    auto* window = qobject_cast<QQuickWindow*>(manager.engine().rootObjects().value(0));
    QVERIFY(window);
    ValidatorRfid* rfid = manager.validator().rfid();
    ValidatorBarcode* barcode = manager.validator().barcode();
    const auto reading = [&] { return rfid->enabled() && barcode->enabled(); };
    const auto refusing = [&] { return !rfid->enabled() && !barcode->enabled(); };
    QTRY_COMPARE_WITH_TIMEOUT(manager.screen(), QString("ScanScreens"), 10000);
    QTRY_VERIFY(reading());

    manager.setMaintenanceScreen();
    QTRY_COMPARE(manager.screen(), QString("Login"));
    manager.settingsLoginRequest(config.get("gui/settingsPin").toString());
    QTRY_COMPARE(manager.screen(), QString("Settings"));
    QTRY_VERIFY(refusing());
    int from = sim.output().size();
    sim.command("valid journeys");
    QVERIFY(sim.waitForOutput("[Sim] WARN: Card reader not reading: no result", from));
    sim.command("valid barcode");
    QVERIFY(sim.waitForOutput("[Sim] WARN: Barcode reader not reading: no result", from));

    if (!popup.isEmpty()) {
        QQuickItem* shellLoader = findItem(window->contentItem(), "screen_Settings");
        QVERIFY(shellLoader);
        auto* shell = shellLoader->property("item").value<QQuickItem*>();
        QVERIFY(shell);
        QObject* owner = shell;
        if (popup != "barcodePopup") {
            QVariant opened;
            QVERIFY(
                QMetaObject::invokeMethod(shell, "open", Q_RETURN_ARG(QVariant, opened), Q_ARG(QVariant, 1)));
            QVERIFY(opened.toBool());
            owner =
                shell->property("stack").value<QQuickItem*>()->property("currentItem").value<QQuickItem*>();
            QVERIFY(owner);
        }
        auto* test = owner->findChild<QObject*>(popup);
        QVERIFY(test);
        QVERIFY(QMetaObject::invokeMethod(test, "open"));
        from = sim.output().size();
        if (popup == "cardTestPopup") {
            QTRY_VERIFY(rfid->enabled());
            sim.command("card");
            QTRY_VERIFY(test->property("text").toString().startsWith("CARD DETECTED"));
        } else if (popup == "barcodeTestPopup") {
            QTRY_VERIFY(barcode->enabled());
            // A scanned ticket ends the test, and the reader goes off with it.
            sim.command("valid barcode");
            QTRY_COMPARE(manager.diagnostics()->property("barcodeScan").toString(), QString("OK"));
            QTRY_VERIFY(!test->property("visible").toBool());
            QTRY_VERIFY(!barcode->enabled());
            QVERIFY(QMetaObject::invokeMethod(test, "open"));
            QTRY_VERIFY(barcode->enabled());
        } else {
            QTRY_VERIFY(barcode->enabled());
            sim.command("maintenance");
            QTRY_VERIFY(test->property("text").toString().startsWith("CONFIGURATION APPLIED"));
        }
        QVERIFY(test->property("visible").toBool());
    }

    if (way == "logout")
        manager.settingsLogoutRequest();
    else if (way == "expiry")
        QVERIFY(QMetaObject::invokeMethod(&manager.session(), "onExpired"));
    else
        sim.command("ignition off");
    QTRY_COMPARE(manager.screen(), QString(readersAfter ? "ScanScreens" : "ScreenSaver"));
    // The pages and pop-ups of the settings go after the screen has changed: what they do on
    // their way out must not undo the idle screen's choice.
    if (readersAfter) {
        QTRY_VERIFY(reading());
        QTest::qWait(1000);
        QVERIFY(reading());
        sim.command("valid journeys");
        QTRY_COMPARE(manager.screen(), QString("Valid"));
    } else {
        QTRY_VERIFY(refusing());
        QTest::qWait(1000);
        QVERIFY(refusing());
    }
}

QTEST_MAIN(TestTechnicianArea)
#include "tst_technicianarea.moc"
