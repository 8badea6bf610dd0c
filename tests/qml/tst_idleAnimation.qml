import QtQuick 2.15
import QtTest 1.15
import "qrc:/qml/controls/Screens.js" as Screens

// The idle screen's frames: card and ticket sequences, alternating or switched by a timer.
KestrelTestCase {
    name: "IdleAnimation"

    function frames(mode, first, last) {
        const list = [];
        for (let i = first; i <= last; ++i)
            list.push(mode + " " + i);
        return list;
    }

    function modeName(mode) {
        return mode === Screens.cardMode ? "card" : "ticket";
    }

    function cleanup() {
        manager.animSwitchSec = 0;
    }

    // The one frame image visible; "" when none or several are.
    function shownFrame(frames) {
        const shown = Array.prototype.filter.call(frames.children, function (c) {
            return c.objectName === "frame" && c.visible;
        });
        return shown.length === 1 ? String(shown[0].source) : "";
    }

    // Records the screen's state once per change, and once after each tick of the switch timer.
    function record(screen) {
        const log = [];
        const frames = find(screen, "frames");
        const prompt = find(screen, "prompt");
        const state = function (kind) {
            return {
                kind: kind,
                name: modeName(screen.mode) + " " + screen.frameIndex,
                mode: screen.mode,
                source: shownFrame(frames),
                prompt: prompt.text
            };
        };
        const snapshot = function () {
            if (!log.stopped)
                log.push(state("frame"));
        };
        const changed = function () {
            Qt.callLater(snapshot);
        };
        screen.modeChanged.connect(changed);
        screen.frameIndexChanged.connect(changed);
        find(screen, "switchTimer").triggered.connect(function () {
            log.push(state("switch"));
        });
        log.push(state("frame"));
        return log;
    }

    // Each state shows the frame of its own sequence and the prompt of its own mode.
    function verifyShown(state) {
        const card = state.mode === Screens.cardMode;
        const folder = card ? "image://cached/qml/images/NFC/" : "image://cached/qml/images/Barcode/";
        compare(state.source, folder + state.name.split(" ")[1] + ".png", state.name);
        compare(state.prompt, tr("ScanScreens", card ? "SCAN\nYOUR CARD" : "SCAN\nYOUR TICKET"), state.name);
    }

    function test_screenAlternates() {
        manager.animSwitchSec = 0;
        const screen = load("qrc:/qml/screens/ScanScreens.qml", { width: width, height: height });
        const log = record(screen);
        const expected = frames("card", 0, 5).concat(frames("ticket", 0, 7), frames("card", 0, 1));
        tryVerify(function () { return log.length >= expected.length; }, 20000);
        log.stopped = true;
        compare(log.slice(0, expected.length).map(function (s) { return s.name; }), expected);
        log.forEach(verifyShown);
    }

    function test_screenSwitchTimer() {
        manager.animSwitchSec = 3;
        const screen = load("qrc:/qml/screens/ScanScreens.qml", { width: width, height: height });
        const log = record(screen);
        tryVerify(function () {
            return log.filter(function (s) { return s.kind === "switch"; }).length >= 2;
        }, 20000);
        log.stopped = true;
        log.forEach(verifyShown);

        const firstSwitch = log.findIndex(function (s) { return s.kind === "switch"; });
        const secondSwitch = log.findIndex(function (s, i) { return i > firstSwitch && s.kind === "switch"; });
        // Three seconds hold more than one pass through the card's seven frames.
        const cardPass = frames("card", 0, 6).concat(frames("card", 0, 0));
        compare(log.slice(0, cardPass.length).map(function (s) { return s.name; }), cardPass);
        compare(log[firstSwitch].name, "ticket 0");
        compare(log[secondSwitch].name, "card 0");
        const ticketNames = log.slice(firstSwitch, secondSwitch).map(function (s) { return s.name; });
        verify(ticketNames.indexOf("ticket 8") >= 0, "the ticket's last frame was not shown: " + ticketNames);
        verify(ticketNames.every(function (n) { return n.indexOf("ticket") === 0; }), ticketNames);
    }
}
