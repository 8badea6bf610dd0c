import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Controls.Material 2.15
import "../../controls"

// The technician's PIN. Digits show as dots: passengers stand in front of this screen.
Item {
    id: root

    Connections {
        target: manager
        function onSettingsAccessGranted() {
            pin.text = "";
            manager.screen = "Settings";
        }
        function onSettingsAccessDenied() {
            pin.text = "";
        }
    }

    onVisibleChanged: {
        if (!visible) {
            pin.text = "";
            Qt.inputMethod.hide();
        }
    }

    Column {
        anchors.horizontalCenter: parent.horizontalCenter
        y: Style.headerHeight + 60
        spacing: 30

        ImageBox {
            width: 300
            icon: "qrc:/qml/images/Icons/lock.svg"
            iconColor: Style.accent
            iconSize: Qt.size(120, 120)
        }
        TextField {
            id: pin
            objectName: "pinField"
            width: 300
            placeholderText: qsTr("Pin") + manager.dynTr
            echoMode: TextInput.Password
            horizontalAlignment: TextInput.AlignHCenter
            inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
            validator: RegularExpressionValidator { regularExpression: /[0-9]{0,12}/ }
            font.pointSize: 20
            onAccepted: login.clicked()
        }
        CustomButton {
            id: login
            objectName: "loginButton"
            width: 300
            height: 60
            radius: 4
            enabled: pin.text.length > 0
            color: Material.accent
            textColor: "white"
            fontSize: 16
            fontBold: true
            letterSpacing: 1.2
            text: qsTr("LOGIN") + manager.dynTr
            onClicked: {
                if (pin.text.length > 0)
                    manager.settingsLoginRequest(pin.text);
            }
        }
    }
}
