import QtQuick 2.15
import "../controls"

// "ScanCard" and "ScanBarcode": a looping frame sequence, the prompt, and a button at the bottom
// left that switches to the other prompt.
Item {
    id: root

    property string frames       // "qrc:/qml/images/NFC/"
    property int frameCount: 7
    property string prompt
    property url buttonIcon
    property string buttonText
    property string target       // screen the button switches to

    property int frame: 0

    signal screenRequested(string name)

    // Hidden pages keep their frame but spend no time animating.
    NumberAnimation on frame {
        from: 0
        to: root.frameCount - 1
        duration: 2300
        loops: Animation.Infinite
        running: root.visible
    }

    Image {
        objectName: "frames"
        x: 0
        y: Style.headerHeight + 10
        width: 300
        height: 300
        source: root.frames + root.frame + ".png"
        sourceSize: Qt.size(300, 300)
        fillMode: Image.PreserveAspectFit
    }

    TextBox {
        objectName: "prompt"
        x: parent.width - width - 20
        y: 150
        width: 150
        height: 120
        text: root.prompt
        textSize: 14
        textBold: true
        textHAlign: Text.AlignRight
    }

    CustomButton {
        objectName: "switchButton"
        x: -borderWidth
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 20
        width: 270
        height: 120
        color: down ? Style.pressed : Style.scanButton
        borderColor: Style.accent
        borderWidth: 10
        radius: 10
        icon: root.buttonIcon
        iconColor: "white"
        iconSize: Qt.size(50, 50)
        text: root.buttonText
        textColor: "white"
        fontSize: 12
        fontBold: true
        textHAlign: Text.AlignLeft
        onClicked: root.screenRequested(root.target)
    }
}
