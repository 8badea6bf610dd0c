import QtQuick 2.15
import "../controls"

Item {
    Column {
        anchors.fill: parent
        anchors.topMargin: Style.headerHeight

        ImageBox {
            icon: "qrc:/qml/images/Icons/warning.svg"
            iconColor: Style.error
            iconSize: Qt.size(Style.statusSymbolSize, Style.statusSymbolSize)
        }
        TextBox {
            objectName: "title"
            height: Style.rowHeight
            text: qsTr("OUT OF ORDER") + manager.dynTr
            textSize: 20
            textBold: true
        }
        TextBox {
            objectName: "message"
            height: Style.rowHeight
            text: manager.message
            textSize: 14
            leftMargin: Style.sideMargin
            rightMargin: Style.sideMargin
        }
    }
}
