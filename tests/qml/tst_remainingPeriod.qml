import QtQuick 2.15
import QtTest 1.15

// How long a barcode's transfer stays open, as the "Valid" screen words it.
KestrelTestCase {
    name: "RemainingPeriod"

    function periods() {
        return [
            { tag: "a minute over a day", minutes: 1441, en: "1 day", el: "1 ημέρα" },
            { tag: "two days", minutes: 2881, en: "2 days", el: "2 ημέρες" },
            { tag: "exactly a day", minutes: 1440, en: "24 hours", el: "24 ώρες" },
            { tag: "a minute over two hours", minutes: 121, en: "2 hours", el: "2 ώρες" },
            { tag: "exactly two hours", minutes: 120, en: "120 mins", el: "120 λεπτά" },
            { tag: "one minute", minutes: 1, en: "1 min", el: "1 λεπτό" },
            { tag: "none", minutes: 0, en: "0 mins", el: "0 λεπτά" },
            { tag: "missing", minutes: undefined, en: "0 mins", el: "0 λεπτά" }
        ];
    }

    function cleanup() {
        manager.setTransaction({});
    }

    function test_validScreen_data() {
        return periods();
    }

    function test_validScreen(row) {
        const screen = load("qrc:/qml/screens/Valid.qml", { width: width, height: height });
        const details = row.minutes === undefined ? {} : { transferRemainingMin: row.minutes };
        manager.setTransaction({ type: 0, valid: true, fareProduct: "Single", details: details });
        compare(find(screen, "leftValue").text, greek ? row.el : row.en);
    }
}
