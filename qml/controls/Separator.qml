import QtQuick 2.15

// A white bar, centred in its own row, between a result and its details.
Item {
    width: parent ? parent.width : Style.windowWidth
    height: Style.separatorRowHeight

    Rectangle {
        anchors.centerIn: parent
        width: parent.width - Style.separatorInset
        height: Style.separatorHeight
        radius: 4
        color: "white"
    }
}
