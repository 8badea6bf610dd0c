import QtQuick 2.15
import "../controls"

ResultPage {
    id: page

    pageColor: Style.hvWarning
    icon: "qrc:/qml/images/Icons/warning.svg"
    iconColor: Style.warning
    hvIconColor: Style.hvDarkText
    symbolSize: Style.statusSymbolSize
    title: qsTr("OUT OF SERVICE")
    titleSize: 20
    titleMargin: Style.sideMargin

    Item {
        visible: !page.highVisibility
        width: 1
        height: Style.rowHeight
    }
}
