import QtQuick 2.15

// A bar, white unless told, centred in its own row, between a result and its details; a hairline when thin.
Item {
    id: root

    property bool thin: false
    property color color: "white"

    width: parent ? parent.width : Style.windowWidth
    height: Style.separatorRowHeight

    Rectangle {
        anchors.centerIn: parent
        width: parent.width - Style.separatorInset
        height: root.thin ? Style.hvDividerHeight : Style.separatorHeight
        radius: root.thin ? 0 : 4
        color: root.color
    }
}
