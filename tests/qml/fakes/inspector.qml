import QtQuick 2.15
import "lib"

// The system inspector as the settings screens see it: sound output only.
CallLog {
    id: root

    // Kept for the tests; everything else is as the real object has it.
    readonly property var testOnly: ["reset"]

    property int audioVolume: 60

    function reset() {
        root.audioVolume = 60;
        root.clearLog();
    }

    function audioPlay(file) { record("audioPlay", arguments); }
    function setAudioVolume(value) {
        record("setAudioVolume", arguments);
        root.audioVolume = value;
    }
    function monitor(msec) { record("monitor", arguments); }
}
