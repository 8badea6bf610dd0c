import QtQuick 2.15
import QtQuick.Controls.Material 2.15
import QtGraphicalEffects 1.15

// A rectangle button with an optional icon column, a touch-point fill and an optional press scale.
Item {
    id: root

    property alias text: label.text
    property color color: "#f3f3f3"
    property color borderColor: "transparent"
    property real borderWidth: 0
    property real radius: 0
    property color textColor: "black"
    property alias textHAlign: label.horizontalAlignment
    property alias textVAlign: label.verticalAlignment
    property alias font: label.font
    property alias fontSize: label.font.pointSize
    property alias fontBold: label.font.bold
    property alias letterSpacing: label.font.letterSpacing
    property url icon
    property color iconColor: "white"
    property size iconSize: Qt.size(40, 40)
    property bool flat: true
    property bool scaleAnimationEnabled: false
    property real scaleAnimation: 0.9
    property bool fillAnimationEnabled: true
    property color fillColor: Qt.darker(root.color, 1.5)
    property int fillAnimationDuration: 300
    readonly property alias down: touch.pressed

    signal clicked
    signal pressed
    signal released

    implicitWidth: 200
    implicitHeight: 60
    // Not faded: a faded accent still reads as the accent. Disabled is drawn flat grey instead.
    readonly property bool _dark: root.Material.theme === Material.Dark
    scale: root.scaleAnimationEnabled && touch.pressed ? root.scaleAnimation : 1.0

    Behavior on scale {
        NumberAnimation { duration: 100 }
    }

    DropShadow {
        cached: true // drawn once, not on every frame
        anchors.fill: background
        source: background
        visible: !root.flat && !touch.pressed && root.enabled
        horizontalOffset: 3
        verticalOffset: 3
        radius: 8
        samples: 17
        color: Style.shadow
    }

    Rectangle {
        id: background
        anchors.fill: parent
        objectName: "buttonFill"
        color: Style.buttonFill(root.color, root.enabled, root._dark)
        radius: root.radius
        border.color: root.borderColor
        border.width: root.borderWidth
    }

    // The fill grows inside the border only.
    Item {
        id: fillArea
        anchors.fill: parent
        anchors.margins: root.borderWidth
        clip: true

        Rectangle {
            id: fill
            property real cx: 0
            property real cy: 0
            x: cx - width / 2
            y: cy - height / 2
            width: 0
            height: width
            radius: width / 2
            color: root.fillColor
            opacity: 0
        }
    }

    NumberAnimation {
        id: fillAnimation
        target: fill
        property: "width"
        from: 0
        to: 3 * Math.max(root.width, root.height)
        duration: root.fillAnimationDuration
        easing.type: Easing.OutQuad
    }

    Row {
        anchors.fill: parent
        anchors.margins: root.borderWidth

        Item {
            id: iconColumn
            visible: root.icon.toString() !== ""
            width: visible ? parent.width * 0.35 : 0
            height: parent.height

            Image {
                id: iconImage
                anchors.centerIn: parent
                anchors.horizontalCenterOffset: 10
                width: root.iconSize.width
                height: root.iconSize.height
                source: root.icon
                sourceSize: root.iconSize
                visible: false
            }
            ColorOverlay {
                cached: true // drawn once, not on every frame
                anchors.fill: iconImage
                source: iconImage
                color: Style.buttonLabel(root.iconColor, root.enabled, root._dark)
            }
        }

        Text {
            id: label
            objectName: "buttonLabel"
            width: parent.width - iconColumn.width
            height: parent.height
            leftPadding: iconColumn.visible ? 15 : 0
            font.family: Style.fontFamily
            font.pointSize: 12
            color: Style.buttonLabel(root.textColor, root.enabled, root._dark)
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }

    // At least a gloved finger's size, centred on the drawing, however small the button is drawn.
    MouseArea {
        id: touch
        objectName: "touchArea"
        readonly property real _growX: Math.max(0, (Style.touchTarget - root.width) / 2)
        readonly property real _growY: Math.max(0, (Style.touchTarget - root.height) / 2)
        anchors.fill: parent
        anchors.leftMargin: -_growX
        anchors.rightMargin: -_growX
        anchors.topMargin: -_growY
        anchors.bottomMargin: -_growY
        onPressed: {
            if (root.fillAnimationEnabled) {
                fill.cx = mouse.x - touch._growX - root.borderWidth;
                fill.cy = mouse.y - touch._growY - root.borderWidth;
                fill.opacity = 1;
                fillAnimation.restart();
            }
            root.pressed();
        }
        onReleased: {
            fillAnimation.stop();
            fill.opacity = 0;
            root.released();
        }
        onCanceled: {
            fillAnimation.stop();
            fill.opacity = 0;
        }
        onClicked: root.clicked()
    }
}
