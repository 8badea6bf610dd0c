import QtQuick 2.15
import QtQuick.Controls.Material 2.15
import QtGraphicalEffects 1.15

// One event of the log: a title and a time; a tap unfolds the message and a trash icon.
Item {
    id: root

    property string title
    property string message
    property string time
    property bool expanded: false
    property bool darkTheme: true

    signal deleteRequest

    readonly property int _maxHeight: 150

    width: parent ? parent.width : 400
    height: Math.min(root._maxHeight, titleText.height + 30 + (root.expanded ? messageText.height + 30 : 0))
    scale: mouse.pressed ? 0.95 : 1.0
    clip: true

    Behavior on scale {
        NumberAnimation { duration: 80 }
    }

    Rectangle {
        id: bar
        width: 16
        height: parent.height
        radius: 4
        color: Material.accent

        // Says that a tap unfolds the row (down) or folds it again (up), level with the title.
        Item {
            objectName: "expandCue"
            readonly property bool pointsDown: !root.expanded
            width: 12
            height: 12
            anchors.horizontalCenter: parent.horizontalCenter
            y: titleText.y + Math.round((Math.min(titleText.height, titleText.font.pixelSize * 1.5) - height) / 2)
            Image {
                id: cueIcon
                anchors.fill: parent
                source: root.expanded ? "qrc:/qml/images/Icons/arrow-up.svg" : "qrc:/qml/images/Icons/arrow-down.svg"
                sourceSize: Qt.size(12, 12)
                visible: false
            }
            ColorOverlay {
                anchors.fill: cueIcon
                source: cueIcon
                color: Style.accentText
            }
        }
    }

    Rectangle {
        id: panel
        anchors.left: bar.right
        anchors.leftMargin: 4
        anchors.right: parent.right
        height: parent.height
        color: root.darkTheme ? "black" : "white"

        Rectangle {
            id: flash
            anchors.fill: parent
            color: Material.accent
            opacity: 0
        }

        Text {
            id: titleText
            x: 10
            y: 15
            width: panel.width - x - timeRow.width - 20
            text: root.title
            color: root.darkTheme ? "white" : "black"
            font.family: Style.fontFamily
            font.pixelSize: 18
            font.letterSpacing: 0.8
            font.weight: root.expanded ? Font.Bold : Font.Medium
            opacity: root.expanded ? 1.0 : 0.75
            elide: root.expanded ? Text.ElideNone : Text.ElideRight
            wrapMode: root.expanded ? Text.WordWrap : Text.NoWrap
        }

        Row {
            id: timeRow
            anchors.top: parent.top
            anchors.topMargin: 13
            anchors.right: parent.right
            anchors.rightMargin: 7
            spacing: 5

            Item {
                width: 16
                height: 16
                anchors.verticalCenter: parent.verticalCenter
                Image {
                    id: clockIcon
                    anchors.fill: parent
                    source: "qrc:/qml/images/Icons/clock.svg"
                    sourceSize: Qt.size(16, 16)
                    visible: false
                }
                ColorOverlay {
                    anchors.fill: clockIcon
                    source: clockIcon
                    color: titleText.color
                }
            }
            Text {
                text: root.time
                color: titleText.color
                font.family: Style.fontFamily
                font.pixelSize: 14
            }
        }

        Text {
            id: messageText
            visible: root.expanded
            x: 10
            anchors.top: titleText.bottom
            anchors.topMargin: 10
            width: panel.width - 20 - 36
            text: root.message
            color: titleText.color
            font.family: Style.fontFamily
            font.pixelSize: 18
            wrapMode: Text.WordWrap
        }

        Item {
            visible: root.expanded
            width: 26
            height: 26
            anchors.right: parent.right
            anchors.rightMargin: 7
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 7
            Image {
                id: trashIcon
                anchors.fill: parent
                source: "qrc:/qml/images/Icons/trash.svg"
                sourceSize: Qt.size(26, 26)
                visible: false
            }
            ColorOverlay {
                anchors.fill: trashIcon
                source: trashIcon
                color: titleText.color
            }
            MouseArea {
                anchors.fill: parent
                anchors.margins: -8
                onClicked: root.deleteRequest()
            }
        }
    }

    NumberAnimation {
        id: flashAnimation
        target: flash
        property: "opacity"
        from: 0.8
        to: 0
        duration: 1000
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        z: -1
        onClicked: {
            flashAnimation.restart();
            root.expanded = !root.expanded;
        }
    }
}
