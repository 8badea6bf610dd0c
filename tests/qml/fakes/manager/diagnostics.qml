import QtQuick 2.15
import "../lib"

// The diagnostics as their screen sees them: results, the serial port choice, the check cycle
// and the report. saveReport() only logs; tests emit saveReportFinished themselves.
CallLog {
    id: root

    // Kept for the tests; everything else is as the real object has it.
    readonly property var testOnly: ["running", "defaults", "qrImage", "reset"]

    property bool running: false

    property string rtc
    property string ethernet
    property string usbHub
    property string mPCIe1
    property string rfidUsb
    property string barcodeUsb
    property string ftdi
    property string usbHost
    property string touch
    property string sdCard
    property string buzzer
    property string leds
    property string ignition
    property string temperature
    property string voltage
    property string sam
    property string speaker
    property string barcodeScan
    property string cardScan
    property string rfidService
    property string barcodeService
    property string boardService
    property string lightSensor
    property string rgbTest
    property string poleId
    property string serialPortTest
    property var serialPorts
    property string serialPort
    property int serialFlowCtrl

    // Every result as a fresh check cycle would leave it; manual tests not done yet.
    readonly property var defaults: ({
        rtc: "OK",
        ethernet: "OK",
        usbHub: "OK",
        mPCIe1: "OK",
        rfidUsb: "OK",
        barcodeUsb: "OK",
        ftdi: "OK",
        usbHost: "OK",
        touch: "OK",
        sdCard: "MISSING",
        buzzer: "",
        leds: "",
        ignition: "OK",
        temperature: "OK",
        voltage: "OK",
        sam: "OK",
        speaker: "",
        barcodeScan: "",
        cardScan: "",
        rfidService: "OK",
        barcodeService: "OK",
        boardService: "OK",
        lightSensor: "",
        rgbTest: "",
        poleId: "OK",
        serialPortTest: "ERROR (Write timeout)",
        serialPorts: ["NONE", "ttyS0", "ttyUSB0"],
        serialPort: "ttyUSB0",
        serialFlowCtrl: 1
    })

    // A small but real SVG in the form generateQr() gives.
    readonly property string qrImage: "data:image/svg,<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        + "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" viewBox=\"0 0 5 5\" stroke=\"none\">"
        + "<rect width=\"100%\" height=\"100%\" fill=\"#FFFFFF\"/>"
        + "<path d=\"M1,1h1v1h-1z M3,3h1v1h-1z\" fill=\"#000000\"/></svg>"

    signal saveReportFinished(bool result, string message)

    Component.onCompleted: reset()

    function reset() {
        Object.keys(root.defaults).forEach(function (name) { root[name] = root.defaults[name]; });
        root.running = false;
        root.clearLog();
    }

    function start(intervalSec) {
        record("start", arguments);
        root.running = true;
    }
    function stop() {
        record("stop", arguments);
        root.running = false;
    }
    function saveReport() { record("saveReport", arguments); }
    function generateQr() {
        record("generateQr", arguments);
        return root.qrImage;
    }
    function serialPortDescr(portName) {
        switch (portName) {
        case "ttyS0": return "Built-in serial port";
        case "ttyUSB0": return "FT230X Basic UART";
        default: return "";
        }
    }
}
