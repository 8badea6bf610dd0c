import QtQuick 2.15
import QtQuick.Controls.Material 2.15
import "../controls"

Item {
    id: root

    readonly property bool _hv: manager.highVisibility

    ResultBackground {
        visible: root._hv
        color: Style.hvWarning
    }

    Column {
        anchors.fill: parent
        anchors.topMargin: Style.headerHeight

        ImageBox {
            objectName: "symbol"
            icon: "qrc:/qml/images/Icons/warning.svg"
            iconColor: root._hv ? Style.text : Style.warning
            iconSize: Qt.size(Style.statusSymbolSize, Style.statusSymbolSize)
        }
        TextBox {
            objectName: "title"
            height: Style.rowHeight
            text: qsTr("OUT OF SERVICE") + manager.dynTr
            textSize: 20
            textBold: true
            textColor: root._hv ? Style.text : Material.foreground
            leftMargin: Style.sideMargin
            rightMargin: Style.sideMargin
        }
        Item {
            visible: !root._hv
            width: 1
            height: Style.rowHeight
        }
    }
}
