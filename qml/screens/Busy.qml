import QtQuick 2.15
import QtQuick.Controls 2.15
import "../controls"

Item {
    id: root

    BusyIndicator {
        id: indicator
        anchors.horizontalCenter: parent.horizontalCenter
        y: 200
        width: Math.min(root.width, root.height) / 5
        height: width
        running: root.visible
    }
    TextBox {
        objectName: "message"
        anchors.top: indicator.bottom
        anchors.topMargin: 30
        leftMargin: Style.sideMargin
        rightMargin: Style.sideMargin
        height: implicitHeight
        text: manager.message
        textSize: 22
    }
}
