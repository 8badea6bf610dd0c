import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Controls.Material 2.15
import "../controls"
import "../controls/Entries.js" as Entries

// The device's serial number, entered once on a new device.
Item {
    id: root
    // Drawn on the window's dark picture whatever the settings' theme.
    Material.theme: Material.Dark

    readonly property int itemWidth: 350
    readonly property bool inputValid: Entries.isSerialNumber(field.text)

    function save() {
        if (!root.inputValid)
            return;
        Qt.inputMethod.hide();
        confirm.text = qsTr("Please confirm the serial number") + "\n\n" + field.text;
        confirm.open();
    }

    onVisibleChanged: {
        if (!visible)
            field.focus = false;
    }

    // A touch beside the field takes its focus away, which hides the keyboard.
    MouseArea {
        anchors.fill: parent
        onClicked: root.forceActiveFocus()
    }

    Flickable {
        id: flick
        anchors.fill: parent
        anchors.topMargin: Style.headerHeight
        anchors.bottomMargin: Qt.inputMethod.visible ? Style.keyboardHeight : 0
        contentWidth: width
        contentHeight: Math.max(height, content.implicitHeight + 40)
        interactive: contentHeight > height
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: content
            anchors.horizontalCenter: parent.horizontalCenter
            y: Math.max(20, (flick.height - implicitHeight) / 2)
            spacing: 20

            TextBox {
                width: root.itemWidth
                height: 50
                text: qsTr("Enter Serial Number")
                textSize: 18
                textBold: true
            }
            TextField {
                id: field
                objectName: "serialField"
                width: root.itemWidth
                text: manager.deviceId
                placeholderText: "K00000000"
                horizontalAlignment: TextInput.AlignHCenter
                font.family: Style.fontFamily
                font.pointSize: 20
                font.letterSpacing: 2
                maximumLength: 20
                inputMethodHints: Qt.ImhPreferUppercase | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                onAccepted: root.save()
                onActiveFocusChanged: {
                    if (!activeFocus)
                        Qt.inputMethod.hide();
                    else
                        flick.contentY = 0;
                }
            }
            TextBox {
                objectName: "hint"
                width: root.itemWidth
                height: 50
                visible: !root.inputValid
                text: qsTr("Must start with 'C' or 'K' followed by 8 digits")
                textSize: 12
                textColor: Style.errorText
            }
            CustomButton {
                objectName: "saveButton"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 300
                height: 60
                radius: 4
                enabled: root.inputValid
                color: Material.accent
                textColor: "white"
                fontSize: 16
                fontBold: true
                letterSpacing: 1.2
                flat: false
                text: qsTr("SAVE")
                onClicked: root.save()
            }
        }
    }

    CustomPopup {
        id: confirm
        objectName: "confirmPopup"
        isDialog: true
        onButtonYesPressed: manager.saveDeviceIdRequest(field.text)
    }
}
