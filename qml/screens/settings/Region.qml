import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Controls.Material 2.15
import QtQuick.Layouts 1.15
import "../../controls"
import "../../controls/Language.js" as Language

// Language and formats, time zone and network time.
Item {
    id: root

    readonly property var locales: ["en_US", "en_IE", "el_GR"]
    readonly property int rowSpacing: 10
    readonly property int flagSize: 24
    readonly property string timeFormat: "d MMM yy, hh:mm:ss t"
    readonly property var _locale: root.ApplicationWindow.window ? root.ApplicationWindow.window.locale
                                                                   : Qt.locale(manager.language)
    property date _now: new Date()

    Component.onCompleted: manager.clock.refresh()

    Timer {
        interval: 1000
        running: true
        repeat: true
        onTriggered: root._now = new Date()
    }

    FormView {
        id: form
        anchors.fill: parent
        contentHeight: content.height + 60

        Column {
            id: content
            anchors.horizontalCenter: parent.horizontalCenter
            y: 20
            width: root.width * Style.contentWidthRatio
            spacing: 30

            GridLayout {
                id: grid
                width: parent.width
                columns: 2
                columnSpacing: 10
                rowSpacing: root.rowSpacing

                readonly property real labelWidth: (width - columnSpacing) / 3

                Label {
                    Layout.preferredWidth: grid.labelWidth
                    wrapMode: Text.WordWrap
                    text: qsTr("Locale")
                }
                TouchComboBox {
                    objectName: "localeBox"
                    Layout.fillWidth: true
                    model: root.locales
                    currentIndex: root.locales.indexOf(manager.language)
                    onActivated: manager.language = currentText
                }

                Label {
                    Layout.preferredWidth: grid.labelWidth
                    wrapMode: Text.WordWrap
                    text: qsTr("Language")
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 10

                    Label {
                        objectName: "languageName"
                        Layout.maximumWidth: parent.width - root.flagSize - parent.spacing
                        font.bold: true
                        wrapMode: Text.WordWrap
                        text: Qt.locale(manager.language).nativeLanguageName
                    }
                    Image {
                        objectName: "languageFlag"
                        Layout.preferredWidth: root.flagSize
                        Layout.preferredHeight: root.flagSize
                        source: Language.localeFlag(manager.language)
                        sourceSize: Qt.size(root.flagSize, root.flagSize)
                    }
                    Item { Layout.fillWidth: true }
                }

                Label {
                    Layout.preferredWidth: grid.labelWidth
                    wrapMode: Text.WordWrap
                    text: qsTr("Currency Format")
                }
                Label {
                    objectName: "currencyFormat"
                    Layout.fillWidth: true
                    font.bold: true
                    text: Number(0.99).toLocaleCurrencyString(root._locale)
                }

                Label {
                    Layout.preferredWidth: grid.labelWidth
                    wrapMode: Text.WordWrap
                    text: qsTr("Time Format")
                }
                Label {
                    objectName: "timeFormat"
                    Layout.fillWidth: true
                    font.bold: true
                    wrapMode: Text.WordWrap
                    text: root._now.toLocaleString(root._locale, root.timeFormat)
                }

                Label {
                    Layout.preferredWidth: grid.labelWidth
                    wrapMode: Text.WordWrap
                    text: qsTr("Timezone")
                }
                TouchComboBox {
                    objectName: "timezoneBox"
                    Layout.fillWidth: true
                    model: manager.clock.timezones
                    currentIndex: manager.clock.timezones.indexOf(manager.clock.timezone)
                    // The zone in force shows even before the list of zones has arrived; never a blank box.
                    displayText: currentIndex >= 0 ? currentText
                                 : manager.clock.timezone !== "" ? manager.clock.timezone
                                 : qsTr("Unavailable")
                    onActivated: manager.clock.timezone = currentText
                }

                Label {
                    Layout.preferredWidth: grid.labelWidth
                    wrapMode: Text.WordWrap
                    text: qsTr("NTP server")
                }
                TouchTextField {
                    objectName: "ntpServerField"
                    Layout.fillWidth: true
                    text: manager.clock.ntpServer
                    inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                    onEditingFinished: manager.clock.ntpServer = text
                    onAccepted: Qt.inputMethod.hide()
                }

                Label {
                    Layout.preferredWidth: grid.labelWidth
                    wrapMode: Text.WordWrap
                    text: qsTr("NTP Active")
                }
                TouchSwitch {
                    objectName: "ntpActiveSwitch"
                    checked: manager.clock.ntpEnabled
                    onToggled: manager.clock.ntpEnabled = checked
                }

                Label {
                    Layout.preferredWidth: grid.labelWidth
                    wrapMode: Text.WordWrap
                    text: qsTr("NTP Synced")
                }
                StatusLight {
                    objectName: "ntpSyncedLight"
                    Layout.preferredWidth: 30
                    Layout.preferredHeight: 30
                    Layout.leftMargin: 12
                    lit: manager.clock.ntpSynced
                }
            }

            CustomButton {
                objectName: "ntpSyncButton"
                anchors.horizontalCenter: parent.horizontalCenter
                width: parent.width
                height: 56
                radius: 4
                color: Material.accent
                textColor: Style.accentText
                fontSize: 14
                fontBold: true
                text: qsTr("NTP SYNC")
                onClicked: manager.clock.ntpSync()
            }
        }
    }
}
