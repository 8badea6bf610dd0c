import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Controls.Material 2.15
import QtQuick.Layouts 1.15
import "../../controls"

// The validator's own settings and the two of this program that go with them.
Item {
    id: root

    readonly property var _config: validatorManager.config
    readonly property bool changed: obuUrl.text !== root._config.obuUrl
                                    || passback.value !== root._config.passbackSecs
                                    || shutdownDelay.value !== manager.shutdownDelaySec
                                    || passbackQr.checked !== root._config.passbackQrEnabled
                                    || errorDesc.checked !== manager.showErrorDesc
    readonly property real _labelWidth: width * Style.contentWidthRatio * 0.3
    readonly property real _controlWidth: width * Style.contentWidthRatio * 0.7

    function save() {
        Qt.inputMethod.hide();
        root._config.obuUrl = obuUrl.text;
        root._config.passbackSecs = passback.value;
        root._config.passbackQrEnabled = passbackQr.checked;
        validatorManager.saveConfig();
        manager.shutdownDelaySec = shutdownDelay.value;
        manager.showErrorDesc = errorDesc.checked;
        root.StackView.view.pop();
    }

    function back() {
        Qt.inputMethod.hide();
        validatorManager.refreshConfig();
        root.StackView.view.pop();
    }

    // A tap beside the fields ends editing, which hides the keyboard.
    MouseArea {
        anchors.fill: parent
        onClicked: root.forceActiveFocus()
    }

    Flickable {
        anchors.fill: parent
        anchors.bottomMargin: (Qt.inputMethod.visible ? Style.keyboardHeight : buttons.height + 50) + 10
        contentHeight: form.height + 40
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        GridLayout {
            id: form
            anchors.horizontalCenter: parent.horizontalCenter
            y: 20
            width: root._labelWidth + root._controlWidth
            columns: 2
            columnSpacing: 10
            rowSpacing: 14

            Label {
                Layout.preferredWidth: root._labelWidth
                wrapMode: Text.WordWrap
                text: qsTr("OBC URL") + manager.dynTr
            }
            TextField {
                id: obuUrl
                Layout.fillWidth: true
                objectName: "obuUrl"
                text: root._config.obuUrl
                inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                onAccepted: Qt.inputMethod.hide()
                // The start of an address says more than its end.
                Component.onCompleted: cursorPosition = 0
            }

            Label {
                Layout.preferredWidth: root._labelWidth
                wrapMode: Text.WordWrap
                text: qsTr("Passback Time (sec)") + manager.dynTr
            }
            SpinBox {
                id: passback
                objectName: "passbackSecs"
                from: 0
                to: 86400
                stepSize: 1
                editable: true
                value: root._config.passbackSecs
            }

            Label {
                Layout.preferredWidth: root._labelWidth
                wrapMode: Text.WordWrap
                text: qsTr("Shutdown Delay (sec)") + manager.dynTr
            }
            SpinBox {
                id: shutdownDelay
                objectName: "shutdownDelay"
                from: 5
                to: 900
                stepSize: 5
                editable: true
                value: manager.shutdownDelaySec
                hoverEnabled: true
                ToolTip.visible: hovered
                ToolTip.text: qsTr("The delay, in seconds, after which the system\n" +
                                   "will start the shutdown sequence, providing that\n" +
                                   "the ignition has been turned off (max=900 sec).") + manager.dynTr
            }

            Label {
                Layout.preferredWidth: root._labelWidth
                wrapMode: Text.WordWrap
                text: qsTr("QR Passback Enabled") + manager.dynTr
            }
            Switch {
                id: passbackQr
                objectName: "passbackQr"
                checked: root._config.passbackQrEnabled
            }

            Label {
                Layout.preferredWidth: root._labelWidth
                wrapMode: Text.WordWrap
                text: qsTr("Show Error Description") + manager.dynTr
            }
            Switch {
                id: errorDesc
                objectName: "showErrorDesc"
                checked: manager.showErrorDesc
                hoverEnabled: true
                ToolTip.visible: hovered
                ToolTip.text: qsTr("If enabled, a full error description will\n" +
                                   "be displayed in the 'Out-of-Order' screen\n" +
                                   "instead of just an error code.") + manager.dynTr
            }
        }
    }

    Row {
        id: buttons
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 50
        spacing: 30
        visible: !Qt.inputMethod.visible

        CustomButton {
            objectName: "backButton"
            width: 160
            height: 56
            radius: 4
            color: Style.padFunctionKey
            textColor: "white"
            fontSize: 14
            fontBold: true
            text: qsTr("Back") + manager.dynTr
            onClicked: root.back()
        }
        CustomButton {
            objectName: "saveButton"
            width: 160
            height: 56
            radius: 4
            enabled: root.changed
            color: Material.accent
            textColor: "white"
            fontSize: 14
            fontBold: true
            text: qsTr("Save") + manager.dynTr
            onClicked: root.save()
        }
    }
}
