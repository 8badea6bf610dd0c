import QtQuick 2.15
import "../controls"

Item {
    Column {
        anchors.fill: parent
        anchors.topMargin: Style.headerHeight

        ImageBox {
            icon: "image://cached/qml/images/Symbols/retry.png"
            iconColor: "transparent" // tinted by the build
            iconSize: Qt.size(Style.symbolSize, Style.symbolSize)
        }
        TextBox {
            objectName: "title"
            height: 200
            text: qsTr("PLEASE TRY AGAIN") + manager.dynTr
            textSize: 24
            textBold: true
            leftMargin: 40
            rightMargin: 40
        }
        Separator {}
        Item { width: 1; height: Style.rowHeight }
    }
}
