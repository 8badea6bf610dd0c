import QtQuick 2.15
import "../controls"

ResultPage {
    id: page

    pageColor: Style.hvWarning
    icon: "image://cached/qml/images/Symbols/retry.png"
    hvIcon: "image://cached/qml/images/Symbols/retry-dark.png"
    title: qsTr("PLEASE TRY AGAIN")
    titleSize: 24
    titleHeight: 200
    titleMargin: 40

    // No details follow: the high-visibility page keeps no divider above nothing.
    Separator {
        visible: !page.highVisibility
    }
    Item {
        visible: !page.highVisibility
        width: 1
        height: Style.rowHeight
    }
}
