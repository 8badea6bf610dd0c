import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Controls.Material 2.15
import QtTest 1.15
import "qrc:/qml/controls"
import "qrc:/qml/controls/Colours.js" as Colours

// The validator pages and the event log, pushed through the real settings shell.
KestrelTestCase {
    name: "ValidatorPages"

    property var window: null
    property var shell: null
    readonly property var initial: ({ obuUrl: "mqtt://validator:obu-sim-pass@10.0.0.2:1883", passbackSecs: 120,
                                      passbackQrEnabled: true })

    function init() {
        manager.resetRecords();
        validatorManager.reset();
        validatorManager.config.obuUrl = initial.obuUrl;
        validatorManager.config.passbackSecs = initial.passbackSecs;
        validatorManager.config.passbackQrEnabled = initial.passbackQrEnabled;
        validatorManager.status = "online";
        manager.shutdownDelaySec = 60;
        manager.showErrorDesc = false;
        manager.setScreen("");
        window = load("qrc:/qml/main.qml");
        manager.setScreen("Settings");
        shell = screen(window, "Settings");
        waitForRendering(shell);
    }

    function openPage(index) {
        verify(shell.open(index));
        tryCompare(shell.stack, "busy", false); // the page slides in
        return shell.stack.currentItem;
    }

    function openConfig() {
        const validator = openPage(0);
        tap(find(validator, "configureButton"));
        tryCompare(shell.stack, "depth", 3);
        tryCompare(shell.stack, "busy", false);
        return shell.stack.currentItem;
    }

    function test_statusColour_data() {
        return [
            { tag: "online", status: "online", level: "ok" },
            { tag: "degraded", status: "degraded", level: "warning" },
            { tag: "init", status: "init", level: "warning" },
            { tag: "out-of-service", status: "out-of-service", level: "warning" },
            { tag: "offline", status: "offline", level: "error" }
        ];
    }

    function test_statusColour(row) {
        validatorManager.status = row.status;
        const group = find(openPage(0), "validatorGroup");
        const status = find(group, "value_4");
        compare(status.text, row.status);
        verify(Qt.colorEqual(status.color, Style.levelColor(row.level, "white")), String(status.color));
        verify(Qt.colorEqual(find(group, "value_5").color, status.color));
    }

    // As a technician types: the field shows the whole address once asked to, and takes the edit.
    function typeUrl(page, text) {
        const field = find(page, "obuUrl");
        if (field.readOnly)
            tap(find(page, "revealUrl"));
        verify(!field.readOnly);
        // The field takes the edit only while it has the active focus, which needs an active window;
        // a slow start (under emulation) may not have activated it yet.
        window.requestActivate();
        tryCompare(window, "active", true);
        field.forceActiveFocus();
        verify(field.activeFocus);
        field.selectAll();
        keyClick(Qt.Key_Delete);
        for (const c of text)
            keyClick(c);
        compare(field.text, text);
        keyClick(Qt.Key_Return); // the keyboard's Enter ends the editing
        tryCompare(Qt.inputMethod, "visible", false);
        // The keyboard slides down over the Save button; a tap before it is gone lands on a key.
        tryCompare(find(window.contentItem, "keyboard"), "visible", false);
        // The page slides back from where the keyboard had pushed it; a tap meanwhile lands elsewhere.
        const form = find(page, "configForm");
        tryVerify(function () {
            return !form.moving && form.contentY > -0.5
                   && form.contentY < Math.max(0, form.contentHeight - form.height) + 0.5;
        }, 5000, "the page does not come back to rest");
    }

    function test_saveEnabling_data() {
        return [
            { tag: "OBC URL", name: "obuUrl", prop: "text", changed: "mqtt://validator:obu-sim-pass@10.0.0.3:1883",
              back: initial.obuUrl },
            { tag: "passback", name: "passbackSecs", prop: "value", changed: 300, back: 120 },
            { tag: "shutdown delay", name: "shutdownDelay", prop: "value", changed: 65, back: 60 },
            { tag: "QR passback", name: "passbackQr", prop: "checked", changed: false, back: true },
            { tag: "error description", name: "showErrorDesc", prop: "checked", changed: true, back: false }
        ];
    }

    // "Save" is enabled exactly while some control differs from what it is bound to.
    function test_saveEnabling(row) {
        const page = openConfig();
        const save = find(page, "saveButton");
        verify(!save.enabled, "nothing was changed");
        const set = function (value) {
            if (row.name === "obuUrl")
                typeUrl(page, value);
            else
                find(page, row.name)[row.prop] = value;
        };
        set(row.changed);
        verify(save.enabled);
        set(row.back);
        verify(!save.enabled);
    }

    // The password is dots until the technician asks to see it; hiding it again keeps the edit, and
    // what is saved is the address as typed.
    function test_urlPassword() {
        const page = openConfig();
        const field = find(page, "obuUrl");
        const reveal = find(page, "revealUrl");
        compare(field.text, "mqtt://validator:\u2022\u2022\u2022\u2022@10.0.0.2:1883");
        verify(field.readOnly);
        verify(!find(page, "saveButton").enabled);
        verifyShown(field);
        verify(field.contentWidth <= field.width, "the address is not cut off");
        tap(reveal);
        compare(field.text, initial.obuUrl);
        verify(!find(page, "saveButton").enabled, "seeing is not changing");
        typeUrl(page, "mqtt://validator:new-pass@10.0.0.2:1884");
        // The button's tap was tried above; a second tap at the same spot can be taken for a
        // double click by the test's own event clock.
        reveal.clicked();
        compare(field.text, "mqtt://validator:\u2022\u2022\u2022\u2022@10.0.0.2:1884");
        tap(find(page, "saveButton"));
        compare(String(validatorManager.config.obuUrl), "mqtt://validator:new-pass@10.0.0.2:1884");
    }

    // Without a password there is nothing to hide: the address is edited as it stands.
    function test_urlWithoutPassword() {
        validatorManager.config.obuUrl = "http://10.0.0.2:8080/obu";
        const page = openConfig();
        const field = find(page, "obuUrl");
        compare(field.text, "http://10.0.0.2:8080/obu");
        verify(!field.readOnly);
        verify(!find(page, "revealUrl").visible);
    }

    function test_save() {
        const page = openConfig();
        typeUrl(page, "http://10.0.0.9/obu");
        find(page, "passbackSecs").value = 45;
        find(page, "shutdownDelay").value = 120;
        find(page, "passbackQr").checked = false;
        find(page, "showErrorDesc").checked = true;
        tap(find(page, "saveButton"));
        compare(String(validatorManager.config.obuUrl), "http://10.0.0.9/obu");
        compare(validatorManager.config.passbackSecs, 45);
        compare(validatorManager.config.passbackQrEnabled, false);
        compare(validatorManager.calls.saveConfig, 1);
        compare(manager.shutdownDelaySec, 120);
        compare(manager.showErrorDesc, true);
        tryCompare(shell.stack, "depth", 2);
    }

    // A configuration QR applied while the address is being edited wins: the field shows it and
    // Save sends it, not the text typed before it came.
    function test_savedAddressEndsEdit() {
        const page = openConfig();
        typeUrl(page, "http://10.0.0.9/obu");
        verify(page.changed);
        validatorManager.config.obuUrl = "mqtt://obu:qr-pass@10.0.0.7:1884";
        // Shown as the technician asked to see it (the edit revealed the password).
        compare(find(page, "obuUrl").text, "mqtt://obu:qr-pass@10.0.0.7:1884");
        verify(!page.changed);
        find(page, "passbackSecs").value = 45;
        tap(find(page, "saveButton"));
        compare(String(validatorManager.config.obuUrl), "mqtt://obu:qr-pass@10.0.0.7:1884");
        compare(validatorManager.calls.saveConfig, 1);
        // Edited again after the new address, the edit counts.
        tryCompare(shell.stack, "depth", 2);
        tryCompare(shell.stack, "busy", false);
        tap(find(shell.stack.currentItem, "configureButton"));
        tryCompare(shell.stack, "depth", 3);
        tryCompare(shell.stack, "busy", false);
        const again = shell.stack.currentItem;
        typeUrl(again, "http://10.0.0.8/obu");
        tap(find(again, "saveButton"));
        compare(String(validatorManager.config.obuUrl), "http://10.0.0.8/obu");
    }

    // The vehicle's UUID on one line of its own, inside its group, in either language.
    function test_vehicleOnOneLine() {
        validatorManager.vehicle = "5f0c2a9e-61b4-4d7e-9a51-0e2d7c3b8a14";
        const group = find(openPage(0), "validatorGroup");
        const value = find(group, "value_2");
        compare(value.text, validatorManager.vehicle);
        compare(value.lineCount, 1, value.text + " wraps");
        verify(value.contentWidth <= value.width, value.contentWidth + " px in " + value.width);
        verify(value.mapToItem(group, 0, 0).y >= find(group, "label_2").mapToItem(group, 0, 0).y + 10,
               "the UUID is beside its label");
        validatorManager.vehicle = "BUS-0412";
    }

    function test_tablesShowTheyScroll_data() {
        return [{ tag: "dark", dark: true }, { tag: "light", dark: false }];
    }

    // The tables are longer than the page: a scroll bar is drawn, its thumb at 3:1 on the page like
    // any control, and the last rows fade out until the end is reached, where the last table's
    // border lies inside the page.
    function test_tablesShowTheyScroll(row) {
        window.Material.theme = row.dark ? Material.Dark : Material.Light;
        const page = openPage(0);
        const tables = find(page, "validatorTables");
        tryVerify(function () { return tables.contentHeight > tables.height; });
        const bar = find(tables, "scrollBar");
        compare(bar.policy, ScrollBar.AlwaysOn);
        verifyShown(find(bar, "scrollThumb"));
        const thumb = String(find(bar, "scrollThumb").color), behind = String(bar.Material.background);
        verify(Colours.contrast(thumb, behind) >= 3, thumb + " on " + behind);
        window.Material.theme = Material.Dark;
        verify(find(page, "scrollFade").visible);
        tables.contentY = tables.contentHeight - tables.height;
        tryCompare(tables, "atYEnd", true);
        verify(!find(page, "scrollFade").visible);
        const sam = find(page, "samGroup");
        const bottom = sam.mapToItem(tables, 0, sam.height).y;
        verify(bottom <= tables.height, "the SAM table ends at " + bottom + " of " + tables.height);
    }

    // Back discards the edits and asks the validator for its configuration again.
    function test_back() {
        const page = openConfig();
        find(page, "passbackSecs").value = 45;
        tap(find(page, "backButton"));
        compare(validatorManager.calls.refreshConfig, 1);
        compare(validatorManager.calls.saveConfig, undefined);
        compare(validatorManager.config.passbackSecs, 120);
        tryCompare(shell.stack, "depth", 2);
    }

    function test_helpOnHold_data() {
        return [
            { tag: "shutdown delay", control: "shutdownDelay", help: "shutdownDelayHelp" },
            { tag: "error description", control: "showErrorDesc", help: "errorDescHelp" }
        ];
    }

    // Nothing hovers on a touch screen: a press and hold shows the help, and does not also change
    // the control.
    function test_helpOnHold(row) {
        const page = openConfig();
        const control = find(page, row.control);
        const help = find(page, row.help);
        const before = [control.value, control.checked];
        verify(!help.shown);
        mousePress(control, control.width / 2, control.height / 2);
        tryCompare(help, "shown", true, 3000);
        mouseRelease(control, control.width / 2, control.height / 2);
        mouseMove(page, 1, 1); // a finger leaves nothing hovered
        verify(help.shown, "the help stays a moment after the finger lifts");
        compare([control.value, control.checked], before);
        tryCompare(help, "shown", false, Style.helpTipMs + 2000);
    }

    function test_limits_data() {
        return [
            { tag: "passback", name: "passbackSecs", from: 0, to: 86400, step: 1 },
            { tag: "shutdown delay", name: "shutdownDelay", from: 5, to: 900, step: 5 }
        ];
    }

    function test_limits(row) {
        const box = find(openConfig(), row.name);
        compare([box.from, box.to, box.stepSize], [row.from, row.to, row.step]);
    }

    function test_eventLogFilters() {
        const page = openPage(7);
        const search = find(page, "searchField");
        search.forceActiveFocus();
        keyClick(Qt.Key_I);
        keyClick(Qt.Key_G);
        compare(eventLogManager.lastFilter, "ig");
        tap(find(page, "clearButton"));
        compare(search.text, "");
        compare(eventLogManager.lastFilter, "");
        const period = find(page, "periodBox");
        period.currentIndex = 3;
        period.activated(3);
        compare(eventLogManager.lastPeriod, "Today");
    }

    function test_eventLogRows() {
        eventLogManager.data = [
            { name: "Ignition off", description: "", timestamp: new Date(2026, 11, 13, 9, 5) },
            { name: "Maintenance login", description: "User ID : 7\nFirst name : Eleni", timestamp: new Date(2026, 11, 12, 18, 40) }
        ];
        const page = openPage(7);
        const list = find(page, "eventList");
        compare(list.count, 2);
        list.currentIndex = 1;
        const row = list.currentItem;
        compare(row.title, tr("Event", "Maintenance login"));
        compare(row.time, new Date(2026, 11, 12, 18, 40).toLocaleString(Qt.locale(manager.language), "dd-MMM-yy hh:mm"));
        const collapsed = row.height;
        // A row says that it unfolds, and then that it folds again.
        const cue = find(row, "expandCue");
        verifyShown(cue);
        verify(cue.pointsDown);
        mouseClick(row);
        verify(row.expanded);
        verify(row.height > collapsed && row.height <= 150);
        verify(!cue.pointsDown);
        eventLogManager.data = [];
    }
}
