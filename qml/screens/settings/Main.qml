import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Controls.Material 2.15
import "../../controls"

// The technician's area: the shell that the settings pages open in.
Item {
    id: root

    Rectangle {
        anchors.fill: parent
        color: Material.background
    }

    ToolBar {
        id: bar
        width: parent.width
        height: 64
        Material.background: Material.primary

        Label {
            anchors.centerIn: parent
            text: qsTr("Settings") + manager.dynTr
            font.pointSize: 16
            font.bold: true
        }
    }

    CustomButton {
        objectName: "logoutButton"
        anchors.centerIn: parent
        width: 300
        height: 60
        radius: 4
        color: Material.accent
        textColor: "white"
        fontSize: 16
        fontBold: true
        icon: "qrc:/qml/images/Icons/logout.svg"
        text: qsTr("Logout") + manager.dynTr
        onClicked: manager.settingsLogoutRequest()
    }
}
