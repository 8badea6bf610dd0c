import QtQuick 2.15

// The event log as its screen sees it: a list of events and the filters last asked for.
QtObject {
    // Kept for the tests; everything else is as the real object has it.
    readonly property var testOnly: ["lastFilter", "lastPeriod", "filterCalls"]
    property var data: []
    property string lastFilter: ""
    property string lastPeriod: ""
    property int filterCalls: 0

    function applyFilter(text) { lastFilter = text; filterCalls += 1; }
    function applyFilterPeriod(period) { lastPeriod = period; }
}
