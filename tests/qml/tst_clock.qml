import QtQuick 2.15
import QtTest 1.15
import "qrc:/qml/controls"

// The clock's hidden gesture: three quick taps, or one long press.
KestrelTestCase {
    id: testCase
    name: "Clock"

    Component {
        id: clockComponent
        Clock {}
    }

    SignalSpy {
        id: spy
        signalName: "pressAndHold"
    }

    function test_gesture_data() {
        return [
            { tag: "two taps", hold: false, taps: 2, emitted: 0 },
            { tag: "three taps", hold: false, taps: 3, emitted: 1 },
            { tag: "five taps", hold: false, taps: 5, emitted: 1 },
            { tag: "long press", hold: true, taps: 0, emitted: 1 },
            { tag: "long press then two taps", hold: true, taps: 2, emitted: 1 }
        ];
    }

    function test_gesture(row) {
        const clock = createTemporaryObject(clockComponent, testCase);
        spy.target = clock;
        spy.clear();
        if (row.hold) {
            mousePress(clock);
            // Raised while the finger is still down, not when the tap window ends.
            spy.wait(5000);
            mouseRelease(clock);
        }
        for (let i = 0; i < row.taps; ++i)
            mouseClick(clock);
        // The tap window has closed once the count is back to zero.
        tryCompare(clock, "tapCount", 0, 5000);
        compare(spy.count, row.emitted);
    }
}
