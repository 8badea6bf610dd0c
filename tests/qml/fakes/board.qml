import QtQuick 2.15
import "lib"

// The board service as the settings screens see it; requests are logged, and the ones that
// change a value answer at once, as the service would.
CallLog {
    id: root

    // Kept for the tests; everything else is as the real object has it.
    readonly property var testOnly: ["reset"]

    property bool ignition: true
    property string poleId: "0000000000001234"
    property real temperature: 41.5
    property real voltage: 24.2
    property int displayBrightness: 70
    property string displayBrightnessMode: "manual"
    property int ambientLightSensor: 35
    property bool audioEnabled: true

    function reset() {
        root.displayBrightness = 70;
        root.displayBrightnessMode = "manual";
        root.ambientLightSensor = 35;
        root.audioEnabled = true;
        root.clearLog();
    }

    function monitor(msec) { record("monitor", arguments); }
    function refresh() { record("refresh", arguments); }
    function playBuzzer(onMsec, offMsec, repeat) { record("playBuzzer", arguments); }
    function setLedTestPattern() { record("setLedTestPattern", arguments); }
    function setLedOff() { record("setLedOff", arguments); }
    function setDisplayBrightness(value) {
        record("setDisplayBrightness", arguments);
        root.displayBrightness = value;
    }
    function setDisplayBrightnessMode(value) {
        record("setDisplayBrightnessMode", arguments);
        root.displayBrightnessMode = value;
    }
    function setAudioEnabled(value) {
        record("setAudioEnabled", arguments);
        root.audioEnabled = value;
    }
}
