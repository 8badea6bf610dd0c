import QtQuick 2.15

// The validator proxy as the settings screens see it; calls are counted for the tests.
QtObject {
    id: root

    // Kept for the tests; everything else is as the real object has it.
    readonly property var testOnly: ["calls", "reset"]

    property string status: "online"
    property string reason: ""
    property string version: "2.4.1"
    property string route: "X95"
    property string vehicle: "BUS-0412"
    property var calls: ({})

    property QtObject config: QtObject {
        property url obuUrl: "mqtt://validator:obu-sim-pass@10.0.0.2:1883"
        property int passbackSecs: 120
        property bool passbackQrEnabled: true
    }
    property QtObject rfid: QtObject {
        property bool enabled: false
        property string firmware: "1.7.3"
        property string model: "CR-400"
        property string manufacturer: "Acme"
        property string deviceUid: "04:A2:19:7C"
        property string state: "ready"
        property string error: ""
        property QtObject sam: QtObject {
            property int slot: 1
            property string name: "SAM-AV3"
            property string version: "3.1"
            property string uid: "0A1B2C3D"
            property string mode: "AV3"
            property bool unlocked: true
            property date production: new Date(2024, 4, 17)
        }
    }
    property QtObject barcode: QtObject {
        property string firmware: "5.2"
        property string model: "QR-20"
        property string manufacturer: "Acme"
        property bool active: true
        property bool enabled: false
    }

    signal cardDetected(string uid, string type)
    signal cardRemoved
    signal ticketValidated(var transaction)

    function _count(name) {
        const c = Object.assign({}, root.calls);
        c[name] = (c[name] || 0) + 1;
        root.calls = c;
    }
    function enableBarcode() { _count("enableBarcode"); }
    function disableBarcode() { _count("disableBarcode"); }
    function enableRfid() { _count("enableRfid"); }
    function disableRfid() { _count("disableRfid"); }
    function saveConfig() { _count("saveConfig"); }
    function refreshConfig() { _count("refreshConfig"); }
    function reset() { root.calls = {}; }
}
