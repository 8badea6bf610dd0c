// Renders every screen at 480 x 800, in English and in Greek, into PNG files:
// kestrel-gallery <output folder>. Passenger screens with representative transactions, then the
// technician's area after a real login, with the device simulator's states on a private broker.
// Needs OpenGL (Xvfb + Mesa), since the tinted symbols are shader effects.
#include "CommandLine.h"
#include "Common/Config.h"
#include "GUIManager.h"
#include "Model/Transaction.h"
#include "support/BrokerFixture.h"
#include "support/ItemFinder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QInputMethod>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

struct Shot
{
    QString file;
    QString screen;
    QByteArray transaction; // JSON of the validator's result, or empty
    std::function<void(QQuickWindow*)> prepare;
};

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QQuickItem* findItem(QQuickWindow* window, const QString& name)
{
    return findItem(window->contentItem(), name);
}

QObject* screenItem(QQuickWindow* window, const QString& screen)
{
    QQuickItem* loader = findItem(window, "screen_" + screen);
    return loader ? loader->property("item").value<QObject*>() : nullptr;
}

// A control's own click, as a tap would give it.
void click(QQuickWindow* window, const QString& name)
{
    if (QQuickItem* item = findItem(window, name))
        QMetaObject::invokeMethod(item, "clicked");
    else
        std::fprintf(stderr, "no item %s\n", qPrintable(name));
    wait(400); // pages slide in, pop-ups fade in
}

// Opens a settings menu entry from the menu.
void openEntry(QQuickWindow* window, int index)
{
    QObject* shell = screenItem(window, "Settings");
    QMetaObject::invokeMethod(shell, "reset");
    QVariant opened;
    QMetaObject::invokeMethod(shell, "open", Q_RETURN_ARG(QVariant, opened), Q_ARG(QVariant, index));
    wait(400);
}

QByteArray card(int type, const QByteArray& cardJson, const char* product = "Adult single")
{
    return R"({"result": true, "type": )" + QByteArray::number(type) + R"(, "fareProductName": ")" + product +
           R"(", "card": )" + cardJson + "}";
}

QList<Shot> technicianShots()
{
    return {
        {"Settings-menu",
         "Settings",
         {},
         [](QQuickWindow* w) { QMetaObject::invokeMethod(screenItem(w, "Settings"), "reset"); }},
        {"Settings-Validator", "Settings", {}, [](QQuickWindow* w) { openEntry(w, 0); }},
        {"Settings-ValidatorConfig",
         "Settings",
         {},
         [](QQuickWindow* w) {
             openEntry(w, 0);
             click(w, "configureButton");
         }},
        {"Settings-EventLog", "Settings", {}, [](QQuickWindow* w) { openEntry(w, 7); }},
        {"Settings-Diagnostics",
         "Settings",
         {},
         [](QQuickWindow* w) {
             openEntry(w, 1);
             wait(2500); // a few check cycles fill the table
         }},
        {"Settings-Network-General", "Settings", {}, [](QQuickWindow* w) { openEntry(w, 5); }},
        {"Settings-Network-Ethernet",
         "Settings",
         {},
         [](QQuickWindow* w) {
             openEntry(w, 5);
             click(w, "ethernetTab");
         }},
        {"Settings-EthernetConfig",
         "Settings",
         {},
         [](QQuickWindow* w) {
             openEntry(w, 5);
             click(w, "ethernetTab");
             click(w, "configureButton");
         }},
        {"Settings-Display", "Settings", {}, [](QQuickWindow* w) { openEntry(w, 4); }},
        {"Settings-Audio", "Settings", {}, [](QQuickWindow* w) { openEntry(w, 3); }},
        {"Settings-Region", "Settings", {}, [](QQuickWindow* w) { openEntry(w, 2); }},
        {"Settings-Update", "Settings", {}, [](QQuickWindow* w) { openEntry(w, 6); }},
        {"Settings-options",
         "Settings",
         {},
         [](QQuickWindow* w) {
             QMetaObject::invokeMethod(screenItem(w, "Settings"), "reset");
             click(w, "optionsButton");
         }},
    };
}

// Each manual test of the diagnostics screen, with its pop-up open, and the report.
QList<Shot> diagnosticsShots()
{
    QList<Shot> list;
    for (const char* test :
         {"buzzer", "leds", "rfid", "barcode", "speaker", "sensor", "rgb", "serial", "finish"}) {
        const QString button = QString(test) + "Button";
        list.append({QString("Diagnostics-") + test, "Settings", {}, [button](QQuickWindow* w) {
                         openEntry(w, 1);
                         click(w, button);
                         wait(button == "finishButton" ? 1500 : 300); // the report is written
                     }});
    }
    return list;
}

QList<Shot> shots()
{
    const QByteArray journeys = R"({"storedJourneys": {"after": 9, "transferRemainingMin": 90}})";
    const QByteArray purse = R"({"balanceBefore": 2350, "balanceAfter": 2230})";
    const QByteArray transferPurse = R"({"balanceAfter": 1480, "ePurse": {"transferRemainingMin": 75}})";
    const QByteArray pass = R"({"periodPass": {"remainingMinutes": 25920}})";
    return {
        {"InitPage",
         "InitPage",
         {},
         [](QQuickWindow* window) {
             // A device without a serial number: the placeholder, the hint, SAVE disabled.
             if (QQuickItem* field = findItem(window, "serialField"))
                 field->setProperty("text", QString());
         }},
        {"InitPage-keyboard",
         "InitPage",
         {},
         [](QQuickWindow* window) {
             if (QQuickItem* field = findItem(window, "serialField")) {
                 field->setProperty("text", "K1234");
                 field->forceActiveFocus();
                 QGuiApplication::inputMethod()->show();
             }
             wait(400);
         }},
        {"Busy", "Busy", {}, {}},
        {"ScanScreens-card",
         "ScanScreens",
         {},
         [](QQuickWindow* window) {
             if (QObject* page = screenItem(window, "ScanScreens")) {
                 page->setProperty("mode", 0);
                 page->setProperty("frameIndex", 4);
             }
         }},
        {"ScanScreens-ticket",
         "ScanScreens",
         {},
         [](QQuickWindow* window) {
             if (QObject* page = screenItem(window, "ScanScreens")) {
                 page->setProperty("mode", 1);
                 page->setProperty("frameIndex", 5);
             }
         }},
        {"ScanCard", "ScanCard", {}, {}},
        {"ScanBarcode", "ScanBarcode", {}, {}},
        {"Valid-0-barcode",
         "Valid",
         R"({"result": true, "type": 0, "fareProductName": "90-minute ticket", "barcode": {"transferRemainingMin": 87}})",
         {}},
        {"Valid-5-stored-journeys", "Valid", card(5, journeys, "10 journeys"), {}},
        {"Valid-12-transfer", "Valid", card(12, journeys, "Transfer"), {}},
        {"Valid-14-transfer-epurse", "Valid", card(14, transferPurse, "Transfer e-purse"), {}},
        {"Valid-8-period-pass", "Valid", card(8, pass, "Monthly pass, all zones"), {}},
        {"Valid-2-epurse", "Valid", card(2, purse, "E-purse"), {}},
        {"Valid-10-emv", "Valid", card(10, "{}", "Bank card"), {}},
        {"AlreadyValid-5",
         "AlreadyValid",
         R"({"result": false, "type": 5, "fareProductName": "10 journeys", "denyReason": {"id": 207},
             "card": {"storedJourneys": {"after": 8, "transferRemainingMin": 64}}})",
         {}},
        {"AlreadyValid-2",
         "AlreadyValid",
         R"({"result": false, "type": 2, "fareProductName": "E-purse", "denyReason": {"id": 207},
             "card": {"balanceBefore": 1200, "balanceAfter": 1080}})",
         {}},
        {"Invalid-longest-reason",
         "Invalid",
         R"({"result": false, "type": 2, "denyReason": {"id": 205}})",
         {}},
        {"Invalid-route", "Invalid", R"({"result": false, "type": 0, "denyReason": {"id": 102}})", {}},
        {"Retry", "Retry", {}, {}},
        {"OutOfOrder", "OutOfOrder", {}, {}},
        {"OutOfService", "OutOfService", {}, {}},
        {"ScreenSaver", "ScreenSaver", {}, {}},
        {"Login", "Login", {}, {}},
        {"Login-digits",
         "Login",
         {},
         [](QQuickWindow* w) {
             if (QObject* page = screenItem(w, "Login"))
                 page->setProperty("pin", "482");
         }},
    };
}

bool grab(QQuickWindow* window, const QString& path)
{
    // Two swapped frames: the first may still show the previous screen's last state.
    for (int i = 0; i < 2; ++i) {
        QEventLoop loop;
        QObject::connect(window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        window->update();
        loop.exec();
    }
    return window->grabWindow().save(path);
}

// Sets the screen, prepares it and grabs it. The manager may move the screen on its own in between
// (a status message of the simulator); the shot is then taken again.
bool take(GUIManager& manager, QQuickWindow* window, const Shot& shot, const QString& path)
{
    QVariantMap tx = Transaction().toMap();
    // Translated texts of the model (deny reasons) follow the language of the moment.
    if (!shot.transaction.isEmpty())
        tx = Transaction(QJsonDocument::fromJson(shot.transaction).object()).toMap();
    for (int attempt = 0; attempt < 3; ++attempt) {
        manager.engine().rootContext()->setContextProperty("transaction", tx);
        manager.setMessage(shot.screen == "OutOfOrder"
                               ? "E042\nReader not responding"
                               : QCoreApplication::translate("GUIManager", "Initializing"));
        manager.setScreen(shot.screen);
        wait(50);
        if (shot.prepare)
            shot.prepare(window);
        if (grab(window, path) && manager.screen() == shot.screen)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_IM_MODULE", chooseInputMethod(qgetenv("QT_IM_MODULE"), inputMethodPluginDirs()));
    applyRenderingDefaults();
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationVersion(KESTREL_VERSION);
    const QString out = app.arguments().value(1, "docs/gallery");
    QDir().mkpath(out);

    QFontDatabase::addApplicationFont(":/qml/fonts/DejaVuSans.ttf");
    QGuiApplication::setFont(QFont("DejaVu Sans"));

    BrokerFixture broker;
    if (!broker.start()) {
        std::fprintf(stderr, "broker: %s\n", qPrintable(broker.errorString()));
        return 1;
    }
    QTemporaryDir dir;
    QFile serial(dir.filePath("serialnumber"));
    serial.open(QIODevice::WriteOnly);
    serial.write("K20261213");
    serial.close();
    Config config(dir.filePath("gui.conf"), GUIManager::Defaults);
    config.addOverrides({{"mqtt/host", broker.host()},
                         {"mqtt/port", int(broker.port())},
                         {"log/level", 1},
                         {"log/syslog", false}});
    config.set("gui/deviceId", dir.filePath("serialnumber"));
    // The report of the diagnostics lands in the working directory.
    QDir::setCurrent(dir.path());
    GUIManager manager(config, dir.filePath("events.ini"));
    manager.load();
    auto* window = qobject_cast<QQuickWindow*>(manager.engine().rootObjects().value(0));
    if (!window) {
        std::fprintf(stderr, "the window did not load\n");
        return 1;
    }

    // The device services, without passengers: only the gallery changes the screen.
    QProcess sim;
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(KESTREL_SIM, {"-H", broker.host(), "-P", QString::number(broker.port()), "-i", "0"});
    QElapsedTimer clock;
    clock.start();
    while (manager.validator().status() != "online" && clock.elapsed() < 10000)
        wait(100);
    if (manager.validator().status() != "online") {
        std::fprintf(stderr, "the simulator's validator did not come online\n");
        return 1;
    }

    int failures = 0;
    int taken = 0;
    auto shoot = [&](const QString& lang, const Shot& shot) {
        const QString path = QDir(out).filePath(lang + "-" + shot.file + ".png");
        if (take(manager, window, shot, path)) {
            ++taken;
        } else {
            std::fprintf(stderr, "could not take %s (screen %s)\n", qPrintable(path),
                         qPrintable(manager.screen()));
            ++failures;
        }
        QGuiApplication::inputMethod()->hide();
        window->contentItem()->forceActiveFocus();
    };
    const QString pin = config.get("gui/settingsPin").toString();
    for (const QString& language : {QStringLiteral("en_IE"), QStringLiteral("el_GR")}) {
        manager.setLanguage(language);
        const QString lang = language.left(2);
        for (const Shot& shot : shots()) {
            shoot(lang, shot);
            manager.setScreen("Busy");
            wait(200); // the keyboard slides away
        }
        // A wrong PIN, caught while the form shakes.
        shoot(lang,
              {"Login-denied", "Login", {}, [&](QQuickWindow*) { manager.settingsLoginRequest("0000"); }});
        // The technician's area, after a real login.
        manager.settingsLoginRequest(pin);
        wait(200);
        for (const Shot& shot : technicianShots() + diagnosticsShots())
            shoot(lang, shot);
        manager.settingsLogoutRequest();
        wait(200);
    }
    sim.terminate();
    sim.waitForFinished(3000);
    std::printf("%d screens in %s\n", taken, qPrintable(out));
    return failures ? 1 : 0;
}
