import QtQuick 2.15
import QtTest 1.15
import "qrc:/qml/controls/Rules.js" as Rules

// How long a barcode's transfer stays open, as the "Valid" screen words it.
KestrelTestCase {
    name: "RemainingPeriod"

    function periods() {
        return [
            { tag: "a minute over a day", minutes: 1441, count: 1, unit: "day", en: "1 day", el: "1 ημέρα" },
            { tag: "two days", minutes: 2881, count: 2, unit: "days", en: "2 days", el: "2 ημέρες" },
            { tag: "exactly a day", minutes: 1440, count: 24, unit: "hours", en: "24 hours", el: "24 ώρες" },
            { tag: "a minute over two hours", minutes: 121, count: 2, unit: "hours", en: "2 hours", el: "2 ώρες" },
            { tag: "exactly two hours", minutes: 120, count: 120, unit: "mins", en: "120 mins", el: "120 λεπτά" },
            { tag: "one minute", minutes: 1, count: 1, unit: "min", en: "1 min", el: "1 λεπτό" },
            { tag: "none", minutes: 0, count: 0, unit: "mins", en: "0 mins", el: "0 λεπτά" },
            { tag: "missing", minutes: undefined, count: 0, unit: "mins", en: "0 mins", el: "0 λεπτά" }
        ];
    }

    function cleanup() {
        manager.setTransaction({});
    }

    function test_rule_data() {
        return periods();
    }

    function test_rule(row) {
        const period = Rules.remainingPeriod(row.minutes);
        compare(period.count, row.count);
        compare(period.unit, row.unit);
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
