import QtQuick 2.15
import QtTest 1.15
import "qrc:/qml/controls/Periods.js" as Periods

// Periods.js: how long a barcode's transfer stays open, as a count and a unit.
TestCase {
    name: "PeriodsJs"

    function test_remainingPeriod_data() {
        return [
            { tag: "a minute over a day", minutes: 1441, count: 1, unit: "day" },
            { tag: "two days", minutes: 2881, count: 2, unit: "days" },
            { tag: "exactly a day", minutes: 1440, count: 24, unit: "hours" },
            { tag: "a minute over two hours", minutes: 121, count: 2, unit: "hours" },
            { tag: "exactly two hours", minutes: 120, count: 120, unit: "mins" },
            { tag: "one minute", minutes: 1, count: 1, unit: "min" },
            { tag: "none", minutes: 0, count: 0, unit: "mins" },
            { tag: "missing", minutes: undefined, count: 0, unit: "mins" }
        ];
    }

    function test_remainingPeriod(row) {
        const period = Periods.remainingPeriod(row.minutes);
        compare(period.count, row.count);
        compare(period.unit, row.unit);
    }
}
