import QtQuick 2.15
import QtQuick.Controls.Material 2.15
import "../controls"

ResultPage {
    id: page

    pageColor: Style.hvError
    icon: "qrc:/qml/images/Icons/warning.svg"
    iconColor: Style.error
    hvIconColor: Style.text
    symbolSize: Style.statusSymbolSize
    title: qsTr("OUT OF ORDER")
    titleSize: 20

    TextBox {
        objectName: "message"
        height: Style.rowHeight
        text: manager.message
        textSize: 14
        textPixelSize: page.highVisibility ? Style.hvReasonPx : 0
        textVAlign: page.highVisibility ? Text.AlignTop : Text.AlignVCenter
        textColor: page.highVisibility ? Style.text : Material.foreground
        leftMargin: Style.sideMargin
        rightMargin: Style.sideMargin
    }
}
