import QtQuick 2.15
import QtQuick.Controls 2.15
import QtTest 1.15
import QtQuick.Window 2.15

// The window's size, and helpers shared by the test files.
TestCase {
    id: testCase

    // The language this run started in (KESTREL_TEST_LANGUAGE); tests that switch restore it.
    readonly property string runLanguage: _runLanguage
    property string _runLanguage: ""
    readonly property bool greek: manager.language === "el_GR"

    width: 480
    height: 800
    visible: true // screens under test live in this item, and only visible items take touches
    when: windowShown

    Component.onCompleted: _runLanguage = manager.language

    // A fresh instance of a file in the resources, destroyed after the test.
    function load(url, properties) {
        const component = Qt.createComponent(url);
        verify(component.status === Component.Ready, url + ": " + component.errorString());
        const object = createTemporaryObject(component, testCase, properties || {});
        verify(object, "cannot create " + url);
        return object;
    }

    function find(parent, objectName) {
        const child = findChild(parent, objectName);
        verify(child, "no object named " + objectName);
        return child;
    }

    // A page of the window once it exists (the shown one and the results with the window, the others in
    // the background), laid out like a page a finger could reach.
    function screen(window, name) {
        const loader = find(window.contentItem, "screen_" + name);
        tryVerify(function () { return loader.status === Loader.Ready; }, 10000, name + " was never created");
        if (loader.visible)
            waitForRendering(loader.item);
        return loader.item;
    }

    // What a person would see of an item: shown, not faded by it or any item above it, and wholly
    // inside its window.
    function verifyShown(item, what) {
        const name = what || item.objectName || String(item);
        verify(item.visible, name + " is not visible");
        for (let p = item; p; p = p.parent)
            compare(p.opacity, 1, name + " is faded by " + (p.objectName || p));
        const r = item.mapToItem(null, 0, 0, item.width, item.height);
        const w = item.Window.window;
        verify(w, name + " is in no window");
        verify(r.width > 0 && r.height > 0, name + " has no size");
        verify(r.x >= 0 && r.y >= 0 && r.x + r.width <= w.width + 0.5 && r.y + r.height <= w.height + 0.5,
               name + " lies outside the window at " + r.x + "," + r.y + " " + r.width + "x" + r.height);
    }

    // Whether the on-screen keyboard can be seen: its panel as drawn, wherever the input method has
    // put it (Qt Virtual Keyboard lifts it out of the window's keyboard slot, above the pop-ups),
    // shown, not transparent and reaching into the window. False without a keyboard plug-in.
    function keyboardSeen(window) {
        const panel = find(window.contentItem, "keyboardPanel").item;
        if (!panel || !panel.visible)
            return false;
        for (let p = panel; p; p = p.parent) {
            if (p.opacity === 0)
                return false;
        }
        const r = panel.mapToItem(null, 0, 0, panel.width, panel.height);
        return r.width > 0 && r.height > 0 && r.x < window.width && r.x + r.width > 0 && r.y < window.height - 0.5
               && r.y + r.height > 0.5;
    }

    function tap(item) {
        verify(item.visible && item.enabled, (item.objectName || item) + " cannot take a tap");
        mouseClick(item);
    }

    // What the current translator makes of a text in a QML file's context.
    function tr(context, source) {
        return qsTranslate(context, source);
    }

    function restoreLanguage() {
        manager.setMarkedTranslation(false);
        manager.language = runLanguage;
    }

    // Every page and pop-up of the technician's area, one after the other: look(name) is called
    // while each is shown and at rest. Leaves the menu shown.
    function walkTechnicianArea(window, look) {
        manager.setScreen("Login");
        screen(window, "Login");
        look("login");
        manager.setScreen("Settings");
        const shell = screen(window, "Settings");
        look("settings menu");
        const stack = shell.stack;
        const openPopups = function (page, names, pageName) {
            for (const name of names) {
                const button = find(page, name);
                button.clicked();
                wait(300);
                look(pageName + " " + name);
                for (const popup of ["testDialog", "cardTestPopup", "barcodeTestPopup", "serialPopup", "rgbTest"]) {
                    const p = findChild(page, popup);
                    if (p && p.opened)
                        p.close();
                }
                if (stack.depth > 2)
                    stack.pop(StackView.Immediate);
                wait(300);
            }
        };
        for (let i = 0; i < shell.entries.length; ++i) {
            verify(shell.open(i));
            tryCompare(stack, "busy", false);
            const page = stack.currentItem;
            const key = shell.entries[i].key;
            look(key);
            if (key === "Validator") {
                tap(find(page, "configureButton"));
                tryCompare(stack, "busy", false);
                look("validator configuration");
                stack.pop(StackView.Immediate);
            } else if (key === "Network") {
                find(page, "networkPages").currentIndex = 1;
                wait(400);
                look("network, Ethernet");
                tap(find(page, "configureButton"));
                tryCompare(stack, "busy", false);
                look("Ethernet configuration");
                stack.pop(StackView.Immediate);
            } else if (key === "Diagnostics") {
                openPopups(page, ["buzzerButton", "ledsButton", "rfidButton", "barcodeButton", "speakerButton",
                                  "sensorButton", "serialButton"], "diagnostics");
            }
            shell.back();
            tryCompare(stack, "depth", 1);
            tryCompare(stack, "busy", false);
        }
        tap(find(shell, "optionsButton"));
        tryCompare(find(shell, "optionsMenu"), "opened", true);
        look("options");
        find(shell, "optionsMenu").close();
        shell.askConfirmation("reboot");
        tryCompare(find(shell, "confirmPopup"), "opened", true);
        look("confirmation");
        find(shell, "confirmPopup").close();
        tryCompare(find(shell, "confirmPopup"), "visible", false);
    }
}
