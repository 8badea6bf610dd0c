import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Controls.Material 2.15
import QtQuick.Layouts 1.15
import "../../controls"
import "../../controls/Entries.js" as Entries

// The wired interface's method and static addresses; nothing reaches the service until the
// addresses pass their checks.
Item {
    id: root

    readonly property real contentWidth: width * Style.contentWidthRatio
    readonly property real labelWidth: root.contentWidth * 0.35
    readonly property int buttonsBottomMargin: 50
    readonly property bool manual: modeBox.currentText === "manual"
    readonly property var _config: network.ethernet.config
    property string _error: ""

    // The message for the first failing check (Entries.ethernetError).
    function errorText(key) {
        switch (key) {
        case "addressEmpty": return qsTr("IPv4 address cannot be empty in 'manual' mode");
        case "maskEmpty": return qsTr("IPv4 netmask cannot be empty in 'manual' mode");
        case "address": return qsTr("IPv4 address is not a valid IP address");
        case "mask": return qsTr("IPv4 netmask is not a valid IP address");
        case "gateway": return qsTr("IPv4 gateway is not a valid IP address");
        case "dns0": return qsTr("IPv4 DNS #0 is not a valid IP address");
        case "dns1": return qsTr("IPv4 DNS #1 is not a valid IP address");
        }
        return "";
    }

    // Inline components do not see the file's script imports.
    function isValidEntry(text) {
        return Entries.isIPv4Entry(text);
    }

    function save() {
        Qt.inputMethod.hide();
        const error = Entries.ethernetError(modeBox.currentText, address.text, mask.text, gateway.text, dns0.text,
                                          dns1.text);
        root._error = error;
        if (error !== "") {
            errorPopup.open();
            return;
        }
        root._config.address = address.text;
        root._config.mask = mask.text;
        root._config.gateway = gateway.text;
        root._config.dns0 = dns0.text;
        root._config.dns1 = dns1.text;
        network.ethernet.save();
        root.StackView.view.pop();
    }

    function back() {
        Qt.inputMethod.hide();
        root.StackView.view.pop();
    }

    // An address entry: numbers and dots on the keyboard, red once a finished entry is not one.
    component AddressField: TextField {
        property bool invalid: false

        Layout.fillWidth: true
        enabled: root.manual
        inputMethodHints: Qt.ImhFormattedNumbersOnly | Qt.ImhNoPredictiveText
        color: !enabled ? Material.hintTextColor : invalid ? Style.levelError : Material.foreground
        onEditingFinished: invalid = !root.isValidEntry(text)
        onAccepted: Qt.inputMethod.hide()
    }

    component FieldLabel: Label {
        Layout.preferredWidth: root.labelWidth
        wrapMode: Text.WordWrap
        font.family: Style.fontFamily
    }

    FormView {
        id: form
        anchors.fill: parent
        anchors.bottomMargin: form.keyboardShown ? 0 : buttons.height + root.buttonsBottomMargin + 10
        contentHeight: content.height + 40

        Column {
            id: content
            anchors.horizontalCenter: parent.horizontalCenter
            y: 20
            width: root.contentWidth
            spacing: 16

            Label {
                text: qsTr("Ethernet Configuration")
                color: Material.accent
                font.family: Style.fontFamily
                font.pointSize: 12
            }

            GridLayout {
                width: parent.width
                columns: 2
                columnSpacing: 10
                rowSpacing: 6

                FieldLabel {
                    text: qsTr("Mode")
                }
                TouchComboBox {
                    id: modeBox
                    objectName: "modeBox"
                    Layout.fillWidth: true
                    model: ["auto", "manual"]
                    currentIndex: network.ethernet.method === "auto" ? 0 : 1
                    onActivated: network.ethernet.method = modeBox.model[index]
                }

                // These five labels are the technical names and stay as they are.
                FieldLabel {
                    enabled: root.manual
                    text: "IPV4 Address"
                }
                AddressField {
                    id: address
                    objectName: "addressField"
                    text: root._config.address
                }
                FieldLabel {
                    enabled: root.manual
                    text: "IPV4 Netmask"
                }
                AddressField {
                    id: mask
                    objectName: "maskField"
                    text: root._config.mask
                }
                FieldLabel {
                    enabled: root.manual
                    text: "IPV4 Gateway"
                }
                AddressField {
                    id: gateway
                    objectName: "gatewayField"
                    text: root._config.gateway
                }
                FieldLabel {
                    enabled: root.manual
                    text: "DNS #0"
                }
                AddressField {
                    id: dns0
                    objectName: "dns0Field"
                    text: root._config.dns0
                }
                FieldLabel {
                    enabled: root.manual
                    text: "DNS #1"
                }
                AddressField {
                    id: dns1
                    objectName: "dns1Field"
                    text: root._config.dns1
                }
            }
        }
    }

    Row {
        id: buttons
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: root.buttonsBottomMargin
        spacing: 30
        visible: !form.keyboardShown

        CustomButton {
            objectName: "backButton"
            width: 160
            height: 56
            radius: 4
            color: Style.buttonSecondary
            textColor: "white"
            fontSize: 14
            fontBold: true
            text: qsTr("Back")
            onClicked: root.back()
        }
        CustomButton {
            objectName: "saveButton"
            width: 160
            height: 56
            radius: 4
            color: Material.accent
            textColor: Style.accentText
            fontSize: 14
            fontBold: true
            text: qsTr("Save")
            onClicked: root.save()
        }
    }

    CustomPopup {
        id: errorPopup
        objectName: "ethernetErrorPopup"
        text: root.errorText(root._error)
    }
}
