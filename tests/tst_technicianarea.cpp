// Leaving the technician's area, through the real manager, its window and a broker: whichever way
// the session ends, every page above the menu is gone (with the diagnostics cycle and the board's
// live readings it started), the pop-ups are closed and the keyboard is down.
// And the readers over a visit, with the device simulator on the broker: whatever was open, lost
// on the way or switched on elsewhere, and across broker returns and restarts.
#include "Common/Config.h"
#include "GUIManager.h"
#include "support/BrokerFixture.h"
#include "support/ItemFinder.h"
#include "support/ProgramConfig.h"
#include "support/SimulatorProcess.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const QByteArray kIgnitionOn = R"({"service": true, "device": {"active": true, "ignition": true}})";
const QByteArray kIgnitionOff = R"({"service": true, "device": {"active": true, "ignition": false}})";

// The program with its window on a broker of its own, the technician logged in.
struct Area
{
    BrokerFixture broker;
    QTemporaryDir dir;
    std::unique_ptr<Config> config;
    std::unique_ptr<GUIManager> manager;
    QQuickWindow* window = nullptr;
    QQuickItem* shell = nullptr;
    QQuickItem* stack = nullptr;
};

// The simulated device on its broker, and the program with its window.
struct Device
{
    BrokerFixture broker;
    std::unique_ptr<SimulatorProcess> sim;
    QTemporaryDir dir;
    std::unique_ptr<Config> config;
    std::unique_ptr<GUIManager> manager;

    ValidatorRfid* rfid() { return manager->validator().rfid(); }
    ValidatorBarcode* barcode() { return manager->validator().barcode(); }
    // As the readers last reported themselves.
    bool reading() { return rfid()->enabled() && barcode()->enabled(); }
    bool refusing() { return !rfid()->enabled() && !barcode()->enabled(); }
};

} // namespace

class TestTechnicianArea : public QObject
{
    Q_OBJECT
private slots:
    void leaving_data();
    void leaving();
    void leavingWithTheBarcodePopupOpen_data();
    void leavingWithTheBarcodePopupOpen();
    void readersOverTheVisit_data();
    void readersOverTheVisit();
    void readersAfterTheBrokerReturns_data();
    void readersAfterTheBrokerReturns();
    void readerSwitchedOnDuringTheVisit();
    void restartDuringTheVisit();
    void readerTestOpenWhenTheSessionExpires_data();
    void readerTestOpenWhenTheSessionExpires();

private:
    void enter(Area& area);
    void startDevice(Device& device);
    void startProgram(Device& device);
    void login(Device& device);
    void leave(Area& area, const QString& way);
    void tapItem(Area& area, const char* objectName);
};

void TestTechnicianArea::enter(Area& area)
{
    QVERIFY2(area.broker.start(), qPrintable(area.broker.errorString()));
    area.config = std::make_unique<Config>(area.dir.filePath("gui.conf"), GUIManager::Defaults);
    QVERIFY(configureInProcess(*area.config, QDir(area.dir.path()), area.broker, "K20261213"));
    area.manager = std::make_unique<GUIManager>(*area.config, area.dir.filePath("events.ini"));
    GUIManager& manager = *area.manager;
    manager.load();
    area.window = qobject_cast<QQuickWindow*>(manager.engine().rootObjects().value(0));
    QVERIFY(area.window);
    QTRY_VERIFY_WITH_TIMEOUT(manager.mqtt().isConnected(), 5000);
    QVERIFY(area.broker.publish("tessel/board/status", kIgnitionOn));
    QTRY_VERIFY(manager.board().ignition());

    // As the clock's taps would: the PIN page takes the grant and opens the settings.
    manager.setMaintenanceScreen();
    QTRY_COMPARE(manager.screen(), QString("Login"));
    manager.settingsLoginRequest(area.config->get("gui/settingsPin").toString());
    QTRY_COMPARE(manager.screen(), QString("Settings"));
    QQuickItem* shellLoader = findItem(area.window->contentItem(), "screen_Settings");
    QVERIFY(shellLoader);
    area.shell = shellLoader->property("item").value<QQuickItem*>();
    QVERIFY(area.shell);
    area.stack = area.shell->property("stack").value<QQuickItem*>();
    QVERIFY(area.stack);
}

void TestTechnicianArea::leave(Area& area, const QString& way)
{
    GUIManager& manager = *area.manager;
    if (way == "logout")
        manager.settingsLogoutRequest();
    else if (way == "expiry")
        QVERIFY(QMetaObject::invokeMethod(&manager.session(), "onExpired"));
    else
        QVERIFY(area.broker.publish("tessel/board/status", kIgnitionOff));

    QTRY_VERIFY(manager.screen() != "Settings");
    QVERIFY(!manager.session().sessionActive());
    QTRY_COMPARE(area.stack->property("depth").toInt(), 1);
}

void TestTechnicianArea::tapItem(Area& area, const char* objectName)
{
    QQuickItem* item = area.shell->findChild<QQuickItem*>(objectName);
    QVERIFY2(item, objectName);
    QTRY_VERIFY2(item->isVisible() && item->isEnabled(), objectName);
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(area.window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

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

    Area area;
    enter(area);
    if (QTest::currentTestFailed())
        return;
    GUIManager& manager = *area.manager;
    QQuickItem* shell = area.shell;
    QQuickItem* stack = area.stack;

    BrokerSubscriber requests(area.broker, "tessel/board/status/get");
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

    leave(area, way);
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY(!manager.diagnostics()->running());
    QTRY_VERIFY(!confirm->property("visible").toBool());
    QVERIFY(!QGuiApplication::inputMethod()->isVisible());
    // No live readings any more: the board is not asked again.
    requests.clear();
    QTest::qWait(1500);
    QCOMPARE(requests.count(), 0);
}

void TestTechnicianArea::leavingWithTheBarcodePopupOpen_data()
{
    QTest::addColumn<bool>("online"); // else the validator reports nothing: out of order
    QTest::addColumn<QString>("way");
    for (bool online : {false, true}) {
        for (const char* way : {"logout", "expiry", "ignition off"})
            QTest::addRow("%s, %s", online ? "online" : "out of order", way) << online << QString(way);
    }
}

void TestTechnicianArea::leavingWithTheBarcodePopupOpen()
{
    QFETCH(bool, online);
    QFETCH(QString, way);

    Area area;
    enter(area);
    if (QTest::currentTestFailed())
        return;
    GUIManager& manager = *area.manager;
    if (online) {
        // Both readers reading, as on the passenger screens before the visit.
        QVERIFY(area.broker.publish(
            "tessel/zuv/status",
            R"({"service": true, "state": {"hasRfid": true, "hasRoute": true, "hasQr": true, "hasObu": true},
                "device": {"rfid": {"active": true, "state": 2}, "barcode": {"active": true, "enabled": true}}})"));
        QTRY_COMPARE(manager.validator().status(), QString("online"));
    }
    BrokerSubscriber reader(area.broker, QStringList{"tessel/barcode/enable", "tessel/barcode/disable"});
    QVERIFY(reader.start());

    // Options, "Scan Config QR": the pop-up has the barcode reader read.
    tapItem(area, "optionsButton");
    auto* options = area.shell->findChild<QObject*>("optionsMenu");
    QVERIFY(options);
    QTRY_VERIFY(options->property("opened").toBool());
    tapItem(area, "scanConfig");
    auto* popup = area.shell->findChild<QObject*>("barcodePopup");
    QVERIFY(popup);
    QTRY_VERIFY(popup->property("opened").toBool());
    if (!online) {
        QVERIFY(reader.waitForTopic("tessel/barcode/enable"));
        // The reader says it reads, as the device does after the request.
        QVERIFY(area.broker.publish(
            "tessel/zuv/status",
            R"({"service": true, "device": {"barcode": {"active": true, "enabled": true}}})"));
    }
    QTRY_VERIFY(manager.validator().barcode()->enabled());
    reader.clear();

    leave(area, way);
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY(!popup->property("visible").toBool());
    // The pop-up's own request comes after its closing transition.
    QTest::qWait(1000);
    const QList<BrokerSubscriber::Message> requests = reader.messages();
    const QString last = requests.isEmpty() ? QString("none") : requests.last().topic;
    if (online && way != "ignition off") {
        // Back on the passenger screen, which asked the reader to read: the pop-up going must not
        // stop it.
        QVERIFY2(last != "tessel/barcode/disable",
                 "the passenger screen shows with the barcode reader stopped");
    } else {
        QCOMPARE(last, QString("tessel/barcode/disable"));
    }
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
    Config config(dir.filePath("gui.conf"), GUIManager::Defaults);
    QVERIFY(configureInProcess(config, QDir(dir.path()), broker, "K20261213"));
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

void TestTechnicianArea::startDevice(Device& device)
{
    QVERIFY2(device.broker.start(), qPrintable(device.broker.errorString()));
    device.sim = std::make_unique<SimulatorProcess>(KESTREL_SIM);
    QVERIFY(device.sim->start(device.broker.port()));
    device.config = std::make_unique<Config>(device.dir.filePath("gui.conf"), GUIManager::Defaults);
    QVERIFY(configureInProcess(*device.config, QDir(device.dir.path()), device.broker, "K20261213"));
    startProgram(device);
}

void TestTechnicianArea::startProgram(Device& device)
{
    device.manager = std::make_unique<GUIManager>(*device.config, device.dir.filePath("events.ini"));
    device.manager->load();
    QVERIFY(device.manager->engine().rootObjects().value(0));
    QTRY_COMPARE_WITH_TIMEOUT(device.manager->screen(), QString("ScanScreens"), 10000);
    QTRY_VERIFY(device.reading());
}

void TestTechnicianArea::login(Device& device)
{
    GUIManager& manager = *device.manager;
    manager.setMaintenanceScreen();
    QTRY_COMPARE(manager.screen(), QString("Login"));
    manager.settingsLoginRequest(device.config->get("gui/settingsPin").toString());
    QTRY_COMPARE(manager.screen(), QString("Settings"));
}

void TestTechnicianArea::readersAfterTheBrokerReturns_data()
{
    QTest::addColumn<bool>("loginWhileAway"); // else logged in before and out while away
    QTest::newRow("login while the broker is away") << true;
    QTest::newRow("logout while the broker is away") << false;
}

// A request made while the broker is away goes nowhere: once it is back, the readers are asked
// again for what the rule wants by then.
void TestTechnicianArea::readersAfterTheBrokerReturns()
{
    QFETCH(bool, loginWhileAway);
    Device device;
    startDevice(device);
    if (QTest::currentTestFailed())
        return;
    GUIManager& manager = *device.manager;
    if (!loginWhileAway) {
        login(device);
        QTRY_VERIFY(device.refusing());
    }

    device.broker.stop();
    QTRY_VERIFY(!manager.mqtt().isConnected());
    if (loginWhileAway) {
        QTRY_COMPARE(manager.screen(), QString("OutOfOrder"));
        login(device);
    } else {
        manager.settingsLogoutRequest();
        QCOMPARE(manager.screen(), QString("OutOfOrder"));
    }

    int from = device.sim->output().size();
    QVERIFY2(device.broker.restart(), qPrintable(device.broker.errorString()));
    QVERIFY(device.sim->waitForOutput("[Sim] Connected to broker", from));
    QTRY_VERIFY_WITH_TIMEOUT(manager.mqtt().isConnected(), 10000);
    // Both ends are back: the readers follow within a second.
    if (loginWhileAway) {
        QTRY_VERIFY_WITH_TIMEOUT(device.refusing(), 1000);
        from = device.sim->output().size();
        device.sim->command("valid journeys");
        QVERIFY(device.sim->waitForOutput("[Sim] WARN: Card reader not reading: no result", from));
        QCOMPARE(manager.screen(), QString("Settings"));
    } else {
        QTRY_COMPARE(manager.screen(), QString("ScanScreens"));
        QTRY_VERIFY_WITH_TIMEOUT(device.reading(), 1000);
        device.sim->command("valid journeys");
        QTRY_COMPARE(manager.screen(), QString("Valid"));
    }
}

// A reader that starts reading on its own during a visit (another client's request, a service
// restart) is told to stop: the rule holds on every report, not only when something here changes.
void TestTechnicianArea::readerSwitchedOnDuringTheVisit()
{
    Device device;
    startDevice(device);
    if (QTest::currentTestFailed())
        return;
    login(device);
    QTRY_VERIFY(device.refusing());

    int from = device.sim->output().size();
    QVERIFY(device.broker.publish("tessel/rfid/enable", R"({"autoread": true})"));
    QVERIFY(device.broker.publish("tessel/barcode/enable", QByteArray()));
    QVERIFY(device.sim->waitForOutput("[Sim] Card reader enabled", from));
    QVERIFY(device.sim->waitForOutput("[Sim] Barcode reader enabled", from));
    QTRY_VERIFY(device.refusing());
    from = device.sim->output().size();
    device.sim->command("valid journeys");
    QVERIFY(device.sim->waitForOutput("[Sim] WARN: Card reader not reading: no result", from));
    device.sim->command("valid barcode");
    QVERIFY(device.sim->waitForOutput("[Sim] WARN: Barcode reader not reading: no result", from));
    QCOMPARE(device.manager->screen(), QString("Settings"));
}

// The session is not kept over a restart: the program that comes back serves passengers, and the
// readers the visit switched off are switched on again.
void TestTechnicianArea::restartDuringTheVisit()
{
    Device device;
    startDevice(device);
    if (QTest::currentTestFailed())
        return;
    login(device);
    QTRY_VERIFY(device.refusing());

    device.manager.reset();
    startProgram(device);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(!device.manager->sessionActive());
    device.sim->command("valid journeys");
    QTRY_COMPARE(device.manager->screen(), QString("Valid"));
}

void TestTechnicianArea::readerTestOpenWhenTheSessionExpires_data()
{
    QTest::addColumn<QString>("status"); // the simulator's validator status during the visit
    QTest::addColumn<QString>("screen"); // shown after the session
    QTest::newRow("init") << "init"
                          << "Busy";
    QTest::newRow("out of service") << "out-of-service"
                                    << "OutOfService";
    QTest::newRow("offline") << "offline"
                             << "OutOfOrder";
}

// The diagnostics' card test has the reader on; the session expires with it open, on a validator
// that serves nobody: the pop-up goes with the settings page, and the reader goes off.
void TestTechnicianArea::readerTestOpenWhenTheSessionExpires()
{
    QFETCH(QString, status);
    QFETCH(QString, screen);
    Device device;
    startDevice(device);
    if (QTest::currentTestFailed())
        return;
    GUIManager& manager = *device.manager;
    login(device);
    device.sim->command("status " + status);
    QTRY_COMPARE(manager.validator().status(), status);
    QTRY_VERIFY(device.refusing());

    auto* window = qobject_cast<QQuickWindow*>(manager.engine().rootObjects().value(0));
    QVERIFY(window);
    QQuickItem* shellLoader = findItem(window->contentItem(), "screen_Settings");
    QVERIFY(shellLoader);
    auto* shell = shellLoader->property("item").value<QQuickItem*>();
    QVERIFY(shell);
    QVariant opened;
    QVERIFY(QMetaObject::invokeMethod(shell, "open", Q_RETURN_ARG(QVariant, opened), Q_ARG(QVariant, 1)));
    QVERIFY(opened.toBool());
    auto* page = shell->property("stack").value<QQuickItem*>()->property("currentItem").value<QQuickItem*>();
    QVERIFY(page);
    QPointer<QObject> popup = page->findChild<QObject*>("cardTestPopup");
    QVERIFY(popup);
    QVERIFY(QMetaObject::invokeMethod(popup, "open"));
    QTRY_VERIFY(device.rfid()->enabled());
    QVERIFY(!device.barcode()->enabled());

    QVERIFY(QMetaObject::invokeMethod(&manager.session(), "onExpired"));
    QTRY_COMPARE(manager.screen(), screen);
    QTRY_VERIFY(!popup || !popup->property("visible").toBool());
    QTRY_VERIFY(device.refusing());
    QTest::qWait(1000);
    QVERIFY(device.refusing());
}

QTEST_MAIN(TestTechnicianArea)
#include "tst_technicianarea.moc"
