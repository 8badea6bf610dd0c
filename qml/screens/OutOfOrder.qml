import QtQuick 2.15
import QtQuick.Controls.Material 2.15
import "../controls"

Item {
    id: root

    readonly property bool _hv: manager.highVisibility

    ResultBackground {
        visible: root._hv
        color: Style.hvError
    }

    Column {
        anchors.fill: parent
        anchors.topMargin: Style.headerHeight

        ImageBox {
            objectName: "symbol"
            icon: "qrc:/qml/images/Icons/warning.svg"
            iconColor: root._hv ? Style.text : Style.error
            iconSize: Qt.size(Style.statusSymbolSize, Style.statusSymbolSize)
        }
        TextBox {
            objectName: "title"
            height: Style.rowHeight
            text: qsTr("OUT OF ORDER") + manager.dynTr
            textSize: 20
            textBold: true
            textColor: root._hv ? Style.text : Material.foreground
        }
        TextBox {
            objectName: "message"
            height: Style.rowHeight
            text: manager.message
            textSize: 14
            textPixelSize: root._hv ? Style.hvReasonPx : 0
            textVAlign: root._hv ? Text.AlignTop : Text.AlignVCenter
            textColor: root._hv ? Style.text : Material.foreground
            leftMargin: Style.sideMargin
            rightMargin: Style.sideMargin
        }
    }
}
