import QtQuick 2.15
import QtTest 1.15
import "qrc:/qml/controls/Colours.js" as Colours

// Colours.js: the contrast rule behind the high-visibility colours.
TestCase {
    name: "ColoursJs"

    function test_contrast_data() {
        return [
            { tag: "white on black", a: "#ffffff", b: "#000000", ratio: 21 },
            { tag: "black on white", a: "#000000", b: "#ffffff", ratio: 21 },
            { tag: "the grey at the line", a: "#ffffff", b: "#767676", ratio: 4.54 },
            { tag: "a colour on itself", a: "#41b987", b: "#41b987", ratio: 1 },
            { tag: "opaque with alpha written", a: "#ff41b987", b: "#ffffff", ratio: 2.47 }
        ];
    }

    function test_contrast(row) {
        fuzzyCompare(Colours.contrast(row.a, row.b), row.ratio, 0.01);
    }

    function test_darkenedUnderWhite_data() {
        return [
            { tag: "green", colour: "#41b987" },
            { tag: "amber", colour: "#fcdb03" },
            { tag: "red", colour: "#db4a37" },
            { tag: "white", colour: "#ffffff" },
            { tag: "navy, dark enough already", colour: "#000621", same: true },
            { tag: "black", colour: "#000000", same: true }
        ];
    }

    // Just dark enough: white on it reaches the ratio and not much more, and the hue stays.
    function test_darkenedUnderWhite(row) {
        const ratio = 4.6;
        const dark = Colours.darkenedUnderWhite(row.colour, ratio);
        verify(Colours.contrast("#ffffff", dark) >= ratio, dark);
        if (row.same) {
            compare(dark, row.colour);
            return;
        }
        verify(Colours.contrast("#ffffff", dark) < ratio + 0.1, dark);
        const from = Colours._channels(row.colour), to = Colours._channels(dark);
        const factor = to[0] / from[0];
        for (let i = 0; i < 3; ++i) {
            if (from[i] >= 50)
                verify(Math.abs(to[i] / from[i] - factor) < 0.03, dark + " changes the hue of " + row.colour);
        }
    }
}
