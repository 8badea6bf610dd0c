import QtQuick 2.15

// A round picture button. The picture comes round and shadowed from the build (Badges/): drawn as
// it is, the first screen needs no mask or shadow effect.
Item {
    id: root

    property real radius: 35
    property url icon
    readonly property alias down: mouse.pressed

    signal clicked
    signal pressAndHold

    width: 2 * root.radius
    height: 2 * root.radius
    scale: mouse.pressed ? 0.8 : 1.0

    Behavior on scale {
        NumberAnimation { duration: 80 }
    }

    Image {
        anchors.centerIn: parent
        source: root.icon
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        onClicked: root.clicked()
        onPressAndHold: root.pressAndHold()
    }
}
