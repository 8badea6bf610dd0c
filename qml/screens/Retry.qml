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
            // Tinted by the build, white for the high-visibility page.
            icon: root._hv ? "image://cached/qml/images/Symbols/retry-white.png" : "image://cached/qml/images/Symbols/retry.png"
            iconColor: "transparent"
            iconSize: Qt.size(Style.symbolSize, Style.symbolSize)
        }
        TextBox {
            objectName: "title"
            height: 200
            text: qsTr("PLEASE TRY AGAIN") + manager.dynTr
            textSize: 24
            textBold: true
            textColor: root._hv ? Style.text : Material.foreground
            leftMargin: 40
            rightMargin: 40
        }
        // No details follow: the high-visibility page keeps no divider above nothing.
        Separator {
            visible: !root._hv
        }
        Item {
            visible: !root._hv
            width: 1
            height: Style.rowHeight
        }
    }
}
