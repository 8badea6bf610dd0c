import QtQuick 2.15
import "../controls"
import "../controls/Rules.js" as Rules

// The idle screen: card and ticket prompts take turns.
Item {
    id: root

    property int mode: Rules.cardMode
    property int frameIndex: 0
    readonly property int _switchSec: manager.animSwitchSec

    function _frameSource() {
        // Decoded once and kept: the frames come round every few seconds.
        const base = root.mode === Rules.cardMode ? "image://cached/qml/images/NFC/" : "image://cached/qml/images/Barcode/";
        const frame = root.frameIndex > Rules.lastFrame(root.mode) ? 0 : root.frameIndex;
        return base + frame + ".png";
    }

    Timer {
        id: frameTimer
        interval: 300
        repeat: true
        running: root.visible
        onTriggered: {
            const next = Rules.nextAnimationStep(root.mode, root.frameIndex, root._switchSec);
            root.mode = next.mode;
            root.frameIndex = next.index;
        }
    }

    Timer {
        objectName: "switchTimer"
        interval: Math.max(1, root._switchSec) * 1000
        repeat: true
        running: root.visible && root._switchSec > 0
        onTriggered: {
            root.mode = 1 - root.mode;
            root.frameIndex = 0;
        }
    }

    Image {
        objectName: "frames"
        anchors.centerIn: parent
        anchors.verticalCenterOffset: 10
        width: 300
        height: 300
        source: root._frameSource()
        sourceSize: Qt.size(300, 300)
        fillMode: Image.PreserveAspectFit
        // Drawn pixel for pixel: filtering would only cost time on every frame.
        smooth: false
    }

    TextBox {
        objectName: "prompt"
        x: parent.width - width - 20
        y: 150
        width: 150
        height: 170
        text: (root.mode === Rules.cardMode ? qsTr("SCAN\nYOUR CARD") : qsTr("SCAN\nYOUR TICKET")) + manager.dynTr
        textSize: 14
        textBold: true
        textHAlign: Text.AlignRight
    }
}
