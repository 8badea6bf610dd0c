import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Controls.Material 2.15
import QtQuick.Layouts 1.15
import "../../controls"

// Sound on or off, and the volume, tried out with the validation sound as it is set.
Item {
    id: root

    readonly property int rowSpacing: 30
    readonly property string sample: "/opt/tessel/kestrel/Valid.wav"

    GridLayout {
        id: grid
        anchors.horizontalCenter: parent.horizontalCenter
        y: 30
        width: root.width * Style.contentWidthRatio
        columns: 2
        columnSpacing: 10
        rowSpacing: root.rowSpacing

        Label {
            Layout.preferredWidth: grid.width * 0.45
            wrapMode: Text.WordWrap
            text: qsTr("Audio Enabled")
        }
        TouchSwitch {
            id: enabledSwitch
            objectName: "audioEnabledSwitch"
            checked: board.audioEnabled
            onToggled: board.setAudioEnabled(checked)
        }

        Label {
            Layout.preferredWidth: grid.width * 0.45
            wrapMode: Text.WordWrap
            enabled: volume.enabled
            text: qsTr("Audio Volume") + " " + volume.percent + "%"
        }
        PercentSlider {
            id: volume
            objectName: "volumeSlider"
            Layout.fillWidth: true
            value: inspector.audioVolume
            enabled: enabledSwitch.checked
            onCommitted: {
                inspector.audioPlay(root.sample);
                inspector.setAudioVolume(value);
            }
        }
    }
}
