import QtQuick 2.15
import "../controls"

Item {
    Column {
        anchors.fill: parent
        anchors.topMargin: Style.headerHeight

        ImageBox {
            icon: "qrc:/qml/images/Icons/warning.svg"
            iconColor: Style.warning
            iconSize: Qt.size(Style.statusSymbolSize, Style.statusSymbolSize)
        }
        TextBox {
            objectName: "title"
            height: Style.rowHeight
            text: qsTr("OUT OF SERVICE") + manager.dynTr
            textSize: 20
            textBold: true
            leftMargin: Style.sideMargin
            rightMargin: Style.sideMargin
        }
        Item { width: 1; height: Style.rowHeight }
    }
}
