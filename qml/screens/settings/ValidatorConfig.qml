import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Controls.Material 2.15
import QtQuick.Layouts 1.15
import "../../controls"
import "../../controls/Urls.js" as Urls

// The validator's own settings and the two of this program that go with them.
Item {
    id: root

    readonly property var _config: validatorManager.config
    // The address as text: a URL property compared with a field's text would never be equal.
    readonly property string _savedUrl: String(root._config.obuUrl)
    // What the technician typed; counts only while _edited. A new saved address (a configuration
    // QR, the service's own report) ends the edit, so Save never sends back a stale address.
    property string _typedUrl: ""
    property bool _edited: false
    readonly property string _url: root._edited ? root._typedUrl : root._savedUrl
    on_SavedUrlChanged: root._edited = false
    // The password stays dots, where passengers can read it, until the technician asks to see it.
    property bool _revealed: false
    readonly property bool changed: root._url !== root._savedUrl
                                    || passback.value !== root._config.passbackSecs
                                    || shutdownDelay.value !== manager.shutdownDelaySec
                                    || passbackQr.checked !== root._config.passbackQrEnabled
                                    || errorDesc.checked !== manager.showErrorDesc
    readonly property real _labelWidth: width * Style.contentWidthRatio * 0.3
    readonly property real _controlWidth: width * Style.contentWidthRatio * 0.7

    function save() {
        Qt.inputMethod.hide();
        root._config.obuUrl = root._url;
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
        objectName: "configForm"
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

            // The label with the way to see the password; below it the whole address, on as many
            // lines as it needs: none of it is cut off.
            RowLayout {
                Layout.columnSpan: 2
                Layout.fillWidth: true
                spacing: 0

                Label {
                    Layout.fillWidth: true
                    wrapMode: Text.WordWrap
                    text: qsTr("OBC URL")
                }
                ToolButton {
                    objectName: "revealUrl"
                    Layout.preferredWidth: Style.touchTarget
                    Layout.preferredHeight: Style.touchTarget
                    visible: Urls.urlPasswordRange(root._url) !== null
                    icon.source: root._revealed ? "qrc:/qml/images/Icons/conceal.svg"
                                                : "qrc:/qml/images/Icons/reveal.svg"
                    icon.color: Material.foreground
                    icon.width: 28
                    icon.height: 28
                    onClicked: root._revealed = !root._revealed
                }
            }
            TextArea {
                id: obuUrl
                objectName: "obuUrl"
                Layout.columnSpan: 2
                Layout.fillWidth: true
                readonly property bool masked: !root._revealed && Urls.urlPasswordRange(root._url) !== null
                text: masked ? Urls.maskedUrl(root._url) : root._url
                readOnly: masked
                wrapMode: TextEdit.Wrap
                inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                onTextChanged: {
                    if (masked || !activeFocus || text === root._url)
                        return;
                    root._typedUrl = text;
                    root._edited = true;
                }
                // An address is one line: Enter ends the editing.
                Keys.onReturnPressed: Qt.inputMethod.hide()
                Keys.onEnterPressed: Qt.inputMethod.hide()
            }

            Label {
                Layout.preferredWidth: root._labelWidth
                wrapMode: Text.WordWrap
                text: qsTr("Passback Time (sec)")
            }
            TouchSpinBox {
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
                text: qsTr("Shutdown Delay (sec)")
            }
            HelpTip {
                objectName: "shutdownDelayHelp"
                control: shutdownDelay
                text: qsTr("The delay, in seconds, after which the system\n" +
                           "will start the shutdown sequence, providing that\n" +
                           "the ignition has been turned off (max=900 sec).")

                TouchSpinBox {
                    id: shutdownDelay
                    objectName: "shutdownDelay"
                    from: 5
                    to: 900
                    stepSize: 5
                    editable: true
                    value: manager.shutdownDelaySec
                    hoverEnabled: true
                    anchors.fill: parent
                }
            }

            Label {
                Layout.preferredWidth: root._labelWidth
                wrapMode: Text.WordWrap
                text: qsTr("QR Passback Enabled")
            }
            TouchSwitch {
                id: passbackQr
                objectName: "passbackQr"
                checked: root._config.passbackQrEnabled
            }

            Label {
                Layout.preferredWidth: root._labelWidth
                wrapMode: Text.WordWrap
                text: qsTr("Show Error Description")
            }
            HelpTip {
                objectName: "errorDescHelp"
                control: errorDesc
                text: qsTr("If enabled, a full error description will\n" +
                           "be displayed in the 'Out-of-Order' screen\n" +
                           "instead of just an error code.")

                TouchSwitch {
                    id: errorDesc
                    objectName: "showErrorDesc"
                    checked: manager.showErrorDesc
                    hoverEnabled: true
                    anchors.fill: parent
                }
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
            enabled: root.changed
            color: Material.accent
            textColor: Style.accentText
            fontSize: 14
            fontBold: true
            text: qsTr("Save")
            onClicked: root.save()
        }
    }
}
