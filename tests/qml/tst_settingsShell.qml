import QtQuick 2.15
import QtTest 1.15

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

    function entry(key) {
        return find(shell, "entry_" + key);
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

    // The barcode reader is on exactly while the configuration pop-up is open.
    function test_scanConfigQr() {
        tap(find(shell, "optionsButton"));
        const menu = find(shell, "optionsMenu");
        tryCompare(menu, "opened", true);
        mouseClick(find(menu.contentItem, "scanConfig"));
        const popup = find(shell, "barcodePopup");
        tryCompare(popup, "opened", true);
        compare(validatorManager.calls.enableBarcode, 1);
        manager.barcodeConfigurationApplied(["validator/passbackSecs = 60", "network/method = auto"]);
        compare(popup.text, "CONFIGURATION APPLIED\nvalidator/passbackSecs = 60\nnetwork/method = auto");
        popup.close();
        tryCompare(popup, "visible", false);
        compare(validatorManager.calls.disableBarcode, 1);
    }

    // Leaving the area closes what was open and starts again from the menu next time.
    function test_leavingResets() {
        mouseClick(entry("Validator"));
        const stack = find(shell, "settingsStack");
        compare(stack.depth, 2);
        tap(find(shell, "optionsButton"));
        tryCompare(find(shell, "optionsMenu"), "opened", true);
        manager.setScreen("ScanScreens");
        compare(stack.depth, 1);
        tryCompare(find(shell, "optionsMenu"), "visible", false);
        manager.setScreen("Settings");
        compare(find(shell, "title").text, tr("Main", "Settings"));
    }
}
