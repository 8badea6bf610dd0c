import QtQuick 2.15
import QtQuick.Controls.Material 2.15
import QtGraphicalEffects 1.15

// A round icon button; vector icons are tinted, bitmaps (pngImage) drawn as they are.
Item {
    id: root

    property real radius: 25
    property color buttonColor: Material.accent
    property url icon
    property real iconSize: 30
    property color iconColor: "#43496a"
    property bool pngImage: false
    property bool dropShadow: true
    readonly property alias down: mouse.pressed

    signal clicked
    signal pressAndHold

    width: 2 * root.radius
    height: 2 * root.radius
    scale: mouse.pressed ? 0.8 : 1.0

    Behavior on scale {
        NumberAnimation { duration: 80 }
    }

    DropShadow {
        cached: true // drawn once, not on every frame
        anchors.fill: circle
        source: circle
        visible: root.dropShadow && !mouse.pressed
        horizontalOffset: 3
        verticalOffset: 3
        radius: 8
        samples: 17
        color: Style.shadow
    }

    Rectangle {
        id: circle
        anchors.fill: parent
        radius: root.radius
        color: root.buttonColor
    }

    Image {
        id: image
        anchors.centerIn: parent
        width: root.iconSize
        height: root.iconSize
        source: root.pngImage ? "" : root.icon
        sourceSize: Qt.size(root.iconSize, root.iconSize)
        fillMode: Image.PreserveAspectFit
        smooth: true
        visible: false
    }

    // A bitmap is cut to the circle, so a flag larger than the button reads as a round badge.
    Rectangle {
        id: mask
        anchors.fill: parent
        radius: root.radius
        visible: false
    }
    Item {
        id: bitmap
        anchors.fill: parent
        visible: false
        Image {
            anchors.centerIn: parent
            width: root.iconSize
            height: root.iconSize
            source: root.pngImage ? root.icon : ""
            sourceSize: Qt.size(root.iconSize, root.iconSize)
            fillMode: Image.PreserveAspectCrop
            smooth: true
        }
    }
    OpacityMask {
        cached: true // drawn once, not on every frame
        anchors.fill: parent
        source: bitmap
        maskSource: mask
        visible: root.pngImage
    }

    ColorOverlay {
        cached: true // drawn once, not on every frame
        anchors.fill: image
        source: image
        color: root.iconColor
        visible: !root.pngImage
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        onClicked: root.clicked()
        onPressAndHold: root.pressAndHold()
    }
}
