import QtQuick 2.15
import QtQuick.Window 2.15

// Minimal window until the screens arrive: shows the screen name and the status message.
Window {
    id: window
    width: 480
    height: 800
    visible: true
    color: "#1c2a38"
    title: "Kestrel"

    // Cursor over the whole window; disabled, so it takes no touches.
    MouseArea {
        anchors.fill: parent
        enabled: false
        cursorShape: manager.showCursor ? Qt.ArrowCursor : Qt.BlankCursor
    }

    Column {
        anchors.centerIn: parent
        spacing: 24

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: manager.screen
            color: "white"
            font.pixelSize: 40
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            width: window.width - 40
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: manager.message + manager.dynTr
            color: "#c8d2dc"
            font.pixelSize: 24
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: manager.deviceId
            color: "#8796a5"
            font.pixelSize: 18
        }
    }
}
