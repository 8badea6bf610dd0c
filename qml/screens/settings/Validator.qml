import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Controls.Material 2.15
import "../../controls"
import "../../controls/Colours.js" as Colours

// What the validator, its readers and its SAM report about themselves.
Item {
    id: root

    readonly property var _rfid: validatorManager.rfid
    readonly property var _barcode: validatorManager.barcode
    readonly property var _sam: root._rfid ? root._rfid.sam : null
    readonly property color _statusColor:
        Style.levelColor(Colours.validatorStatusLevel(validatorManager.status), Material.foreground)

    function _text(value) {
        return value === undefined || value === null ? "" : String(value);
    }
    // A reader's or SAM's flag in words of this program's own.
    function _flag(value) {
        return value ? qsTr("true") : qsTr("false");
    }
    function _date(value) {
        const d = new Date(value);
        return isNaN(d.getTime()) ? "" : Qt.formatDate(d, "yyyy-MM-dd");
    }

    Flickable {
        id: tables
        objectName: "validatorTables"
        anchors.fill: parent
        anchors.bottomMargin: configure.height + Style.versionStrip + 10
        contentHeight: groups.height + 20
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: PageScrollBar {
            objectName: "scrollBar"
            flickable: tables
        }

        Column {
            id: groups
            width: parent.width
            y: 10
            spacing: 10

            InfoGroup {
                objectName: "validatorGroup"
                anchors.horizontalCenter: parent.horizontalCenter
                title: qsTr("Validator")
                rows: [
                    { label: qsTr("Serial Number"), value: manager.deviceId },
                    { label: qsTr("Pole ID"), value: board.poleId },
                    // A UUID: wider than the value column.
                    { label: qsTr("Vehicle"), value: validatorManager.vehicle, wide: true },
                    { label: qsTr("Version"), value: validatorManager.version },
                    { label: qsTr("Status"), value: validatorManager.status, color: root._statusColor },
                    { label: qsTr("Reason"), value: validatorManager.reason, color: root._statusColor }
                ]
            }
            InfoGroup {
                objectName: "rfidGroup"
                anchors.horizontalCenter: parent.horizontalCenter
                title: qsTr("RFID")
                rows: root._rfid ? [
                    { label: qsTr("Firmware"), value: root._rfid.firmware },
                    { label: qsTr("Model"), value: root._rfid.model + " " + root._rfid.manufacturer },
                    { label: qsTr("UID"), value: root._rfid.deviceUid },
                    { label: qsTr("State"), value: root._rfid.state },
                    { label: qsTr("Error"), value: root._rfid.error }
                ] : []
            }
            InfoGroup {
                objectName: "barcodeGroup"
                anchors.horizontalCenter: parent.horizontalCenter
                title: qsTr("Barcode")
                rows: root._barcode ? [
                    { label: qsTr("Firmware"), value: root._barcode.firmware },
                    { label: qsTr("Model"), value: root._barcode.model + " " + root._barcode.manufacturer },
                    { label: qsTr("Active"), value: root._flag(root._barcode.active) },
                    { label: qsTr("Enabled"), value: root._flag(root._barcode.enabled) }
                ] : []
            }
            InfoGroup {
                objectName: "samGroup"
                anchors.horizontalCenter: parent.horizontalCenter
                title: qsTr("SAM")
                rows: root._sam ? [
                    { label: qsTr("Slot"), value: root._sam.slot },
                    { label: qsTr("Name"), value: root._sam.name },
                    { label: qsTr("Version"), value: root._sam.version },
                    { label: qsTr("UID"), value: root._sam.uid },
                    { label: qsTr("Mode"), value: root._sam.mode },
                    { label: qsTr("Unlocked"), value: root._flag(root._sam.unlocked) },
                    { label: qsTr("Production"), value: root._date(root._sam.production) }
                ] : []
            }
        }
    }

    ScrollFade {
        objectName: "scrollFade"
        flickable: tables
        anchors.left: tables.left
        anchors.right: tables.right
        anchors.bottom: tables.bottom
    }

    CustomButton {
        id: configure
        objectName: "configureButton"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Style.versionStrip
        width: parent.width * Style.contentWidthRatio
        height: Math.round(parent.height * 0.1)
        radius: 4
        color: Material.accent
        textColor: Style.accentText
        fontSize: 16
        fontBold: true
        letterSpacing: 1.2
        text: qsTr("Configure")
        onClicked: root.StackView.view.push("qrc:/qml/screens/settings/ValidatorConfig.qml")
    }
}
