import QtQuick 2.15
import "../lib"

// The clock proxy as the region screen sees it; setting a value answers at once.
CallLog {
    id: root

    // Kept for the tests; everything else is as the real object has it.
    readonly property var testOnly: ["reset"]

    property var timezones: ["Europe/Athens", "Europe/Dublin", "UTC"]
    property string timezone: "Europe/Athens"
    property string ntpServer: "pool.ntp.org"
    property bool ntpEnabled: true
    property bool ntpSynced: true

    function reset() {
        root.timezones = ["Europe/Athens", "Europe/Dublin", "UTC"];
        root.timezone = "Europe/Athens";
        root.ntpServer = "pool.ntp.org";
        root.ntpEnabled = true;
        root.ntpSynced = true;
        root.clearLog();
    }

    function refresh() { record("refresh", arguments); }
    function ntpSync() { record("ntpSync", arguments); }
}
