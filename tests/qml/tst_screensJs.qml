import QtQuick 2.15
import QtTest 1.15
import "qrc:/qml/controls/Screens.js" as Screens

// Screens.js: the idle screen's frames, card and ticket sequences alternating or switched by a timer.
TestCase {
    name: "ScreensJs"

    function frames(mode, first, last) {
        const list = [];
        for (let i = first; i <= last; ++i)
            list.push(mode + " " + i);
        return list;
    }

    function modeName(mode) {
        return mode === Screens.cardMode ? "card" : "ticket";
    }

    function test_nextAnimationStep_data() {
        return [
            { tag: "alternating from the card", switchSec: 0, mode: Screens.cardMode,
              expected: frames("card", 0, 5).concat(frames("ticket", 0, 7), frames("card", 0, 0)) },
            { tag: "alternating from the ticket", switchSec: 0, mode: Screens.ticketMode,
              expected: frames("ticket", 0, 7).concat(frames("card", 0, 5), frames("ticket", 0, 0)) },
            { tag: "looping card", switchSec: 5, mode: Screens.cardMode,
              expected: frames("card", 0, 6).concat(frames("card", 0, 1)) },
            { tag: "looping ticket", switchSec: 5, mode: Screens.ticketMode,
              expected: frames("ticket", 0, 8).concat(frames("ticket", 0, 1)) }
        ];
    }

    function test_nextAnimationStep(row) {
        let step = { mode: row.mode, index: 0 };
        const seen = [];
        while (seen.length < row.expected.length) {
            seen.push(modeName(step.mode) + " " + step.index);
            step = Screens.nextAnimationStep(step.mode, step.index, row.switchSec);
        }
        compare(seen, row.expected);
    }
}
