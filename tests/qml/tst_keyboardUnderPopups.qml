import QtQuick 2.15
import QtQuick.Controls 2.15
import QtTest 1.15

// The on-screen keyboard under the pop-ups and menus, in an active window as on the device: a
// pop-up that opens over a field being typed into, or over a page with no field, leaves no keyboard
// to be seen. What is judged is the keyboard's panel as drawn, wherever the input method puts it.
KestrelTestCase {
    name: "KeyboardUnderPopups"

    property var window: null
    property var shell: null

    function init() {
        manager.resetRecords();
        validatorManager.reset();
        network.reset();
        manager.diagnostics.reset();
        manager.setScreen("");
        window = load("qrc:/qml/main.qml");
        // Only the focus object of an active window is the input method's.
        window.requestActivate();
        tryCompare(window, "active", true);
    }

    function settingsPage(key) {
        manager.setSessionActive(true);
        manager.setScreen("Settings");
        shell = screen(window, "Settings");
        waitForRendering(shell);
        if (!key)
            return shell;
        verify(shell.open(shell.entries.findIndex(function (e) { return e.key === key; })));
        tryCompare(shell.stack, "busy", false);
        return shell.stack.currentItem;
    }

    function ethernetConfigPage() {
        network.setConfig("manual", "", "", "", "", "");
        const page = settingsPage("Network");
        tap(find(page, "ethernetTab"));
        tryCompare(find(page, "networkPages"), "currentIndex", 1);
        const configure = find(page, "configureButton");
        // A press on the moving pages would only stop them.
        tryVerify(function () {
            return Math.abs(configure.mapToItem(page, 0, 0).x - (page.width - configure.width) / 2) < 1;
        });
        tap(configure);
        tryCompare(shell.stack, "depth", 3);
        tryCompare(shell.stack, "busy", false);
        return shell.stack.currentItem;
    }

    function initPage() {
        manager.setScreen("InitPage");
        return screen(window, "InitPage");
    }

    // A finger on the field, as the device's touch screen gives it.
    function touch(item) {
        touchEvent(item).press(0, item, item.width / 2, item.height / 2).commit();
        touchEvent(item).release(0, item, item.width / 2, item.height / 2).commit();
    }

    function menuItem(name) {
        tap(find(shell, "optionsButton"));
        const menu = find(shell, "optionsMenu");
        tryCompare(menu, "opened", true);
        mouseClick(find(menu.contentItem, name));
        return menu;
    }

    function diagnosticsTest(button) {
        return {
            tag: "diagnostics, " + button,
            page: function () { return settingsPage("Diagnostics"); },
            open: function (page) {
                tap(find(page, button + "Button"));
                return find(page, button === "serial" ? "serialPopup"
                                  : button === "rfid" ? "cardTestPopup"
                                  : button === "barcode" ? "barcodeTestPopup" : "testDialog");
            }
        };
    }

    function test_keyboardDown_data() {
        const eventLog = function () { return settingsPage("Event Log"); };
        return [
            { tag: "options menu over the event log's search", page: eventLog, field: "searchField",
              open: function () {
                  tap(find(shell, "optionsButton"));
                  return find(shell, "optionsMenu");
              } },
            { tag: "confirmation from the options menu", page: eventLog, field: "searchField",
              open: function () {
                  menuItem("reboot");
                  return find(shell, "confirmPopup");
              } },
            { tag: "configuration QR pop-up", page: eventLog, field: "searchField",
              open: function () {
                  menuItem("scanConfig");
                  return find(shell, "barcodePopup");
              } },
            { tag: "event period list", page: eventLog, field: "searchField",
              open: function (page) {
                  const box = find(page, "periodBox");
                  tap(box);
                  return box.popup;
              } },
            { tag: "Ethernet error over an address", page: ethernetConfigPage, field: "addressField",
              open: function (page) {
                  const popup = find(page, "ethernetErrorPopup");
                  popup.open();
                  return popup;
              } },
            { tag: "window's error over the serial number", page: initPage, field: "serialField",
              open: function () {
                  manager.emitError("Broker unreachable");
                  return find(window, "errorPopup");
              } },
            { tag: "serial number confirmation by Enter", page: initPage, field: "serialField",
              open: function (page) {
                  find(page, "serialField").text = "K12345678";
                  keyClick(Qt.Key_Return);
                  return find(page, "confirmPopup");
              } },
            diagnosticsTest("buzzer"),
            diagnosticsTest("leds"),
            diagnosticsTest("rfid"),
            diagnosticsTest("barcode"),
            diagnosticsTest("speaker"),
            diagnosticsTest("sensor"),
            diagnosticsTest("serial"),
            { tag: "diagnostics, report", page: function () { return settingsPage("Diagnostics"); },
              open: function (page) {
                  tap(find(page, "finishButton"));
                  manager.diagnostics.saveReportFinished(false, "Could not save Test Report");
                  return find(page, "reportPopup");
              } }
        ];
    }

    // Whatever was being typed, a pop-up or menu that opens leaves no keyboard to be seen: its keys
    // would hide the pop-up's buttons and the page's.
    function test_keyboardDown(row) {
        const page = row.page();
        // Made once a page where text is typed has been shown.
        const keyboard = find(window.contentItem, "keyboard");
        tryCompare(keyboard, "available", true, 10000);
        if (!find(window.contentItem, "keyboardPanel").item.keyboard)
            skip("Qt Virtual Keyboard is not installed");
        if (row.field) {
            touch(find(page, row.field));
            tryVerify(function () { return keyboardSeen(window); }, 3000, "no keyboard for " + row.field);
            tryCompare(keyboard, "y", window.height - keyboard.height);
        } else {
            verify(!keyboardSeen(window), "up before anything was typed");
        }
        const popup = row.open(page);
        tryCompare(popup, "opened", true);
        // The keyboard's slide, and a frame or two after it.
        wait(300);
        verify(!keyboardSeen(window), "the keyboard is seen over " + (popup.objectName || row.tag));
        verify(!Qt.inputMethod.visible, "the input method is still up");
    }
}
