import QtQuick 2.15
import "../controls"
import "../controls/Screens.js" as Screens

// The idle screen: card and ticket prompts take turns.
Item {
    id: root

    property int mode: Screens.cardMode
    property int frameIndex: 0
    readonly property int _switchSec: manager.animSwitchSec
    readonly property bool _hv: manager.highVisibility
    readonly property string _cardPrompt: qsTr("SCAN\nYOUR CARD")
    readonly property string _ticketPrompt: qsTr("SCAN\nYOUR TICKET")

    // Decoded once and kept (image://cached): the frames come round every few seconds.
    function _frameUrl(mode, frame) {
        const base = mode === Screens.cardMode ? "image://cached/qml/images/NFC/" : "image://cached/qml/images/Barcode/";
        return base + frame + ".png";
    }

    function _frameSource() {
        return _frameUrl(root.mode, root.frameIndex > Screens.lastFrame(root.mode) ? 0 : root.frameIndex);
    }

    function _allFrames() {
        const urls = [];
        for (const mode of [Screens.cardMode, Screens.ticketMode]) {
            for (let frame = 0; frame <= Screens.lastFrame(mode); ++frame)
                urls.push(_frameUrl(mode, frame));
        }
        return urls;
    }

    Timer {
        id: frameTimer
        interval: 300
        repeat: true
        running: root.visible
        onTriggered: {
            const next = Screens.nextAnimationStep(root.mode, root.frameIndex, root._switchSec);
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

    // Every frame is an image of its own, made once and kept with its texture: a step only changes
    // which one is visible, where changing one image's source would upload a texture on every step.
    Item {
        id: frames
        objectName: "frames"
        // The frame on screen.
        readonly property string source: root._frameSource()

        anchors.centerIn: parent
        anchors.verticalCenterOffset: 10
        width: 300
        height: 300

        Repeater {
            model: root._allFrames()
            delegate: Image {
                objectName: "frame"
                anchors.fill: parent
                source: modelData
                sourceSize: Qt.size(300, 300)
                fillMode: Image.PreserveAspectFit
                // Drawn pixel for pixel: filtering would only cost time on every frame.
                smooth: false
                visible: modelData === parent.source
            }
        }
    }

    // Both prompts at one size: the box's own, or less where a line of either would not fit its width
    // (in Greek, or "YOUR TICKET"), so neither wraps and the text keeps its lines and its place when
    // the mode flips. The text layout finds the size; this copy is never drawn.
    Text {
        id: promptFit
        visible: false
        width: prompt.label.width
        text: root._cardPrompt + "\n" + root._ticketPrompt
        font: Qt.font({ family: Style.fontFamily, pointSize: Style.promptPt, bold: true,
                        letterSpacing: prompt.textLetterSpacing })
        wrapMode: Text.NoWrap
        fontSizeMode: Text.HorizontalFit
        minimumPointSize: 8
    }

    // High visibility: larger, centred under the animation, in a box wide enough that both prompts
    // keep their two lines and the text does not move when the mode flips.
    TextBox {
        id: prompt
        objectName: "prompt"
        x: root._hv ? (parent.width - width) / 2 : parent.width - width - 20
        y: root._hv ? frames.y + frames.height : 150
        width: root._hv ? Style.hvPromptWidth : 150
        height: root._hv ? Style.hvPromptHeight : 170
        text: root.mode === Screens.cardMode ? root._cardPrompt : root._ticketPrompt
        textSize: promptFit.fontInfo.pointSize
        textPixelSize: root._hv ? Style.hvPromptPx : 0
        textBold: true
        textHAlign: root._hv ? Text.AlignHCenter : Text.AlignRight
        textVAlign: root._hv ? Text.AlignTop : Text.AlignVCenter
    }
}
