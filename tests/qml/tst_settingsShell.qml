import QtQuick 2.15
import QtTest 1.15
import "qrc:/qml/controls"

// The settings shell inside the real window: menu, title bar, options and leaving the area.
KestrelTestCase {
    name: "SettingsShell"

    property var window: null
    property var shell: null

    function init() {
        manager.resetRecords();
        validatorManager.reset();
        manager.setScreen("");
        window = load("qrc:/qml/main.qml");
        manager.setSessionActive(true);
        manager.setScreen("Settings");
        shell = screen(window, "Settings");
        // The menu lays its rows out after the first frame.
        waitForRendering(shell);
    }

    function cleanup() {
        manager.setDefaultPin(true);
    }

    function entry(key) {
        return find(shell, "entry_" + key);
    }

    function test_defaultPinNotice_data() {
        return [
            { tag: "shipped PIN", shipped: true },
            { tag: "own PIN", shipped: false }
        ];
    }

    // A line over the menu while the PIN is the shipped one, whole on one line in either language;
    // every row stays on screen below it, and takes the room back once the PIN is changed.
    function test_defaultPinNotice(row) {
        manager.setDefaultPin(row.shipped);
        waitForRendering(shell);
        const notice = find(shell, "defaultPinNotice");
        compare(notice.visible, row.shipped);
        const menu = find(shell, "settingsMenu");
        if (row.shipped) {
            verifyShown(notice);
            const text = find(notice, "defaultPinText");
            compare(text.text, tr("Main", "Default PIN in use: ask the depot to set one"));
            verify(text.lineCount === 1 && text.contentWidth <= notice.width - 2 * 8,
                   text.text + " is " + text.contentWidth + " px wide in " + notice.width);
            verify(text.contentHeight <= notice.height, text.text + " is too high");
            verify(text.fontInfo.pixelSize >= 14, text.text + " shrinks to " + text.fontInfo.pixelSize + " px");
        }
        const top = menu.mapToItem(null, 0, 0).y;
        compare(top, notice.mapToItem(null, 0, notice.height).y);
        verify(menu.contentHeight <= menu.height, "the rows need scrolling");
        for (const e of shell.entries) {
            const item = entry(e.key);
            verifyShown(item);
            verify(item.mapToItem(null, 0, 0).y >= top, e.key + " lies under the notice");
            verify(item.height >= Style.touchTarget, e.key + " is only " + item.height + " px high");
        }
    }

    // Two quick taps on two entries push only the first screen.
    function test_twoQuickTaps() {
        mouseClick(entry("Event Log"));
        mouseClick(entry("Validator"));
        const stack = find(shell, "settingsStack");
        compare(stack.depth, 2);
        compare(find(shell, "title").text, tr("Main", "Event Log"));
        verify(find(shell, "backButton").visible);
    }

    function test_backReturnsToTheMenu() {
        mouseClick(entry("Event Log"));
        tap(find(shell, "backButton"));
        const stack = find(shell, "settingsStack");
        tryCompare(stack, "depth", 1);
        compare(find(shell, "title").text, tr("Main", "Settings"));
        verify(!find(shell, "backButton").visible);
    }

    function test_options_data() {
        return [
            { tag: "reboot", item: "reboot", yes: true, request: "reboot" },
            { tag: "shutdown", item: "shutdown", yes: true, request: "shutdown" },
            { tag: "restart", item: "restart", yes: true, request: "exit" },
            { tag: "reboot refused", item: "reboot", yes: false, request: "" }
        ];
    }

    // Power requests wait for a confirmation; "No" only closes it.
    function test_options(row) {
        tap(find(shell, "optionsButton"));
        const menu = find(shell, "optionsMenu");
        tryCompare(menu, "opened", true);
        mouseClick(find(menu.contentItem, row.item));
        const confirm = find(shell, "confirmPopup");
        tryCompare(confirm, "opened", true);
        compare(confirm.text, tr("Main", "Are you sure?"));
        compare(manager.lastPowerRequest, "");
        mouseClick(findChild(confirm.contentItem, row.yes ? "popupYes" : "popupNo"));
        tryCompare(confirm, "visible", false);
        compare(manager.lastPowerRequest, row.request);
    }

    function test_logout() {
        tap(find(shell, "optionsButton"));
        const menu = find(shell, "optionsMenu");
        tryCompare(menu, "opened", true);
        mouseClick(find(menu.contentItem, "logout"));
        compare(manager.logoutRequests, 1);
    }

    // The configuration pop-up needs the barcode reader exactly while it is open.
    function test_scanConfigQr() {
        tap(find(shell, "optionsButton"));
        const menu = find(shell, "optionsMenu");
        tryCompare(menu, "opened", true);
        mouseClick(find(menu.contentItem, "scanConfig"));
        const popup = find(shell, "barcodePopup");
        tryCompare(popup, "opened", true);
        compare(manager.readerPopups, ["configQr"]);
        manager.barcodeConfigurationApplied(["validator/passbackSecs = 60", "network/method = auto"]);
        compare(popup.text, "CONFIGURATION APPLIED\nvalidator/passbackSecs = 60\nnetwork/method = auto");
        compare(manager.readerPopups, ["configQr"]);
        popup.close();
        tryCompare(popup, "visible", false);
        compare(manager.readerPopups, []);
        compare(Object.keys(validatorManager.calls), [], "the pop-up switches no reader itself");
    }

    // The session ends with it open: it closes and gives the reader back.
    function test_sessionEndsWithTheConfigQrOpen() {
        tap(find(shell, "optionsButton"));
        tryCompare(find(shell, "optionsMenu"), "opened", true);
        mouseClick(find(find(shell, "optionsMenu").contentItem, "scanConfig"));
        const popup = find(shell, "barcodePopup");
        tryCompare(popup, "opened", true);
        manager.setSessionActive(false);
        manager.setScreen("ScanScreens");
        tryCompare(popup, "visible", false);
        compare(manager.readerPopups, []);
    }

    function test_leavingResets_data() {
        return [
            { tag: "while the page slides in", settle: false },
            { tag: "from a page at rest", settle: true }
        ];
    }

    // Leaving the area closes what was open and starts again from a menu that can be seen and used.
    function test_leavingResets(row) {
        mouseClick(entry("Validator"));
        const stack = find(shell, "settingsStack");
        compare(stack.depth, 2);
        if (row.settle)
            tryCompare(stack, "busy", false);
        tap(find(shell, "optionsButton"));
        tryCompare(find(shell, "optionsMenu"), "opened", true);
        manager.setScreen("ScanScreens");
        compare(stack.depth, 1);
        tryCompare(find(shell, "optionsMenu"), "visible", false);
        manager.setScreen("Settings");
        waitForRendering(shell);
        compare(find(shell, "title").text, tr("Main", "Settings"));
        for (const e of shell.entries)
            verifyShown(entry(e.key));
        tap(entry("Event Log"));
        compare(stack.depth, 2);
        compare(find(shell, "title").text, tr("Main", "Event Log"));
    }

    // The keyboard comes up for a field being typed into and for nothing else: a menu or pop-up
    // that takes the focus sends it down, and asking for it without a field does not raise it.
    function test_keyboardOnlyForTyping() {
        const keyboard = find(window.contentItem, "keyboard");
        tryCompare(keyboard, "available", true, 10000);
        Qt.inputMethod.show();
        verify(!keyboard.shown, "up with no field to type into");
        tryCompare(Qt.inputMethod, "visible", false);

        mouseClick(entry("Event Log"));
        tryCompare(shell.stack, "busy", false);
        const search = find(shell.stack.currentItem, "searchField");
        mouseClick(search);
        tryCompare(keyboard, "shown", true);
        tap(find(shell, "optionsButton"));
        tryCompare(find(shell, "optionsMenu"), "opened", true);
        tryCompare(keyboard, "shown", false);
        verify(!Qt.inputMethod.visible);
        find(shell, "optionsMenu").close();
        tryCompare(find(shell, "optionsMenu"), "visible", false);

        mouseClick(search);
        tryCompare(keyboard, "shown", true);
        shell.askConfirmation("reboot");
        tryCompare(find(shell, "confirmPopup"), "opened", true);
        tryCompare(keyboard, "shown", false);
        find(shell, "confirmPopup").close();
    }
}
