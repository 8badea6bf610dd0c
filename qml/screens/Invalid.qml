import QtQuick 2.15
import "../controls"

Item {
    id: root

    Column {
        anchors.fill: parent
        anchors.topMargin: Style.headerHeight

        ImageBox {
            icon: "image://cached/qml/images/Symbols/invalid.png"
            iconColor: "transparent" // tinted by the build
            iconSize: Qt.size(Style.symbolSize, Style.symbolSize)
        }
        TextBox {
            objectName: "title"
            height: Style.rowHeight
            text: qsTr("INVALID") + manager.dynTr
            textSize: 32
            textBold: true
        }
        Item { width: 1; height: Style.rowHeight }
        Separator {}
        TextBox {
            objectName: "denyReason"
            height: Style.rowHeight
            text: transaction ? (transaction.denyReason || "") : ""
            textSize: 14
            leftMargin: Style.sideMargin
            rightMargin: 25
        }
    }
}
