// Renders every screen at 480 x 800, in English and in Greek, into PNG files:
// kestrel-gallery [--lang en|el] <output folder>. Passenger screens with representative transactions (the
// results and the idle screen also in the high-visibility mode, "hv-"), then the technician's area after a
// real login, with the device simulator's states on a private broker.
// Needs OpenGL (Xvfb + Mesa), since the tinted symbols are shader effects.
// Every capture is checked as it is taken, and any fault fails the run with a line on standard error:
// what the capture is about (page, pop-up, tab) is shown, fully opaque and inside the window, controls
// are tapped through the window only where a finger could reach them and none is left hovered, a field
// being typed into sits above the keyboard with its cursor after the text, no keyboard is seen while nothing is typed, no two captures have the same
// pixels unless listed below, the idle screen's two prompts take the same lines, unwrapped, and the
// language's longest deny reason is shown whole.
#include "CommandLine.h"
#include "Common/Config.h"
#include "GUIManager.h"
#include "Model/Transaction.h"
#include "SameCaptures.h"
#include "ShotChecks.h"
#include "support/BrokerFixture.h"
#include "support/ItemFinder.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHash>
#include <QInputMethod>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// The objects a capture is about, or why they cannot be named (yet).
struct Subject
{
    QObjectList objects;
    QString missing;
};
using SubjectOf = std::function<Subject(QQuickWindow*)>;

struct Shot
{
    QString file;
    QString screen;
    QByteArray transaction; // JSON of the validator's result, or empty
    std::function<void(QQuickWindow*)> prepare;
    // What the picture is about, to be seen whole; the screen's page when not given.
    SubjectOf subject = {};
    // A field is being typed into: the keyboard is up and the field above it.
    bool typing = false;
    // Faults of the screen beyond what is seen whole, found after the capture.
    std::function<QStringList(QQuickWindow*)> check = {};
};

// Long enough for any page, pop-up or keyboard to end its transition.
constexpr int SettleMs = 3000;

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until `done` holds or the time is up; whether it holds.
bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() >= timeoutMs)
            return false;
        wait(20);
    }
    return true;
}

// Faults met while preparing the shot being taken: a control no finger could have tapped.
QStringList& preparationFaults()
{
    static QStringList faults;
    return faults;
}

QQuickItem* findItem(QQuickWindow* window, const QString& name)
{
    return findItem(window->contentItem(), name);
}

// Items by the visual tree; other objects (pop-ups) by the item that declares them.
void collect(QQuickItem* item, const QString& name, QObjectList& found)
{
    if (item->objectName() == name)
        found << item;
    for (QObject* child : item->children()) {
        if (child->objectName() == name && !qobject_cast<QQuickItem*>(child))
            found << child;
    }
    for (QQuickItem* child : item->childItems())
        collect(child, name, found);
}

// The first shown object of that name (a page being destroyed may still hold a namesake), else the
// first of any.
QObject* findShown(QQuickWindow* window, const QString& name)
{
    QObjectList found;
    collect(window->contentItem(), name, found);
    for (QObject* object : found) {
        if (object->property("visible").toBool())
            return object;
    }
    return found.value(0);
}

QObject* screenItem(QQuickWindow* window, const QString& screen)
{
    QQuickItem* loader = findItem(window, "screen_" + screen);
    return loader ? loader->property("item").value<QObject*>() : nullptr;
}

Subject screenPage(QQuickWindow* window, const QString& screen)
{
    if (QObject* page = screenItem(window, screen))
        return {{page}, {}};
    return {{}, "the screen " + screen + " is not loaded"};
}

// The settings page on top of the stack, once it has stopped moving.
Subject settingsPage(QQuickWindow* window)
{
    QQuickItem* stack = findItem(window, "settingsStack");
    if (!stack)
        return {{}, "there is no settings stack"};
    if (stack->property("busy").toBool())
        return {{}, "the settings stack is still in transition"};
    if (auto* page = stack->property("currentItem").value<QQuickItem*>())
        return {{page}, {}};
    return {{}, "the settings stack shows no page"};
}

// The menu and every one of its rows.
Subject settingsMenu(QQuickWindow* window)
{
    Subject subject = settingsPage(window);
    if (!subject.missing.isEmpty())
        return subject;
    // The page holds the menu's rows and, while the PIN is the shipped one, the line above them.
    auto* page = qobject_cast<QQuickItem*>(subject.objects.first());
    QQuickItem* menu = page->objectName() == "settingsMenuPage" ? findItem(page, "settingsMenu") : nullptr;
    if (!menu)
        return {{}, "the settings stack shows " + page->objectName() + ", not the menu"};
    if (QQuickItem* notice = findItem(page, "defaultPinNotice"); notice && notice->isVisible())
        subject.objects << notice;
    int rows = 0;
    for (QQuickItem* row : menu->property("contentItem").value<QQuickItem*>()->childItems()) {
        if (row->objectName().startsWith("entry_")) {
            subject.objects << row;
            ++rows;
        }
    }
    const int count = menu->property("count").toInt();
    if (rows != count || count == 0)
        return {{}, QString("the menu has %1 of its %2 rows").arg(rows).arg(count)};
    return subject;
}

// A tab of the network page, by its index, as the page around it.
Subject networkTab(QQuickWindow* window, int index)
{
    Subject subject = settingsPage(window);
    if (!subject.missing.isEmpty())
        return subject;
    QQuickItem* pages = findItem(qobject_cast<QQuickItem*>(subject.objects.first()), "networkPages");
    QQuickItem* tab = nullptr;
    if (pages)
        QMetaObject::invokeMethod(pages, "itemAt", Q_RETURN_ARG(QQuickItem*, tab), Q_ARG(int, index));
    if (!tab)
        return {{}, QString("the network page has no tab %1").arg(index)};
    subject.objects << tab;
    return subject;
}

SubjectOf popup(const QString& name)
{
    return [name](QQuickWindow* window) -> Subject {
        if (QObject* object = findShown(window, name))
            return {{object}, {}};
        return {{}, "there is no pop-up " + name};
    };
}

// Both subjects, as over a page.
SubjectOf both(SubjectOf first, SubjectOf second)
{
    return [first, second](QQuickWindow* window) {
        Subject subject = first(window);
        const Subject more = second(window);
        subject.objects << more.objects;
        if (!more.missing.isEmpty())
            subject.missing += (subject.missing.isEmpty() ? "" : "; ") + more.missing;
        return subject;
    };
}

// Waits until the settings pages have stopped moving.
void settle(QQuickWindow* window)
{
    if (QQuickItem* stack = findItem(window, "settingsStack"))
        waitUntil([stack] { return !stack->isVisible() || !stack->property("busy").toBool(); }, SettleMs);
}

// A tap on the centre of a control, through the window, once a finger could reach it. A control
// that no finger could reach is a fault of the shot, and is not tapped.
void tap(QQuickWindow* window, const QString& name)
{
    QQuickItem* item = nullptr;
    QStringList faults;
    wait(20); // no finger is faster than a frame
    waitUntil(
        [&] {
            item = qobject_cast<QQuickItem*>(findShown(window, name));
            faults = item ? gallery::tapFaults(item, window) : QStringList{"there is none"};
            return faults.isEmpty();
        },
        SettleMs);
    for (const QString& fault : faults)
        preparationFaults() << "cannot tap " + name + ": " + fault;
    if (!faults.isEmpty())
        return;
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    // A finger, not a mouse: nothing is left hovered.
    static QTouchDevice* const finger = QTest::createTouchDevice();
    const QRect spot = item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
    QTest::touchEvent(window, finger).press(0, centre.toPoint(), window);
    QTest::touchEvent(window, finger).release(0, centre.toPoint(), window);
    // Qt delivers the touch as a mouse too, and that mouse would stay over the control and keep it
    // hovered: a lifted finger points nowhere.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(window, &leave);
    settle(window);
    // The press's ripple fades for a while after the finger lifts: the spot is seen once it is still.
    QImage last;
    waitUntil(
        [&] {
            const QImage now = gallery::grabSettled(window).copy(spot);
            const bool still = now == last;
            last = now;
            return still;
        },
        SettleMs);
}

// Typing as a person does: a tap on the emptied field, then the keys, so the cursor ends after the
// text and not where the finger landed.
void typeInto(QQuickWindow* window, const QString& name, const QString& text)
{
    if (QObject* field = findShown(window, name))
        field->setProperty("text", QString());
    tap(window, name);
    for (const QChar key : text)
        QTest::keyClick(window, key.toLatin1());
}

// The field with the focus, its cursor after its text.
QStringList cursorFaults(QQuickWindow* window)
{
    QQuickItem* field = window->activeFocusItem();
    if (!field || !field->inherits("QQuickTextInput"))
        return {};
    const int cursor = field->property("cursorPosition").toInt();
    const int length = field->property("text").toString().size();
    if (cursor == length)
        return {};
    return {QString("the cursor sits at %1 of %2 in \"%3\"")
                .arg(cursor)
                .arg(length)
                .arg(field->property("text").toString())};
}

// The PIN form where it rests, centred on its page: not caught in its shake.
QStringList loginFormFaults(QQuickWindow* window)
{
    auto* page = qobject_cast<QQuickItem*>(screenItem(window, "Login"));
    QQuickItem* form = page ? findItem(page, "loginForm") : nullptr;
    if (!form)
        return {"the login has no form"};
    const qreal off = form->mapToScene(QPointF(form->width() / 2, 0)).x() -
                      page->mapToScene(QPointF(page->width() / 2, 0)).x();
    if (std::abs(off) > 0.5)
        return {QString("the login form is %1 px off its place").arg(off)};
    return {};
}

// Waits for the PIN form's shake to start and end: centred again for a tenth of a second, longer
// than any step of the shake.
void waitForLoginForm(QQuickWindow* window)
{
    waitUntil([&] { return !loginFormFaults(window).isEmpty(); }, 500);
    int still = 0;
    waitUntil(
        [&] {
            still = loginFormFaults(window).isEmpty() ? still + 1 : 0;
            return still >= 5;
        },
        SettleMs);
}

// Back to the menu, as on entering the area.
void backToMenu(QQuickWindow* window)
{
    QMetaObject::invokeMethod(screenItem(window, "Settings"), "reset");
    settle(window);
}

// Opens a settings menu entry from the menu.
void openEntry(QQuickWindow* window, const QString& key)
{
    backToMenu(window);
    tap(window, "entry_" + key);
}

// The idle screen's prompt, in both modes: the same number of lines, none wrapped, so the text does
// not jump when the mode flips. Leaves the page in the mode it found.
QStringList promptLineFaults(QQuickWindow* window)
{
    QObject* page = screenItem(window, "ScanScreens");
    auto* prompt = page ? findItem(qobject_cast<QQuickItem*>(page), "prompt") : nullptr;
    if (!prompt)
        return {"the idle screen has no prompt"};
    auto* label = prompt->property("label").value<QQuickItem*>();
    const QVariant mode = page->property("mode");
    QStringList faults;
    QList<int> lines;
    for (const char* name : {"card", "ticket"}) {
        page->setProperty("mode", lines.size());
        wait(20);
        const QString text = label->property("text").toString();
        const int count = label->property("lineCount").toInt();
        if (count != text.count('\n') + 1)
            faults << QString("the %1 prompt wraps: %2 lines for \"%3\"").arg(name).arg(count).arg(text);
        lines << count;
    }
    page->setProperty("mode", mode);
    if (lines[0] != lines[1])
        faults << QString("the card prompt takes %1 lines, the ticket prompt %2").arg(lines[0]).arg(lines[1]);
    return faults;
}

// The deny reason with the longest text in the current language (the first of equals).
int longestDenyReason()
{
    int longest = 0;
    int length = -1;
    for (int id : Transaction::denyReasonIds()) {
        const QJsonObject reason{{"id", id}};
        const int n = Transaction(QJsonObject{{"denyReason", reason}}).denyReason().size();
        if (n > length) {
            longest = id;
            length = n;
        }
    }
    return longest;
}

// The refusal's reason shown whole: neither elided nor cut by its box.
QStringList denyReasonFaults(QQuickWindow* window)
{
    QObject* page = screenItem(window, "Invalid");
    auto* box = page ? findItem(qobject_cast<QQuickItem*>(page), "denyReason") : nullptr;
    if (!box)
        return {"the refusal has no reason"};
    auto* label = box->property("label").value<QQuickItem*>();
    QStringList faults = gallery::shownFaults(label, window);
    const QString text = label->property("text").toString();
    if (label->property("truncated").toBool())
        faults << "the reason is elided: \"" + text + "\"";
    const qreal width = label->property("contentWidth").toReal();
    const qreal height = label->property("contentHeight").toReal();
    if (width > label->width() + 0.5 || height > label->height() + 0.5)
        faults << QString("the reason's text (%1 x %2) is cut by its box (%3 x %4): \"%5\"")
                      .arg(width)
                      .arg(height)
                      .arg(label->width())
                      .arg(label->height())
                      .arg(text);
    return faults;
}

QByteArray card(int type, const QByteArray& cardJson, const char* product = "Adult single")
{
    return R"({"result": true, "type": )" + QByteArray::number(type) + R"(, "fareProductName": ")" + product +
           R"(", "card": )" + cardJson + "}";
}

QList<Shot> technicianShots()
{
    return {
        {"Settings-menu", "Settings", {}, backToMenu, settingsMenu},
        {"Settings-Validator",
         "Settings",
         {},
         [](QQuickWindow* w) { openEntry(w, "Validator"); },
         settingsPage},
        {"Settings-ValidatorConfig",
         "Settings",
         {},
         [](QQuickWindow* w) {
             openEntry(w, "Validator");
             tap(w, "configureButton");
         },
         settingsPage},
        {"Settings-EventLog",
         "Settings",
         {},
         [](QQuickWindow* w) { openEntry(w, "Event Log"); },
         settingsPage},
        {"Settings-Diagnostics",
         "Settings",
         {},
         [](QQuickWindow* w) {
             openEntry(w, "Diagnostics");
             wait(2500); // a few check cycles fill the table
         },
         settingsPage},
        {"Settings-Network-General",
         "Settings",
         {},
         [](QQuickWindow* w) { openEntry(w, "Network"); },
         [](QQuickWindow* w) { return networkTab(w, 0); }},
        {"Settings-Network-Ethernet",
         "Settings",
         {},
         [](QQuickWindow* w) {
             openEntry(w, "Network");
             tap(w, "ethernetTab");
         },
         [](QQuickWindow* w) { return networkTab(w, 1); }},
        {"Settings-EthernetConfig",
         "Settings",
         {},
         [](QQuickWindow* w) {
             openEntry(w, "Network");
             tap(w, "ethernetTab");
             tap(w, "configureButton");
         },
         settingsPage},
        {"Settings-Display", "Settings", {}, [](QQuickWindow* w) { openEntry(w, "Display"); }, settingsPage},
        {"Settings-Audio", "Settings", {}, [](QQuickWindow* w) { openEntry(w, "Audio"); }, settingsPage},
        {"Settings-Region", "Settings", {}, [](QQuickWindow* w) { openEntry(w, "Region"); }, settingsPage},
        {"Settings-Update", "Settings", {}, [](QQuickWindow* w) { openEntry(w, "Update"); }, settingsPage},
        {"Settings-options",
         "Settings",
         {},
         [](QQuickWindow* w) {
             backToMenu(w);
             tap(w, "optionsButton");
         },
         both(settingsMenu, popup("optionsMenu"))},
    };
}

// The Ethernet configuration with an address being typed; the method is manual by then.
Shot typingShot()
{
    return {"Settings-EthernetConfig-keyboard",
            "Settings",
            {},
            [](QQuickWindow* w) {
                openEntry(w, "Network");
                tap(w, "ethernetTab");
                tap(w, "configureButton");
                typeInto(w, "dns1Field", "8.8.4.4");
            },
            settingsPage,
            true,
            cursorFaults};
}

// Each manual test of the diagnostics screen, with its pop-up open, and the report.
QList<Shot> diagnosticsShots()
{
    struct Test
    {
        const char* name;
        SubjectOf subject;
    };
    const QList<Test> tests = {
        {"buzzer", popup("testDialog")},
        {"leds", popup("testDialog")},
        {"rfid", popup("cardTestPopup")},
        {"barcode", popup("barcodeTestPopup")},
        {"speaker", popup("testDialog")},
        {"sensor", popup("testDialog")},
        {"rgb", settingsPage},
        {"serial", popup("serialPopup")},
        {"finish", popup("reportPopup")},
    };
    QList<Shot> list;
    for (const Test& test : tests) {
        const QString button = QString(test.name) + "Button";
        list.append({QString("Diagnostics-") + test.name,
                     "Settings",
                     {},
                     [button](QQuickWindow* w) {
                         openEntry(w, "Diagnostics");
                         tap(w, button);
                         wait(button == "finishButton" ? 1500 : 300); // the report is written
                     },
                     test.subject});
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
             typeInto(window, "serialField", "K1234");
         },
         {},
         true,
         cursorFaults},
        {"Busy", "Busy", {}, {}},
        {"ScanScreens-card",
         "ScanScreens",
         {},
         [](QQuickWindow* window) {
             if (QObject* page = screenItem(window, "ScanScreens")) {
                 page->setProperty("mode", 0);
                 page->setProperty("frameIndex", 4);
             }
         },
         {},
         false,
         promptLineFaults},
        {"ScanScreens-ticket",
         "ScanScreens",
         {},
         [](QQuickWindow* window) {
             if (QObject* page = screenItem(window, "ScanScreens")) {
                 page->setProperty("mode", 1);
                 page->setProperty("frameIndex", 5);
             }
         },
         {},
         false,
         promptLineFaults},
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
        // A refusal is not charged: the balance is the same before and after.
        {"AlreadyValid-2",
         "AlreadyValid",
         R"({"result": false, "type": 2, "fareProductName": "E-purse", "denyReason": {"id": 207},
             "card": {"balanceBefore": 1200, "balanceAfter": 1200}})",
         {}},
        {"Invalid-longest-reason",
         "Invalid",
         R"({"result": false, "type": 2, "denyReason": {"id": )" + QByteArray::number(longestDenyReason()) + "}}",
         {},
         {},
         false,
         denyReasonFaults},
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

// The result screens and the idle screen again, in the high-visibility mode.
QList<Shot> highVisibilityShots()
{
    static const QStringList screens = {"ScanScreens", "Valid",      "AlreadyValid", "Invalid",
                                        "Retry",       "OutOfOrder", "OutOfService"};
    QList<Shot> list;
    for (Shot shot : shots()) {
        if (!screens.contains(shot.screen))
            continue;
        shot.file = "hv-" + shot.file;
        list << shot;
    }
    return list;
}

// What keeps the shot's subject from being seen whole now.
QStringList faultsOf(QQuickWindow* window, const Shot& shot)
{
    const Subject subject = shot.subject ? shot.subject(window) : screenPage(window, shot.screen);
    QStringList faults;
    if (!subject.missing.isEmpty())
        faults << subject.missing;
    for (QObject* object : subject.objects)
        faults << gallery::shownFaults(object, window);
    faults << (shot.typing ? gallery::typingFaults(window) : gallery::idleKeyboardFaults(window));
    return faults;
}

// Sets the screen, prepares it, waits for its subject to be seen whole and grabs it; `faults` are
// those of the state the picture shows. The manager may move the screen on its own in between (a
// status message of the simulator); the shot is then taken again.
bool take(GUIManager& manager, QQuickWindow* window, const Shot& shot, QImage* image, QStringList* faults)
{
    QVariantMap tx = Transaction().toMap();
    // Translated texts of the model (deny reasons) follow the language of the moment.
    if (!shot.transaction.isEmpty())
        tx = Transaction(QJsonDocument::fromJson(shot.transaction).object()).toMap();
    for (int attempt = 0; attempt < 3; ++attempt) {
        preparationFaults().clear();
        manager.engine().rootContext()->setContextProperty("transaction", tx);
        // A reader fault as the device shows it: the code, and its description only where the
        // device's setting asks for it.
        const QString fault = QString("E042") + (manager.showErrorDesc() ? "\nReader not responding" : "");
        manager.setMessage(shot.screen == "OutOfOrder" ? fault
                                                       : QCoreApplication::translate("GUIManager", "Initializing"));
        manager.setScreen(shot.screen);
        wait(50);
        if (shot.prepare)
            shot.prepare(window);
        // Pages slide in, pop-ups fade in.
        waitUntil([&] { return faultsOf(window, shot).isEmpty(); }, SettleMs);
        *image = gallery::grabSettled(window);
        *faults = preparationFaults() + faultsOf(window, shot) + gallery::hoverFaults(window);
        if (!image->isNull() && manager.screen() == shot.screen)
            return true;
    }
    return false;
}

// Captures that may have the same pixels, and why.
const QList<gallery::SameCaptures::Allowed> SamePixelsAllowed = {
    {"en-ScreenSaver", "el-ScreenSaver", "a logo on the background, without a word of either language"},
    {"en-Diagnostics-rgb", "el-Diagnostics-rgb", "one colour over the whole window, nothing else"},
};

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_IM_MODULE", chooseInputMethod(qgetenv("QT_IM_MODULE"), inputMethodPluginDirs()));
    applyRenderingDefaults();
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationVersion(KESTREL_VERSION);
    QCommandLineParser parser;
    parser.setApplicationDescription("Renders every screen into PNG files and checks each capture.");
    parser.addHelpOption();
    const QCommandLineOption langOption("lang", "Only this language: en or el (both when not given).",
                                        "lang");
    parser.addOption(langOption);
    parser.addPositionalArgument("folder", "Where the PNG files go (docs/gallery when not given).");
    parser.process(app);
    const QString out = parser.positionalArguments().value(0, "docs/gallery");
    QStringList languages = {"en_IE", "el_GR"};
    if (parser.isSet(langOption)) {
        const QString only = parser.value(langOption);
        languages = languages.filter(QRegularExpression("^" + QRegularExpression::escape(only) + "_"));
        if (languages.isEmpty()) {
            std::fprintf(stderr, "no language %s: en or el\n", qPrintable(only));
            return 2;
        }
    }
    QDir().mkpath(out);

    installApplicationFont();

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
    // The device's only window always has the focus; on an X server without a window manager it must
    // ask. Without it no field is the input method's focus object: the keyboard ignores the field's
    // hints (letters for an address) and typing would go nowhere.
    window->requestActivate();
    QElapsedTimer activating;
    activating.start();
    while (!window->isActive() && activating.elapsed() < 5000)
        wait(50);
    if (!window->isActive()) {
        std::fprintf(stderr, "the window did not become active\n");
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
    auto fail = [&](const QString& name, const QString& fault) {
        std::fprintf(stderr, "FAILED %s: %s\n", qPrintable(name), qPrintable(fault));
        ++failures;
    };
    gallery::SameCaptures same(SamePixelsAllowed);
    auto shoot = [&](const QString& lang, const Shot& shot) {
        const QString name = lang + "-" + shot.file;
        QImage image;
        QStringList faults;
        if (take(manager, window, shot, &image, &faults) && image.save(QDir(out).filePath(name + ".png")))
            ++taken;
        else
            fail(name, "not taken (the screen is " + manager.screen() + ")");
        for (const QString& fault : faults)
            fail(name, fault);
        for (const QString& fault : same.add(name, image))
            fail(name, fault);
        if (shot.check) {
            for (const QString& fault : shot.check(window))
                fail(name, fault);
        }
        QGuiApplication::inputMethod()->hide();
        window->contentItem()->forceActiveFocus();
    };
    const QString pin = config.get("gui/settingsPin").toString();
    manager::Ethernet& ethernet = *manager.network().ethernet();
    for (const QString& language : qAsConst(languages)) {
        manager.setLanguage(language);
        const QString lang = language.left(2);
        for (const Shot& shot : shots()) {
            shoot(lang, shot);
            manager.setScreen("Busy");
            wait(200); // the keyboard slides away
        }
        manager.setHighVisibility(true);
        for (const Shot& shot : highVisibilityShots())
            shoot(lang, shot);
        manager.setHighVisibility(false);
        // A wrong PIN, once the form has shaken, while the message shows.
        shoot(lang, {"Login-denied",
                     "Login",
                     {},
                     [&](QQuickWindow* w) {
                         manager.settingsLoginRequest("0000");
                         waitForLoginForm(w);
                     },
                     {},
                     false,
                     loginFormFaults});
        // The technician's area, after a real login.
        manager.settingsLoginRequest(pin);
        wait(200);
        for (const Shot& shot : technicianShots() + diagnosticsShots())
            shoot(lang, shot);
        // Addresses are typed in manual mode only; the method is the page's until saved, and
        // is given back unsaved.
        const QString method = ethernet.method();
        ethernet.setMethod("manual");
        shoot(lang, typingShot());
        backToMenu(window);
        ethernet.setMethod(method);
        manager.settingsLogoutRequest();
        wait(200);
    }
    sim.terminate();
    sim.waitForFinished(3000);
    std::printf("%d screens in %s\n", taken, qPrintable(out));
    if (failures)
        std::fprintf(stderr, "%d checks failed\n", failures);
    return failures ? 1 : 0;
}
