import QtQuick 2.15
import QtQuick.Controls.Material 2.15
import "../controls"

ResultPage {
    id: page

    pageColor: Style.hvError
    icon: "image://cached/qml/images/Symbols/invalid.png"
    hvIcon: "image://cached/qml/images/Symbols/invalid-white.png"
    title: qsTr("INVALID")

    // In the high-visibility mode the reason follows the title at once.
    Item {
        visible: !page.highVisibility
        width: 1
        height: Style.rowHeight
    }
    Separator {
        visible: !page.highVisibility
    }
    TextBox {
        objectName: "denyReason"
        height: page.highVisibility ? 2 * Style.rowHeight : Style.rowHeight
        text: transaction ? (transaction.denyReason || "") : ""
        textSize: 14
        textPixelSize: page.highVisibility ? Style.hvReasonPx : 0
        textVAlign: page.highVisibility ? Text.AlignTop : Text.AlignVCenter
        textColor: page.highVisibility ? Style.text : Material.foreground
        leftMargin: Style.sideMargin
        rightMargin: 25
    }
}
