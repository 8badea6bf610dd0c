import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Controls.Material 2.15
import QtQuick.Layouts 1.15
import "../../controls"
import "../../controls/Colours.js" as Colours

// The installed and pending software, the progress of a download or installation, and the two
// requests.
Item {
    id: root

    readonly property int rowSpacing: 15
    readonly property int buttonsBottomMargin: 50
    readonly property string readyStatus: "Ready to install"
    readonly property var _update: manager.update

    function versionText(version) {
        return version === "" ? qsTr("None") : version;
    }

    Column {
        id: rows
        anchors.horizontalCenter: parent.horizontalCenter
        y: 30
        width: root.width * Style.contentWidthRatio
        spacing: root.rowSpacing

        ValueRow {
            objectName: "statusRow"
            title: qsTr("Status")
            programText: true
            value: qsTranslate("manager::Update", root._update.status)
            valueColor: Style.levelColor(Colours.updateStatusLevel(root._update.status), Material.foreground)
        }
        ValueRow {
            objectName: "currentRow"
            title: qsTr("Current Version")
            value: root.versionText(root._update.current)
        }
        ValueRow {
            objectName: "pendingRow"
            title: qsTr("Pending Version")
            value: root.versionText(root._update.pending)
        }
        Item {
            width: parent.width
            height: progressColumn.height

            Label {
                width: parent.width / 2 - 5
                font.family: Style.fontFamily
                font.pointSize: 11
                wrapMode: Text.WordWrap
                opacity: 0.8
                text: qsTr("Progress")
            }
            Column {
                id: progressColumn
                anchors.right: parent.right
                width: parent.width / 2 - 5
                spacing: 6

                ProgressBar {
                    objectName: "progressBar"
                    width: parent.width
                    from: 0
                    to: 100
                    value: root._update.progressPercent
                }
                Label {
                    objectName: "progressMessage"
                    width: parent.width
                    horizontalAlignment: Text.AlignRight
                    wrapMode: Text.WordWrap
                    font.family: Style.fontFamily
                    font.pointSize: 10
                    // "Idle" is this program's; a service's progress message has no translation and stays.
                    text: qsTranslate("manager::Update", root._update.progressMessage)
                }
            }
        }
    }

    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: root.buttonsBottomMargin
        spacing: 30

        CustomButton {
            objectName: "checkButton"
            width: 160
            height: 56
            radius: 4
            color: Style.buttonSecondary
            textColor: "white"
            fontSize: 14
            fontBold: true
            text: qsTr("Check")
            onClicked: root._update.check()
        }
        CustomButton {
            objectName: "installButton"
            width: 160
            height: 56
            radius: 4
            enabled: root._update.status === root.readyStatus
            color: Material.accent
            textColor: Style.accentText
            fontSize: 14
            fontBold: true
            text: qsTr("Install")
            onClicked: root._update.install()
        }
    }
}
