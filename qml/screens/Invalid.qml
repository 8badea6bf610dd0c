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
            // Tinted by the build, white for the high-visibility page.
            icon: root._hv ? "image://cached/qml/images/Symbols/invalid-white.png" : "image://cached/qml/images/Symbols/invalid.png"
            iconColor: "transparent"
            iconSize: Qt.size(Style.symbolSize, Style.symbolSize)
        }
        TextBox {
            objectName: "title"
            height: Style.rowHeight
            text: qsTr("INVALID") + manager.dynTr
            textSize: 32
            textBold: true
            textColor: root._hv ? Style.text : Material.foreground
        }
        // In the high-visibility mode the reason follows the title at once.
        Item {
            visible: !root._hv
            width: 1
            height: Style.rowHeight
        }
        Separator {
            visible: !root._hv
        }
        TextBox {
            objectName: "denyReason"
            height: root._hv ? 2 * Style.rowHeight : Style.rowHeight
            text: transaction ? (transaction.denyReason || "") : ""
            textSize: 14
            textPixelSize: root._hv ? Style.hvReasonPx : 0
            textVAlign: root._hv ? Text.AlignTop : Text.AlignVCenter
            textColor: root._hv ? Style.text : Material.foreground
            leftMargin: Style.sideMargin
            rightMargin: 25
        }
    }
}
