import QtQuick 2.15
import QtQuick.Controls.Material 2.15
import "../controls"

// What every result page shares: the page in its colour for the high-visibility mode, the symbol
// and the title under the header, then the rows the screen adds. The title comes translated from
// the screen, whose file name is its translation context.
Item {
    id: root

    // Rows under the title.
    default property alias content: column.data
    readonly property bool highVisibility: manager.highVisibility
    // The page's colour in the high-visibility mode, and the colour of what is written on it.
    property color pageColor
    readonly property color hvTextColor: Style.hvTextOn(root.pageColor)
    property url icon
    // The symbol on the high-visibility page: its white (or dark) copy, or the same picture tinted so.
    property url hvIcon: root.icon
    // "transparent" keeps a picture already in its colour (Symbols/, tinted by the build).
    property color iconColor: "transparent"
    property color hvIconColor: root.iconColor
    property int symbolSize: Style.symbolSize
    property string title
    property real titleSize: 32
    property real titleHeight: Style.rowHeight
    property real titleMargin: 0

    ResultBackground {
        visible: root.highVisibility
        color: root.pageColor
    }

    Column {
        id: column
        anchors.fill: parent
        anchors.topMargin: Style.headerHeight + (root.highVisibility ? Style.hvSymbolGap : 0)

        ImageBox {
            objectName: "symbol"
            icon: root.highVisibility ? root.hvIcon : root.icon
            iconColor: root.highVisibility ? root.hvIconColor : root.iconColor
            iconSize: Qt.size(root.symbolSize, root.symbolSize)
        }
        TextBox {
            objectName: "title"
            height: root.titleHeight
            text: root.title
            textSize: root.titleSize
            textBold: true
            textColor: root.highVisibility ? root.hvTextColor : Material.foreground
            leftMargin: root.titleMargin
            rightMargin: root.titleMargin
        }
    }
}
