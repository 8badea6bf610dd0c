import QtQuick 2.15
import "../lib"

// The software update proxy as its screen sees it.
CallLog {
    id: root

    // Kept for the tests; everything else is as the real object has it.
    readonly property var testOnly: ["reset"]

    // As the real proxy is after the service's status: its own words.
    property string status: "No pending updates"
    property string current: "1.0.21"
    property string pending: ""
    property string progressMessage: "Idle"
    property int progressPercent: 0

    function reset() {
        root.status = "No pending updates";
        root.current = "1.0.21";
        root.pending = "";
        root.progressMessage = "Idle";
        root.progressPercent = 0;
        root.clearLog();
    }

    function check() { record("check", arguments); }
    function install() { record("install", arguments); }
    function refresh() { record("refresh", arguments); }
}
