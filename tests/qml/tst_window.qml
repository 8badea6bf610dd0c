import QtQuick 2.15
import QtQuick.Window 2.15
import QtTest 1.15

// main.qml with the fake manager: which screen shows, the header, local switches, errors.
KestrelTestCase {
    name: "Window"

    readonly property var screenNames: ["InitPage", "Busy", "ScanCard", "ScanBarcode", "ScanScreens", "Valid",
        "Invalid", "AlreadyValid", "Retry", "OutOfOrder", "OutOfService", "ScreenSaver", "Settings", "Login"]
    property var window: null

    function init() {
        manager.resetRecords();
        manager.setScreen("");
        window = load("qrc:/qml/main.qml");
    }

    function loader(name) {
        return find(window.contentItem, "screen_" + name);
    }

    function shownScreens() {
        return screenNames.filter(function (name) { return loader(name).visible; });
    }

    function test_screen_data() {
        const rows = screenNames.map(function (name) {
            return { tag: name, screen: name, shown: [name],
                     header: name !== "Settings" && name !== "ScreenSaver" };
        });
        rows.push({ tag: "unknown name", screen: "NoSuchScreen", shown: [], header: true });
        return rows;
    }

    function test_screen(row) {
        manager.setScreen(row.screen);
        compare(shownScreens(), row.shown);
        compare(find(window.contentItem, "header").visible, row.header);
    }

    // A result shows at once: the result pages are made with the window, before its first frame, beside
    // the page shown; the pages that can wait are not.
    // They stay out of the scene until the first frame is on screen, so that frame draws none of them;
    // then they join it hidden, their nodes made before a result comes. One shown sooner joins at once.
    function test_resultPagesMadeWithWindow() {
        const results = ["Valid", "Invalid", "AlreadyValid", "Retry"];
        for (const name of screenNames) {
            const made = results.indexOf(name) >= 0 || loader(name).visible;
            compare(loader(name).status === Loader.Ready, made, name);
        }
        verify(!window.preload);
        for (const name of results)
            compare(loader(name).item.Window.window, null, name);
        manager.setScreen("Invalid");
        compare(loader("Invalid").item.Window.window, window);
        compare(loader("Valid").item.Window.window, null);
        manager.setScreen("Busy");
        tryVerify(function () { return window.preload; }, 10000, "no first frame");
        for (const name of results) {
            compare(loader(name).item.parent, loader(name), name);
            compare(loader(name).item.Window.window, window, name);
            verify(!loader(name).visible, name);
        }
    }

    // The keyboard is made once a page where text is typed has been shown, the settings pages once a
    // technician's page has, in the background; a validator that only serves passengers makes neither.
    function test_setUpPagesMadeWhenNeeded_data() {
        return [
            { tag: "passengers only", screens: ["ScanScreens", "Valid", "Invalid", "ScanScreens"], settings: false,
              keyboard: false },
            { tag: "PIN entry", screens: ["ScanScreens", "Login"], settings: true, keyboard: true },
            { tag: "first set-up", screens: ["InitPage"], settings: false, keyboard: true }
        ];
    }

    function test_setUpPagesMadeWhenNeeded(row) {
        const settings = loader("Settings");
        // Made, whichever keyboard plug-in the test machine lacks.
        const keyboard = find(window.contentItem, "keyboardPanel");
        for (const name of row.screens) {
            manager.setScreen(name);
            screen(window, name);
        }
        // Every other page is made in the background after the first frame.
        for (const name of screenNames) {
            if (name !== "Settings")
                screen(window, name);
        }
        if (row.settings) {
            tryVerify(function () { return settings.status === Loader.Ready; }, 10000, "Settings never made");
            verify(!settings.visible);
        } else {
            wait(100);
            compare(settings.status, Loader.Null);
        }
        compare(keyboard.active, row.keyboard);
    }

    // The scan prompts switch between themselves; the manager keeps the last word.
    function test_switchButton_data() {
        return [
            { tag: "card to ticket", from: "ScanCard", to: "ScanBarcode" },
            { tag: "ticket to card", from: "ScanBarcode", to: "ScanCard" }
        ];
    }

    function test_switchButton(row) {
        manager.setScreen(row.from);
        tap(find(screen(window, row.from), "switchButton"));
        compare(shownScreens(), [row.to]);
        compare(manager.screen, row.from);

        manager.setScreen("Valid");
        compare(shownScreens(), ["Valid"]);
        manager.setScreen(row.from);
        compare(shownScreens(), [row.from]);
    }

    // The pop-up is made at the first error and kept for the next.
    function test_error() {
        manager.setScreen("ScanCard");
        let first = null;
        for (const error of ["The reader stopped answering", "The reader is back"]) {
            manager.emitError(error);
            const popup = find(window, "errorPopup");
            if (first)
                verify(popup === first, "a second pop-up was made");
            first = popup;
            tryCompare(popup, "opened", true);
            compare(popup.text, error);
            // A message, not a dialog: a touch on it closes it.
            mouseClick(popup.contentItem);
            tryCompare(popup, "visible", false);
        }
    }

    function test_clockOpensMaintenance() {
        manager.setScreen("ScanScreens");
        const clock = find(window.contentItem, "clock");
        for (let i = 0; i < 3; ++i)
            mouseClick(clock);
        tryCompare(manager, "maintenanceRequests", 1, 5000);
    }
}
