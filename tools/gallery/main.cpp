// Renders every passenger screen at 480 x 800, in English and in Greek, with representative
// transactions, into PNG files: kestrel-gallery <output folder>. Needs OpenGL (Xvfb + Mesa), since
// the tinted symbols are shader effects.
#include "CommandLine.h"
#include "Common/Config.h"
#include "GUIManager.h"
#include "Model/Transaction.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QInputMethod>
#include <QJsonDocument>
#include <QJsonObject>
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

// Loaders made by a repeater are visual children only, so walk the item tree.
QQuickItem* findItem(QQuickItem* item, const QString& name)
{
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = findItem(child, name))
            return found;
    }
    return nullptr;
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

QByteArray card(int type, const QByteArray& cardJson, const char* product = "Adult single")
{
    return R"({"result": true, "type": )" + QByteArray::number(type) + R"(, "fareProductName": ")" + product +
           R"(", "card": )" + cardJson + "}";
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

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_IM_MODULE", chooseInputMethod(qgetenv("QT_IM_MODULE"), inputMethodPluginDirs()));
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationVersion(KESTREL_VERSION);
    const QStringList args = app.arguments();
    const QString out = args.value(1, "docs/gallery");
    QDir().mkpath(out);

    QFontDatabase::addApplicationFont(":/qml/fonts/DejaVuSans.ttf");
    QGuiApplication::setFont(QFont("DejaVu Sans"));

    QTemporaryDir dir;
    QFile serial(dir.filePath("serialnumber"));
    serial.open(QIODevice::WriteOnly);
    serial.write("K20261213");
    serial.close();
    Config config(dir.filePath("gui.conf"), GUIManager::Defaults);
    // Nobody listens on port 1: no broker, so nothing but the gallery changes the screen.
    config.addOverrides({{"mqtt/port", 1}, {"log/level", 1}, {"log/syslog", false}});
    config.set("gui/deviceId", dir.filePath("serialnumber"));
    GUIManager manager(config, dir.filePath("events.ini"));
    manager.load();
    auto* window = qobject_cast<QQuickWindow*>(manager.engine().rootObjects().value(0));
    if (!window) {
        std::fprintf(stderr, "the window did not load\n");
        return 1;
    }

    // Let the failed first connection play out before taking over the screen.
    wait(1000);
    int failures = 0;
    for (const QString& language : {QStringLiteral("en_IE"), QStringLiteral("el_GR")}) {
        manager.setLanguage(language);
        const QString lang = language.left(2);
        for (const Shot& shot : shots()) {
            // Translated texts of the model (deny reasons) follow the language of the moment.
            QVariantMap tx = Transaction().toMap();
            if (!shot.transaction.isEmpty())
                tx = Transaction(QJsonDocument::fromJson(shot.transaction).object()).toMap();
            // Without a broker the manager retries its connection now and then and may show
            // "OutOfOrder" in between: take the shot again when it did.
            const QString path = QDir(out).filePath(lang + "-" + shot.file + ".png");
            bool taken = false;
            for (int attempt = 0; attempt < 3 && !taken; ++attempt) {
                manager.engine().rootContext()->setContextProperty("transaction", tx);
                manager.setMessage(shot.screen == "OutOfOrder"
                                       ? "E042\nReader not responding"
                                       : QCoreApplication::translate("GUIManager", "Initializing"));
                manager.setScreen(shot.screen);
                wait(50);
                if (shot.prepare)
                    shot.prepare(window);
                taken = grab(window, path) && manager.screen() == shot.screen;
            }
            if (!taken) {
                std::fprintf(stderr, "could not take %s\n", qPrintable(path));
                ++failures;
            }
            QGuiApplication::inputMethod()->hide();
            window->contentItem()->forceActiveFocus();
            manager.setScreen("Busy");
            wait(200); // the keyboard slides away
        }
    }
    std::printf("%d screens in %s\n", int(shots().size()) * 2 - failures, qPrintable(out));
    return failures ? 1 : 0;
}
