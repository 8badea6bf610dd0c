import QtQuick 2.15
import QtQuick.Controls.Material 2.15
import QtGraphicalEffects 1.15
import "../../controls"
import "../../controls/Entries.js" as Entries
import "../../controls/Periods.js" as Periods

// The technician's PIN on a number pad. Digits show as dots: passengers stand in front of this screen.
Item {
    id: root
    // Drawn on the window's dark picture whatever the settings' theme.
    Material.theme: Material.Dark

    property string pin
    readonly property int padWidth: pad.width
    // Room for two lines under the entry, kept whether or not a line shows, so the pad never moves.
    readonly property int statusHeight: 50
    // How long "Wrong PIN" stays under the entry.
    readonly property int wrongPinMs: 3000
    readonly property bool locked: manager.loginWaitSecs > 0

    function clear() {
        root.pin = "";
    }

    function lockoutText() {
        const wait = Periods.loginWait(manager.loginWaitSecs);
        return wait.unit === "min" ? qsTr("Too many wrong PINs.\nTry again in %1 min").arg(wait.count)
                                   : qsTr("Too many wrong PINs.\nTry again in %1 s").arg(wait.count);
    }

    Connections {
        target: manager
        function onSettingsAccessGranted() {
            console.info("[QML] Settings access granted");
            root.clear();
            manager.screen = "Settings";
        }
        function onSettingsAccessDenied() {
            console.warn("[QML] Settings access denied");
            root.clear();
            wrongPin.restart();
            shake.restart();
        }
    }

    onVisibleChanged: {
        root.clear();
        wrongPin.stop();
    }

    Timer {
        id: wrongPin
        interval: root.wrongPinMs
    }

    Column {
        id: form
        objectName: "loginForm"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.horizontalCenterOffset: 0
        y: Style.headerHeight + Math.max(0, (parent.height - Style.headerHeight - height) / 2 - 20)
        spacing: 4

        Rectangle {
            id: entry
            objectName: "pinEntry"
            width: root.padWidth
            height: 70
            radius: 4
            color: "#1a000000"
            border.color: Material.accent
            border.width: 1

            Item {
                id: lock
                x: 20
                width: 35
                height: 35
                anchors.verticalCenter: parent.verticalCenter
                Image {
                    id: lockIcon
                    anchors.fill: parent
                    source: "qrc:/qml/images/Icons/lock.svg"
                    sourceSize: Qt.size(35, 35)
                    visible: false
                }
                ColorOverlay {
                    cached: true // drawn once, not on every frame
                    anchors.fill: lockIcon
                    source: lockIcon
                    color: Material.accent
                }
            }

            Text {
                objectName: "pinText"
                anchors.left: lock.right
                anchors.leftMargin: 20
                anchors.right: parent.right
                anchors.rightMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                text: root.pin === "" ? qsTr("Pin") : "\u25CF".repeat(root.pin.length)
                color: root.pin === "" ? Style.placeholder : Material.foreground
                font.family: Style.fontFamily
                font.pointSize: 16
                font.letterSpacing: root.pin === "" ? 1.2 : 6
                elide: Text.ElideRight
            }
        }

        Text {
            objectName: "loginStatus"
            width: root.padWidth
            height: root.statusHeight
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.WordWrap
            fontSizeMode: Text.Fit
            minimumPixelSize: 12
            font.family: Style.fontFamily
            font.pixelSize: 20
            font.bold: true
            color: Style.errorText
            // The lock-out says more than the last wrong PIN did.
            text: root.locked ? root.lockoutText() : wrongPin.running ? qsTr("Wrong PIN") : ""
        }

        NumberPad {
            id: pad
            objectName: "numberPad"
            clearText: qsTr("CLR")
            onKeyPressed: root.pin = Entries.padInput(root.pin, key)
        }

        Item { width: 1; height: 1 } // 5 px to the button with the column's spacing

        CustomButton {
            objectName: "loginButton"
            width: root.padWidth
            height: 70
            radius: 4
            enabled: root.pin !== "" && !root.locked
            color: Material.accent
            textColor: Style.accentText
            fontSize: 24
            fontBold: true
            letterSpacing: 2.2
            text: qsTr("LOGIN")
            onClicked: manager.settingsLoginRequest(root.pin)
        }
    }

    // Two shakes of the form on a wrong PIN.
    SequentialAnimation {
        id: shake
        loops: 2
        NumberAnimation { target: form; property: "anchors.horizontalCenterOffset"; to: 10; duration: 50 }
        NumberAnimation { target: form; property: "anchors.horizontalCenterOffset"; from: 10; to: -10; duration: 100 }
        NumberAnimation { target: form; property: "anchors.horizontalCenterOffset"; to: 0; duration: 50 }
    }
}
