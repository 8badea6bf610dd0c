import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Controls.Material 2.15
import QtQuick.Layouts 1.15
import "../../controls"

// Back-light, light sensor, cursor, the passenger screens' high visibility, theme and the display's
// switch-off delay. The board sends live readings for as long as this screen exists.
Item {
    id: root

    readonly property int monitorIntervalMs: 1000
    readonly property int rowSpacing: 30
    readonly property var brightnessModes: ["auto", "manual"]
    readonly property bool manual: modeBox.currentText === "manual"

    function setDarkTheme(dark) {
        console.info(dark ? "[QML] Switching to dark theme" : "[QML] Switching to light theme");
        const window = root.ApplicationWindow.window;
        if (window)
            window.Material.theme = dark ? Material.Dark : Material.Light;
    }

    Component.onCompleted: board.monitor(root.monitorIntervalMs)
    Component.onDestruction: board.monitor(0)

    FormView {
        id: form
        anchors.fill: parent
        contentHeight: grid.height + 60

        GridLayout {
            id: grid
            objectName: "displayGrid"
            anchors.horizontalCenter: parent.horizontalCenter
            y: 30
            width: root.width * Style.contentWidthRatio
            columns: 2
            columnSpacing: 10
            rowSpacing: root.rowSpacing

            Label {
                Layout.preferredWidth: grid.width * 0.45
                // Every row as high as a finger's target, whatever its control: even spacing.
                Layout.preferredHeight: Style.touchTarget
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.WordWrap
                text: qsTr("Brightness Mode")
            }
            TouchComboBox {
                id: modeBox
                objectName: "brightnessModeBox"
                Layout.fillWidth: true
                model: root.brightnessModes
                currentIndex: root.brightnessModes.indexOf(board.displayBrightnessMode)
                // Also on the first selection: opening the screen re-sends the mode in force.
                onCurrentTextChanged: {
                    if (modeBox.currentText !== "")
                        board.setDisplayBrightnessMode(modeBox.currentText);
                }
            }

            Label {
                Layout.preferredWidth: grid.width * 0.45
                Layout.preferredHeight: Style.touchTarget
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.WordWrap
                enabled: brightness.enabled
                text: qsTr("Display Brightness") + " " + brightness.percent + "%"
            }
            PercentSlider {
                id: brightness
                objectName: "brightnessSlider"
                Layout.fillWidth: true
                value: board.displayBrightness
                enabled: root.manual
                onCommitted: board.setDisplayBrightness(value)
            }

            Label {
                Layout.preferredWidth: grid.width * 0.45
                Layout.preferredHeight: Style.touchTarget
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.WordWrap
                text: qsTr("Ambient Light Sensor")
            }
            Label {
                objectName: "ambientLightSensor"
                Layout.fillWidth: true
                leftPadding: 12
                font.bold: true
                // A percentage, as the sensor test shows it.
                text: board.ambientLightSensor + "%"
            }

            Label {
                Layout.preferredWidth: grid.width * 0.45
                Layout.preferredHeight: Style.touchTarget
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.WordWrap
                text: qsTr("Show Cursor")
            }
            TouchSwitch {
                objectName: "showCursorSwitch"
                checked: manager.showCursor
                onToggled: manager.showCursor = checked
            }

            Label {
                Layout.preferredWidth: grid.width * 0.45
                Layout.preferredHeight: Style.touchTarget
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.WordWrap
                text: qsTr("High Visibility")
            }
            TouchSwitch {
                objectName: "highVisibilitySwitch"
                checked: manager.highVisibility
                onToggled: manager.highVisibility = checked
            }

            Label {
                Layout.preferredWidth: grid.width * 0.45
                Layout.preferredHeight: Style.touchTarget
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.WordWrap
                text: qsTr("Dark Theme")
            }
            TouchSwitch {
                objectName: "darkThemeSwitch"
                checked: root.Material.theme === Material.Dark
                onToggled: root.setDarkTheme(checked)
            }

            Label {
                Layout.preferredWidth: grid.width * 0.45
                Layout.preferredHeight: Style.touchTarget
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.WordWrap
                text: qsTr("Display OFF (min)")
            }
            HelpTip {
                objectName: "displayOffHelp"
                Layout.fillWidth: true
                control: displayOff
                text: qsTr("The interval, in minutes, after which \n" +
                           "the display will turn off , if in Out-\n" +
                           "of-Order or Out-of-Service state.")

                TouchSpinBox {
                    id: displayOff
                    objectName: "displayOffSpinBox"
                    from: 0
                    to: 86400
                    stepSize: 1
                    editable: true
                    value: manager.displayOffMin
                    onValueModified: manager.displayOffMin = value
                    hoverEnabled: true
                    anchors.fill: parent
                }
            }
        }
    }
}
