import QtQuick 2.15
import QtTest 1.15
import "qrc:/qml/controls"

// The diagnostics screen in the real settings shell: result colours, the check cycle, the manual
// tests, the serial port settings and the report.
KestrelTestCase {
    name: "DiagnosticsPage"

    property var window: null
    property var shell: null
    readonly property var diagnostics: manager.diagnostics

    function init() {
        manager.resetRecords();
        validatorManager.reset();
        validatorManager.rfid.enabled = false;
        board.reset();
        inspector.reset();
        diagnostics.reset();
        manager.setScreen("");
        window = load("qrc:/qml/main.qml");
        manager.setSessionActive(true);
        manager.setScreen("Settings");
        shell = screen(window, "Settings");
        waitForRendering(shell);
    }

    function openDiagnostics() {
        verify(shell.open(1));
        tryCompare(shell.stack, "busy", false);
        return shell.stack.currentItem;
    }

    function openedPopup(page, name) {
        const popup = find(page, name);
        tryCompare(popup, "opened", true);
        return popup;
    }

    function answer(popup, yes) {
        mouseClick(find(popup.contentItem, yes ? "popupYes" : "popupNo"));
        tryCompare(popup, "visible", false);
    }

    // Calls as text, so a whole sequence compares at once.
    function callsOf(fake) {
        return fake.log.map(function (call) { return call.name + "(" + call.args.join(",") + ")"; });
    }

    function findImage(item) {
        if (item.hasOwnProperty("sourceSize") && item.hasOwnProperty("status") && item.hasOwnProperty("fillMode"))
            return item;
        for (let i = 0; i < item.children.length; ++i) {
            const found = findImage(item.children[i]);
            if (found)
                return found;
        }
        return null;
    }

    function test_resultColour_data() {
        return [
            { tag: "serial write timeout", value: "ERROR (Write timeout)", colour: Style.levelError },
            { tag: "plain error", value: "ERROR", colour: Style.levelError },
            { tag: "missing", value: "MISSING", colour: Style.levelWarning },
            // A button not yet used still acts: not the grey of a disabled one.
            { tag: "untested", value: "", colour: Style.levelNone, button: Style.buttonSecondary },
            { tag: "ok", value: "OK", colour: Style.levelOk }
        ];
    }

    // One rule colours the table values and the tested buttons alike.
    function test_resultColour(row) {
        diagnostics.serialPortTest = row.value;
        diagnostics.buzzer = row.value;
        const page = openDiagnostics();
        const table = find(page, "resultTable");
        const serial = find(table, "value_18");
        // The program's own result words are shown in the language of the moment.
        compare(serial.text, tr("Diagnostics", row.value));
        verify(Qt.colorEqual(serial.color, row.colour), String(serial.color));
        const button = find(page, "buzzerButton");
        verify(Qt.colorEqual(button.color, row.button !== undefined ? row.button : row.colour), String(button.color));
    }

    // A scroll bar beside the table while, and only while, it is longer than its view, and then
    // with a thumb shorter than the bar; a pop-up over the page changes nothing.
    function test_scrollBarOnlyWhenTheTableOverflows() {
        const page = openDiagnostics();
        const tables = find(page, "resultTables");
        const bar = find(tables, "scrollBar");
        const check = function (when) {
            const overflows = tables.contentHeight > tables.height + 1;
            compare(bar.visible, overflows, when + ": " + tables.contentHeight + " px in " + tables.height);
            if (overflows)
                verify(find(bar, "scrollThumb").height < bar.height - 1, when + ": the thumb is the whole bar");
        };
        check("page");
        find(page, "buzzerButton").clicked();
        openedPopup(page, "testDialog");
        wait(300);
        check("pop-up");
        answer(find(page, "testDialog"), true);
        // Longer than the view, then short enough to fit.
        for (const extra of [40, -40]) {
            tables.contentHeight = tables.height + extra;
            check(extra + " px beyond the view");
        }
    }

    // Every label of the table on one line, in either language.
    function test_labelsFit() {
        const table = find(openDiagnostics(), "resultTable");
        for (let i = 0; i < 19; ++i) {
            const label = find(table, "label_" + i);
            compare(label.lineCount, 1, label.text + " wraps");
        }
    }

    function test_tableOrder() {
        diagnostics.rtc = "ERROR";
        diagnostics.poleId = "MISSING";
        const table = find(openDiagnostics(), "resultTable");
        compare(find(table, "label_0").text, tr("Diagnostics", "RTC"));
        compare(find(table, "value_0").text, tr("Diagnostics", "ERROR"));
        compare(find(table, "label_17").text, tr("Diagnostics", "Pole ID"));
        compare(find(table, "value_17").text, tr("Diagnostics", "MISSING"));
        compare(find(table, "label_18").text, tr("Diagnostics", "Serial Port"));
    }

    function test_cycle_data() {
        return [
            { tag: "back button", leave: function () { tap(find(shell, "backButton")); } },
            { tag: "leaving the settings area", leave: function () { manager.setScreen("ScanScreens"); } }
        ];
    }

    // The check cycle runs exactly while the screen exists.
    function test_cycle(row) {
        compare(diagnostics.running, false);
        openDiagnostics();
        compare(diagnostics.running, true);
        compare(diagnostics.count("start"), 1);
        compare(diagnostics.lastArgs("start"), []); // the default interval: one second
        row.leave();
        tryCompare(diagnostics, "running", false);
        compare(diagnostics.count("stop"), 1);
    }

    function test_yesNoTests_data() {
        const sample = "audioPlay(/opt/tessel/kestrel/Valid.wav)";
        return [
            { tag: "buzzer yes", button: "buzzerButton", result: "buzzer", yes: true,
              question: "Can you hear the buzzer?", boardOpen: ["playBuzzer(100,200,3)"], boardAll: ["playBuzzer(100,200,3)"] },
            { tag: "buzzer no", button: "buzzerButton", result: "buzzer", yes: false,
              question: "Can you hear the buzzer?", boardOpen: ["playBuzzer(100,200,3)"], boardAll: ["playBuzzer(100,200,3)"] },
            { tag: "leds no", button: "ledsButton", result: "leds", yes: false,
              question: "Can you see the LEDs flashing?", boardOpen: ["setLedTestPattern()"],
              boardAll: ["setLedTestPattern()", "setLedOff()"] },
            { tag: "speaker yes", button: "speakerButton", result: "speaker", yes: true,
              question: "Can you hear the internal speaker?", boardOpen: [], boardAll: [], inspector: [sample] },
            { tag: "sensor yes", button: "sensorButton", result: "lightSensor", yes: true,
              question: "Is LCD brightness adjusting?", boardOpen: ["monitor(2000)"],
              boardAll: ["monitor(2000)", "monitor(0)"] }
        ];
    }

    // Each question switches its part on while it is asked; the answer is the result.
    function test_yesNoTests(row) {
        const page = openDiagnostics();
        tap(find(page, row.button));
        const dialog = openedPopup(page, "testDialog");
        compare(dialog.text.split("\n")[0], row.question);
        compare(callsOf(board), row.boardOpen);
        compare(callsOf(inspector), row.inspector || []);
        answer(dialog, row.yes);
        compare(diagnostics[row.result], row.yes ? "OK" : "ERROR");
        compare(callsOf(board), row.boardAll);
        const button = find(page, row.button);
        verify(Qt.colorEqual(button.color, row.yes ? Style.levelOk : Style.levelError), String(button.color));
    }

    function test_sensorReadingsFollowTheBoard() {
        const page = openDiagnostics();
        tap(find(page, "sensorButton"));
        const dialog = openedPopup(page, "testDialog");
        compare(dialog.text, "Is LCD brightness adjusting?\nBrightness : 70%\nLight Sensor : 35%");
        board.displayBrightness = 45;
        board.ambientLightSensor = 80;
        compare(dialog.text, "Is LCD brightness adjusting?\nBrightness : 45%\nLight Sensor : 80%");
        answer(dialog, false);
    }

    // The pop-up needs the card reader exactly while it is up (the manager switches the reader,
    // never the page); a card shows what it is.
    function test_cardScan() {
        const page = openDiagnostics();
        validatorManager.cardDetected("04:A2:19:7C", "MIFARE DESFire");
        compare(diagnostics.cardScan, "", "a card before the test counts for nothing");
        compare(manager.readerPopups, []);
        tap(find(page, "rfidButton"));
        const popup = openedPopup(page, "cardTestPopup");
        compare(manager.readerPopups, ["rfidTest"]);
        compare(popup.text, "Tap a card");
        validatorManager.cardDetected("04:A2:19:7C", "MIFARE DESFire");
        compare(popup.text, "CARD DETECTED\n04:A2:19:7C\nMIFARE DESFire");
        compare(diagnostics.cardScan, "OK");
        validatorManager.cardRemoved();
        compare(popup.text, "Tap a card");
        compare(manager.readerPopups, ["rfidTest"]);
        popup.close();
        tryCompare(popup, "visible", false);
        compare(manager.readerPopups, []);
        compare(Object.keys(validatorManager.calls), [], "the page switches no reader itself");
    }

    function test_rfidButtonHighlightedWhileReaderOn() {
        const button = find(openDiagnostics(), "rfidButton");
        verify(!button.highlighted);
        validatorManager.rfid.enabled = true;
        verify(Qt.colorEqual(button.color, Style.accent), String(button.color));
    }

    function test_barcodeScan() {
        const page = openDiagnostics();
        tap(find(page, "barcodeButton"));
        const popup = openedPopup(page, "barcodeTestPopup");
        compare(popup.text, "Scan a barcode");
        compare(manager.readerPopups, ["barcodeTest"]);
        validatorManager.ticketValidated({});
        compare(diagnostics.barcodeScan, "OK");
        tryCompare(popup, "visible", false);
        compare(manager.readerPopups, []);
        compare(Object.keys(validatorManager.calls), [], "the page switches no reader itself");
    }

    function test_sessionEndsWithAReaderTestUp_data() {
        return [
            { tag: "card test", button: "rfidButton", popup: "cardTestPopup", need: "rfidTest" },
            { tag: "barcode test", button: "barcodeButton", popup: "barcodeTestPopup", need: "barcodeTest" }
        ];
    }

    // The session ends with a test up: the window leaves the settings, the page goes and its
    // pop-up with it, and the need is given back.
    function test_sessionEndsWithAReaderTestUp(row) {
        const page = openDiagnostics();
        tap(find(page, row.button));
        openedPopup(page, row.popup);
        compare(manager.readerPopups, [row.need]);
        manager.setSessionActive(false);
        manager.setScreen("ScanScreens");
        tryCompare(shell.stack, "depth", 1);
        tryVerify(function () { return manager.readerPopups.length === 0; });
        compare(Object.keys(validatorManager.calls), [], "the page switches no reader itself");
    }

    // Red, green, blue full screen without the title bar; the answer comes after.
    function test_rgbTest() {
        const page = openDiagnostics();
        const bar = find(shell, "titleBar");
        tap(find(page, "rgbButton"));
        tryCompare(shell.stack, "depth", 3);
        tryCompare(shell.stack, "busy", false);
        compare(bar.height, 0);
        const screen = shell.stack.currentItem;
        compare(screen.objectName, "rgbTest");
        compare(screen.height, window.height);
        const colours = ["#ff0000", "#00ff00", "#0000ff"];
        for (let i = 0; i < colours.length; ++i) {
            verify(Qt.colorEqual(screen.color, colours[i]), i + ": " + screen.color);
            compare(find(page, "testDialog").visible, false);
            mouseClick(screen);
        }
        tryCompare(shell.stack, "depth", 2);
        compare(bar.height, Style.titleBarHeight);
        const dialog = openedPopup(page, "testDialog");
        compare(dialog.text, "Was the RGB test successful?");
        answer(dialog, true);
        compare(diagnostics.rgbTest, "OK");
    }

    function test_serialPortSettings_data() {
        return [
            { tag: "ok keeps the choice", ok: true, port: "ttyS0", flow: 2 },
            { tag: "cancel restores the current settings", ok: false, port: "ttyUSB0", flow: 1 }
        ];
    }

    function test_serialPortSettings(row) {
        const page = openDiagnostics();
        tap(find(page, "serialButton"));
        const popup = openedPopup(page, "serialPopup");
        const port = find(page, "serialPortBox");
        const flow = find(page, "flowControlBox");
        compare(port.currentText, "ttyUSB0");
        compare(flow.currentText, "RTS/CTS");
        compare(find(page, "serialPortDescription").text, "FT230X Basic UART");
        port.currentIndex = 1;
        flow.currentIndex = 2;
        compare(find(page, "serialPortDescription").text, "Built-in serial port");
        tap(find(page, row.ok ? "serialOk" : "serialCancel"));
        tryCompare(popup, "visible", false);
        compare(diagnostics.serialPort, row.port);
        compare(diagnostics.serialFlowCtrl, row.flow);
        compare(port.currentText, row.port);
        compare(flow.currentIndex, row.flow);
    }

    // A new port list resets the list's choice; the port in use is shown again when it is listed.
    function test_serialPortListChanges() {
        const port = find(openDiagnostics(), "serialPortBox");
        diagnostics.serialPorts = ["NONE", "ttyS1", "ttyUSB0"];
        tryCompare(port, "currentText", "ttyUSB0");
        diagnostics.serialPort = "ttyS1";
        compare(port.currentText, "ttyUSB0", "only a new list moves the choice");
        diagnostics.serialPorts = ["NONE", "ttyS1"];
        tryCompare(port, "currentText", "ttyS1");
    }

    function test_report_data() {
        return [
            { tag: "saved", result: true, message: "Test report saved successfully:\n./TestReport_20240204_1041.txt" },
            { tag: "not saved", result: false, message: "Could not save Test Report\nERROR: Permission denied" }
        ];
    }

    // A saved report shows its QR code and closing it ends the diagnostics; a failure keeps
    // the screen so the technician can try again.
    function test_report(row) {
        const page = openDiagnostics();
        tap(find(page, "finishButton"));
        compare(diagnostics.count("saveReport"), 1);
        diagnostics.saveReportFinished(row.result, row.message);
        const popup = openedPopup(page, "reportPopup");
        compare(popup.text, row.message);
        compare(popup.isDialog, false);
        const image = findImage(popup.contentItem);
        verify(image);
        if (row.result) {
            compare(diagnostics.count("generateQr"), 1);
            verify(image.visible);
            tryCompare(image, "status", Image.Ready);
            compare(popup.width, 400);
            compare(popup.height, 300);
        } else {
            compare(diagnostics.count("generateQr"), 0);
            verify(!image.visible);
            compare(String(popup.imageSource), "");
        }
        popup.close();
        tryCompare(popup, "visible", false);
        if (row.result) {
            tryCompare(shell.stack, "depth", 1);
            tryCompare(diagnostics, "running", false);
        } else {
            wait(300); // a pop would have started by now
            compare(shell.stack.depth, 2);
            compare(shell.stack.currentItem, page);
            compare(diagnostics.running, true);
        }
    }

    // Leaving with a question up switches the part off again.
    function test_leavingDuringTestSwitchesOff() {
        const page = openDiagnostics();
        tap(find(page, "ledsButton"));
        openedPopup(page, "testDialog");
        manager.setScreen("ScanScreens");
        tryCompare(diagnostics, "running", false);
        compare(board.count("setLedOff"), 1);
        compare(diagnostics.leds, "");
    }
}
