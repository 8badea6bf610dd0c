import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Controls.Material 2.15
import "../../controls"

// The technician's area: a title bar over a stack whose first view is the menu.
Item {
    id: root

    // The menu is data; titles are translated where they are shown.
    readonly property var entries: [
        { key: "Validator", page: "Validator.qml", icon: "ticket.svg" },
        { key: "Diagnostics", page: "Diagnostics.qml", icon: "diagnostic.svg" },
        { key: "Region", page: "Region.qml", icon: "region.svg" },
        { key: "Audio", page: "Audio.qml", icon: "audio.svg" },
        { key: "Display", page: "Display.qml", icon: "brightness-2.svg" },
        { key: "Network", page: "Network.qml", icon: "network.svg" },
        { key: "Update", page: "Update.qml", icon: "update.svg" },
        { key: "Event Log", page: "EventLog.qml", icon: "log.svg" }
    ]
    property string title: qsTr("Settings")
    readonly property alias stack: stack

    function entryTitle(key) {
        switch (key) {
        case "Validator": return qsTr("Validator");
        case "Diagnostics": return qsTr("Diagnostics");
        case "Region": return qsTr("Region");
        case "Audio": return qsTr("Audio");
        case "Display": return qsTr("Display");
        case "Network": return qsTr("Network");
        case "Update": return qsTr("Update");
        case "Event Log": return qsTr("Event Log");
        }
        return key;
    }
    function entryHint(key) {
        switch (key) {
        case "Validator": return qsTr("Validator information and settings");
        case "Diagnostics": return qsTr("System health and diagnostic");
        case "Region": return qsTr("Date, time and language settings");
        case "Audio": return qsTr("Adjust audio volume");
        case "Display": return qsTr("Adjust display brightness and mode");
        case "Network": return qsTr("Configure Ethernet, WiFi and Modem");
        case "Update": return qsTr("Check for software and system updates");
        case "Event Log": return qsTr("Examine system events and alarms");
        }
        return "";
    }

    // One screen at a time above the menu: a second quick tap on another entry is ignored.
    function open(index) {
        if (stack.depth > 1 || index < 0 || index >= root.entries.length)
            return false;
        const entry = root.entries[index];
        root.title = Qt.binding(function() { return root.entryTitle(entry.key); });
        stack.push("qrc:/qml/screens/settings/" + entry.page);
        return true;
    }

    function back() {
        Qt.inputMethod.hide();
        if (stack.depth > 1)
            stack.pop();
    }

    // Leaving or entering the area starts again from the menu, with nothing left open.
    function reset() {
        // A fresh menu, not the old one popped back: an immediate pop skips the menu's way back in and
        // would leave it as its way out left it (transparent, off to the left).
        if (stack.depth > 1)
            stack.replace(null, menu, {}, StackView.Immediate);
        confirm.close();
        barcodePopup.close();
        options.close();
        stack.barCollapsed = false;
        Qt.inputMethod.hide();
    }

    onVisibleChanged: root.reset()

    Rectangle {
        anchors.fill: parent
        color: Material.background
    }

    Rectangle {
        id: titleBar
        objectName: "titleBar"
        width: parent.width
        height: stack.barCollapsed ? 0 : Style.titleBarHeight
        visible: height > 0
        color: Material.primary
        clip: true
        onVisibleChanged: if (!visible) options.close()

        ToolButton {
            id: backButton
            objectName: "backButton"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            height: Style.touchTarget
            width: Style.touchTarget
            visible: stack.depth > 1
            icon.source: "qrc:/qml/images/Icons/chevron-left.svg"
            icon.color: Style.accentText
            icon.width: 32
            icon.height: 32
            onClicked: root.back()
        }

        Label {
            objectName: "title"
            anchors.left: backButton.right
            anchors.right: optionsButton.left
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: Text.AlignHCenter
            text: root.title
            elide: Text.ElideRight
            color: Style.accentText
            font.family: Style.fontFamily
            font.pixelSize: 28
        }

        ToolButton {
            id: optionsButton
            objectName: "optionsButton"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            height: Style.touchTarget
            width: Style.touchTarget
            icon.source: "qrc:/qml/images/Icons/menu.png"
            icon.color: Style.accentText
            icon.width: 32
            icon.height: 32
            onClicked: options.open()

            Menu {
                id: options
                objectName: "optionsMenu"
                x: optionsButton.width - width
                y: optionsButton.height
                width: 300 // the longest Greek item fits without eliding
                font.family: Style.fontFamily

                TouchMenuItem {
                    objectName: "scanConfig"
                    text: qsTr("Scan Config QR")
                    onTriggered: {
                        barcodePopup.text = qsTr("Scan Configuration QR code");
                        barcodePopup.open();
                    }
                }
                TouchMenuItem {
                    objectName: "restart"
                    text: qsTr("Restart Application")
                    onTriggered: root.askConfirmation("restart")
                }
                TouchMenuItem {
                    objectName: "reboot"
                    text: qsTr("Reboot")
                    onTriggered: root.askConfirmation("reboot")
                }
                TouchMenuItem {
                    objectName: "shutdown"
                    text: qsTr("Shutdown")
                    onTriggered: root.askConfirmation("shutdown")
                }
                TouchMenuItem {
                    objectName: "logout"
                    text: qsTr("Logout")
                    onTriggered: manager.settingsLogoutRequest()
                }
            }
        }
    }

    StackView {
        id: stack
        objectName: "settingsStack"

        // Full-screen tests (the RGB test) fold the title bar away.
        property bool barCollapsed: false
        // Back on the menu, however the page went (back button, a page closing itself, leaving).
        onDepthChanged: if (depth === 1) root.title = Qt.binding(function() { return qsTr("Settings"); })

        anchors.top: titleBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        initialItem: menu
    }

    Component {
        id: menu

        Item {
            objectName: "settingsMenuPage"
            // Until the depot sets its own PIN, a line over the menu says so (and who can change it: the
            // device gives the technician no way); the rows share what is left.
            Rectangle {
                id: pinNotice
                objectName: "defaultPinNotice"
                width: parent.width
                height: visible ? 40 : 0
                visible: manager.defaultPin
                color: Style.warning

                Label {
                    objectName: "defaultPinText"
                    anchors.centerIn: parent
                    width: parent.width - 16
                    horizontalAlignment: Text.AlignHCenter
                    text: qsTr("Default PIN in use: ask the depot to set one")
                    color: "black"
                    font.family: Style.fontFamily
                    font.pixelSize: 17
                    font.bold: true
                    // A longer translation shrinks a little rather than being cut.
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 14
                }
            }

            ListView {
                objectName: "settingsMenu"
                anchors.top: pinNotice.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                // The version text keeps its strip below the last row.
                anchors.bottomMargin: Style.versionStrip
                model: root.entries
                interactive: contentHeight > height
                boundsBehavior: Flickable.StopAtBounds
                delegate: ItemDelegate {
                    id: row
                    objectName: "entry_" + modelData.key
                    width: ListView.view.width
                    height: Math.floor(ListView.view.height / root.entries.length)
                    padding: 0
                    onClicked: root.open(index)

                    background: Rectangle {
                        gradient: Gradient {
                            GradientStop { position: 0.0; color: row.down ? Style.menuBottom : Style.menuTop }
                            GradientStop { position: 1.0; color: Style.menuBottom }
                        }
                        Rectangle {
                            width: parent.width
                            height: 1
                            color: Style.menuTopLine
                            visible: !row.down
                        }
                        Rectangle {
                            anchors.bottom: parent.bottom
                            width: parent.width
                            height: 1
                            color: "black"
                        }
                    }

                    contentItem: Item {
                        ImageBox {
                            id: entryIcon
                            width: row.height
                            anchors.verticalCenter: parent.verticalCenter
                            icon: "qrc:/qml/images/Icons/" + modelData.icon
                            iconColor: Style.menuText
                            iconSize: Qt.size(row.height * 0.45, row.height * 0.45)
                        }
                        Column {
                            anchors.left: entryIcon.right
                            anchors.right: arrow.left
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 2

                            Text {
                                width: parent.width
                                text: root.entryTitle(modelData.key)
                                color: Style.menuText
                                font.family: Style.fontFamily
                                font.pixelSize: Math.round(row.height * 0.25)
                                elide: Text.ElideRight
                            }
                            Text {
                                width: parent.width
                                text: root.entryHint(modelData.key)
                                color: Style.menuText
                                opacity: 0.6
                                font.family: Style.fontFamily
                                font.pixelSize: Math.round(row.height * 0.125)
                                elide: Text.ElideRight
                            }
                        }
                        ImageBox {
                            id: arrow
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            width: row.height * 0.6
                            icon: "qrc:/qml/images/Icons/arrow-right.svg"
                            iconColor: Style.menuText
                            iconSize: Qt.size(row.height * 0.3, row.height * 0.3)
                        }
                    }
                }
            }
        }
    }

    property string _command

    function askConfirmation(command) {
        root._command = command;
        confirm.open();
    }

    CustomPopup {
        id: confirm
        objectName: "confirmPopup"
        isDialog: true
        text: qsTr("Are you sure?")
        onButtonYesPressed: {
            switch (root._command) {
            case "reboot": manager.rebootRequest(); break;
            case "shutdown": manager.shutdownRequest(); break;
            case "restart": manager.exitRequest(); break;
            }
        }
    }

    CustomPopup {
        id: barcodePopup
        objectName: "barcodePopup"
        // The barcode reader reads while it is up.
        onAboutToShow: manager.setReaderPopup("configQr", true)
        onAboutToHide: manager.setReaderPopup("configQr", false)
    }

    Connections {
        target: manager
        function onBarcodeConfigurationApplied(configList) {
            barcodePopup.text = "CONFIGURATION APPLIED\n" + configList.join("\n");
            barcodePopup.open();
        }
    }
}
