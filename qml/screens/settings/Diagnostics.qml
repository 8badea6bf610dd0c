import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Controls.Material 2.15
import QtQuick.Layouts 1.15
import "../../controls"
import "../../controls/Colours.js" as Colours

// The hardware self-test: the results the check cycle gathers, the manual tests the technician
// answers, and the report with its QR code.
Item {
    id: root

    readonly property real buttonHeight: Math.round(height * 0.08)
    readonly property int buttonSpacing: 10
    readonly property string speakerSample: "/opt/tessel/kestrel/Valid.wav"
    readonly property var rgbColors: ["#FF0000", "#00FF00", "#0000FF"]
    readonly property var flowControls: ["NONE", "RTS/CTS", "XON/XOFF"]

    // Result table rows: the title's source text and the result property shown.
    readonly property var rows: [
        { key: "RTC", result: "rtc" },
        { key: "Ethernet", result: "ethernet" },
        { key: "USB Hub", result: "usbHub" },
        { key: "USB Host", result: "usbHost" },
        { key: "FTDI", result: "ftdi" },
        { key: "mPCIe #1", result: "mPCIe1" },
        { key: "Touch", result: "touch" },
        { key: "SD Card", result: "sdCard" },
        { key: "Ignition", result: "ignition" },
        { key: "Temperature", result: "temperature" },
        { key: "System Voltage", result: "voltage" },
        { key: "RFID (USB)", result: "rfidUsb" },
        { key: "RFID (Service)", result: "rfidService" },
        { key: "Barcode (USB)", result: "barcodeUsb" },
        { key: "Barcode (Service)", result: "barcodeService" },
        { key: "SAM", result: "sam" },
        { key: "Board", result: "boardService" },
        { key: "Pole ID", result: "poleId" },
        { key: "Serial Port", result: "serialPortTest" }
    ]

    // The yes/no test now asked about: the result property its answer sets.
    property string _dialogTest: ""

    function rowTitle(key) {
        switch (key) {
        case "RTC": return qsTr("RTC");
        case "Ethernet": return qsTr("Ethernet");
        case "USB Hub": return qsTr("USB Hub");
        case "USB Host": return qsTr("USB Host");
        case "FTDI": return qsTr("FTDI");
        case "mPCIe #1": return qsTr("mPCIe #1");
        case "Touch": return qsTr("Touch");
        case "SD Card": return qsTr("SD Card");
        case "Ignition": return qsTr("Ignition");
        case "Temperature": return qsTr("Temperature");
        case "System Voltage": return qsTr("System Voltage");
        case "RFID (USB)": return qsTr("RFID (USB)");
        case "RFID (Service)": return qsTr("RFID (Service)");
        case "Barcode (USB)": return qsTr("Barcode (USB)");
        case "Barcode (Service)": return qsTr("Barcode (Service)");
        case "SAM": return qsTr("SAM");
        case "Board": return qsTr("Board");
        case "Pole ID": return qsTr("Pole ID");
        case "Serial Port": return qsTr("Serial Port");
        }
        return key;
    }

    function resultColor(result) {
        return Style.levelColor(Colours.diagnosticLevel(result), Style.levelNone);
    }

    // The pop-up texts stay in English: they are the technician's test protocol.
    function dialogText(test) {
        switch (test) {
        case "buzzer": return "Can you hear the buzzer?";
        case "leds": return "Can you see the LEDs flashing?";
        case "speaker": return "Can you hear the internal speaker?";
        case "lightSensor": return "Is LCD brightness adjusting?\n"
                                   + "Brightness : " + board.displayBrightness + "%\n"
                                   + "Light Sensor : " + board.ambientLightSensor + "%";
        case "rgbTest": return "Was the RGB test successful?";
        }
        return "";
    }

    function askResult(test) {
        root._dialogTest = test;
        testDialog.open();
    }

    // What a test switches on while its question is up, and off again.
    function _beginDialogTest(test) {
        switch (test) {
        case "buzzer": board.playBuzzer(100, 200, 3); break;
        case "leds": board.setLedTestPattern(); break;
        case "speaker": inspector.audioPlay(root.speakerSample); break;
        case "lightSensor": board.monitor(2000); break;
        }
    }
    function _endDialogTest(test) {
        switch (test) {
        case "leds": board.setLedOff(); break;
        case "lightSensor": board.monitor(0); break;
        }
    }

    function startRgbTest() {
        const view = root.StackView.view;
        view.barCollapsed = true;
        view.push(rgbTest);
    }
    function finishRgbTest() {
        const view = root.StackView.view;
        view.barCollapsed = false;
        view.pop();
        root.askResult("rgbTest");
    }

    function selectSerialPort() {
        const index = manager.diagnostics.serialPorts.indexOf(manager.diagnostics.serialPort);
        if (index >= 0)
            portBox.currentIndex = index;
    }
    function restoreSerialSelection() {
        root.selectSerialPort();
        flowBox.currentIndex = manager.diagnostics.serialFlowCtrl;
    }

    Component.onCompleted: {
        manager.diagnostics.start();
        root.restoreSerialSelection();
    }
    // Leaving with a test still up must not leave the LEDs flashing or a reader needed.
    Component.onDestruction: {
        manager.diagnostics.stop();
        if (testDialog.visible)
            root._endDialogTest(root._dialogTest);
        if (cardPopup.visible)
            manager.setReaderPopup("rfidTest", false);
        if (barcodePopup.visible)
            manager.setReaderPopup("barcodeTest", false);
    }

    Flickable {
        id: tables
        objectName: "resultTables"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: buttons.top
        anchors.bottomMargin: root.buttonSpacing
        contentHeight: table.height + 20
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: PageScrollBar {
            objectName: "scrollBar"
            flickable: tables
        }

        InfoGroup {
            id: table
            objectName: "resultTable"
            anchors.horizontalCenter: parent.horizontalCenter
            y: 10
            // Wide enough for the longest Greek label on one line.
            labelRatio: 0.5
            rows: root.rows.map(function (row) {
                const value = manager.diagnostics[row.result];
                // The result words are this program's (translated); the colour follows the word itself.
                return { label: root.rowTitle(row.key),
                         value: qsTranslate("Diagnostics", value), color: root.resultColor(value) };
            })
        }
    }

    ScrollFade {
        objectName: "scrollFade"
        flickable: tables
        anchors.left: tables.left
        anchors.right: tables.right
        anchors.bottom: tables.bottom
    }

    Grid {
        id: buttons
        objectName: "testButtons"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Style.versionStrip
        width: parent.width - 2 * root.buttonSpacing
        columns: 3
        spacing: root.buttonSpacing

        readonly property real cellWidth: (width - 2 * spacing) / 3

        ResultButton {
            objectName: "buzzerButton"
            width: buttons.cellWidth
            height: root.buttonHeight
            text: qsTr("Buzzer")
            result: manager.diagnostics.buzzer
            onClicked: root.askResult("buzzer")
        }
        ResultButton {
            objectName: "ledsButton"
            width: buttons.cellWidth
            height: root.buttonHeight
            text: qsTr("LEDs")
            result: manager.diagnostics.leds
            onClicked: root.askResult("leds")
        }
        ResultButton {
            objectName: "rfidButton"
            width: buttons.cellWidth
            height: root.buttonHeight
            text: qsTr("RFID")
            result: manager.diagnostics.cardScan
            highlighted: validatorManager.rfid.enabled
            onClicked: cardPopup.open()
        }
        ResultButton {
            objectName: "barcodeButton"
            width: buttons.cellWidth
            height: root.buttonHeight
            text: qsTr("Barcode")
            result: manager.diagnostics.barcodeScan
            onClicked: barcodePopup.open()
        }
        ResultButton {
            objectName: "speakerButton"
            width: buttons.cellWidth
            height: root.buttonHeight
            text: qsTr("Speaker")
            result: manager.diagnostics.speaker
            onClicked: root.askResult("speaker")
        }
        ResultButton {
            objectName: "sensorButton"
            width: buttons.cellWidth
            height: root.buttonHeight
            text: qsTr("Sensor")
            result: manager.diagnostics.lightSensor
            onClicked: root.askResult("lightSensor")
        }
        ResultButton {
            objectName: "rgbButton"
            width: buttons.cellWidth
            height: root.buttonHeight
            text: qsTr("RGB")
            result: manager.diagnostics.rgbTest
            onClicked: root.startRgbTest()
        }
        ResultButton {
            objectName: "serialButton"
            width: buttons.cellWidth
            height: root.buttonHeight
            text: qsTr("Serial")
            onClicked: serialPopup.open()
        }
        ResultButton {
            objectName: "finishButton"
            width: buttons.cellWidth
            height: root.buttonHeight
            text: qsTr("FINISH")
            highlighted: true
            onClicked: manager.diagnostics.saveReport()
        }
    }

    CustomPopup {
        id: testDialog
        objectName: "testDialog"
        isDialog: true
        text: root.dialogText(root._dialogTest)
        onAboutToShow: root._beginDialogTest(root._dialogTest)
        onAboutToHide: root._endDialogTest(root._dialogTest)
        onButtonYesPressed: manager.diagnostics[root._dialogTest] = "OK"
        onButtonNoPressed: manager.diagnostics[root._dialogTest] = "ERROR"
    }

    CustomPopup {
        id: cardPopup
        objectName: "cardTestPopup"
        text: "Tap a card"
        // The card reader reads while the test is up.
        onAboutToShow: {
            cardPopup.text = "Tap a card";
            manager.setReaderPopup("rfidTest", true);
        }
        onAboutToHide: manager.setReaderPopup("rfidTest", false)
    }
    Connections {
        target: validatorManager
        enabled: cardPopup.visible
        function onCardDetected(uid, type) {
            cardPopup.text = "CARD DETECTED\n" + uid + "\n" + type;
            manager.diagnostics.cardScan = "OK";
        }
        function onCardRemoved() {
            cardPopup.text = "Tap a card";
        }
    }

    CustomPopup {
        id: barcodePopup
        objectName: "barcodeTestPopup"
        text: "Scan a barcode"
        onAboutToShow: manager.setReaderPopup("barcodeTest", true)
        onAboutToHide: manager.setReaderPopup("barcodeTest", false)
    }
    Connections {
        target: validatorManager
        enabled: barcodePopup.visible
        function onTicketValidated() {
            manager.diagnostics.barcodeScan = "OK";
            barcodePopup.close();
        }
    }

    // The report's outcome; a saved report ends the diagnostics.
    CustomPopup {
        id: reportPopup
        objectName: "reportPopup"
        property bool saved: false
        onClosed: {
            if (reportPopup.saved)
                root.StackView.view.pop();
        }
    }
    Connections {
        target: manager.diagnostics
        function onSaveReportFinished(result, message) {
            reportPopup.saved = result;
            reportPopup.imageSource = result ? manager.diagnostics.generateQr() : "";
            reportPopup.text = message;
            reportPopup.open();
        }
        // A new port list resets the choice: show the port in use again.
        function onSerialPortsChanged() {
            Qt.callLater(root.selectSerialPort);
        }
    }

    Component {
        id: rgbTest

        Rectangle {
            id: rgb
            objectName: "rgbTest"
            property int step: 0
            color: root.rgbColors[rgb.step]

            MouseArea {
                objectName: "rgbTapArea"
                anchors.fill: parent
                onClicked: {
                    if (rgb.step < root.rgbColors.length - 1)
                        rgb.step += 1;
                    else
                        root.finishRgbTest();
                }
            }
        }
    }

    Popup {
        id: serialPopup
        objectName: "serialPopup"
        parent: Overlay.overlay
        x: Math.round((parent.width - width) / 2)
        y: Math.round(parent.height / 6)
        width: Math.round(Math.min(parent.width, parent.height) * 2 / 3)
        modal: true
        focus: true
        closePolicy: Popup.CloseOnEscape
        padding: 16
        Overlay.modal: Rectangle {
            color: Style.dim
        }

        background: Rectangle {
            color: Material.background
            border.color: Material.accent
            border.width: 2
            radius: 4
        }

        contentItem: ColumnLayout {
            spacing: 12

            Label {
                Layout.fillWidth: true
                text: "Serial Port Settings"
                font.bold: true
                font.pointSize: 13
                horizontalAlignment: Text.AlignHCenter
            }
            GridLayout {
                Layout.fillWidth: true
                columns: 2
                columnSpacing: 10

                Label { text: "Serial Port:" }
                TouchComboBox {
                    id: portBox
                    objectName: "serialPortBox"
                    Layout.fillWidth: true
                    model: manager.diagnostics.serialPorts
                }
                Label { text: "Flow Ctrl:" }
                TouchComboBox {
                    id: flowBox
                    objectName: "flowControlBox"
                    Layout.fillWidth: true
                    model: root.flowControls
                }
            }
            Label {
                objectName: "serialPortDescription"
                Layout.fillWidth: true
                text: manager.diagnostics.serialPortDescr(portBox.currentText)
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                opacity: 0.8
            }
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: 20

                CustomButton {
                    objectName: "serialOk"
                    Layout.preferredWidth: 100
                    Layout.preferredHeight: 40
                    radius: 4
                    color: Material.accent
                    textColor: Style.accentText
                    fontBold: true
                    text: qsTr("Ok")
                    onClicked: {
                        manager.diagnostics.serialPort = portBox.currentText;
                        manager.diagnostics.serialFlowCtrl = flowBox.currentIndex;
                        serialPopup.close();
                    }
                }
                CustomButton {
                    objectName: "serialCancel"
                    Layout.preferredWidth: 100
                    Layout.preferredHeight: 40
                    radius: 4
                    color: Style.buttonSecondary
                    textColor: "white"
                    fontBold: true
                    text: qsTr("Cancel")
                    onClicked: {
                        root.restoreSerialSelection();
                        serialPopup.close();
                    }
                }
            }
        }
    }
}
