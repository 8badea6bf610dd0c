import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Controls.Material 2.15

// The shared pop-up: a message, an optional image, and Yes/No when it is a dialog.
Popup {
    id: root

    property bool isDialog: false
    property string text
    property url imageSource
    property size imageSize: Qt.size(200, 200)
    property int windowWidth: 400
    property int windowHeight: root._hasImage ? 300 : 200

    readonly property bool _hasImage: root.imageSource.toString() !== ""

    signal buttonYesPressed
    signal buttonNoPressed

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: root.windowWidth
    height: Math.max(root.windowHeight, content.implicitHeight + root.topPadding + root.bottomPadding)
    modal: true
    focus: true
    closePolicy: root.isDialog ? Popup.NoAutoClose : (Popup.CloseOnReleaseOutside | Popup.CloseOnEscape)
    // The page behind goes darker, not paler: the dark style's own dimming is a light wash.
    Overlay.modal: Rectangle {
        color: Style.dim
    }

    background: Rectangle {
        color: Material.background
        border.color: Material.accent
        border.width: 2
        radius: 4
    }

    contentItem: Item {
        Column {
            id: content
            width: parent.width
            anchors.top: parent.top
            anchors.bottom: buttons.visible ? buttons.top : parent.bottom
            anchors.bottomMargin: 10
            spacing: 10

            Text {
                id: message
                width: parent.width
                height: root._hasImage ? implicitHeight : parent.height
                text: root.text
                font.family: Style.fontFamily
                font.pointSize: 10
                color: Material.foreground
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }

            Image {
                anchors.horizontalCenter: parent.horizontalCenter
                visible: root._hasImage
                source: root.imageSource
                width: root.imageSize.width
                height: root.imageSize.height
                sourceSize: root.imageSize
                fillMode: Image.PreserveAspectFit
            }
        }

        Row {
            id: buttons
            visible: root.isDialog
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 15 - root.bottomPadding
            spacing: 60

            CustomButton {
                objectName: "popupYes"
                width: 100
                height: 40
                radius: 4
                color: Material.accent
                textColor: Style.accentText
                fontSize: 16
                fontBold: true
                letterSpacing: 1.2
                text: qsTr("Yes")
                onClicked: {
                    root.close();
                    root.buttonYesPressed();
                }
            }
            CustomButton {
                objectName: "popupNo"
                width: 100
                height: 40
                radius: 4
                color: Material.accent
                textColor: Style.accentText
                fontSize: 16
                fontBold: true
                letterSpacing: 1.2
                text: qsTr("No")
                onClicked: {
                    root.close();
                    root.buttonNoPressed();
                }
            }
        }

        // A message closes on a touch anywhere on it.
        MouseArea {
            anchors.fill: parent
            enabled: !root.isDialog
            onClicked: root.close()
        }
    }
}
