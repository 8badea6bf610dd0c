import QtQuick 2.15
import "lib"

// The network proxy and its Ethernet proxy as the settings screens see them.
CallLog {
    id: root

    // Kept for the tests; everything else is as the real object has it.
    readonly property var testOnly: ["setConfig", "reset"]

    property string connectionState: "Connected"
    property string connectivity: "Full"
    property string hostname: "validator-0412"

    // "interface" cannot be declared as a QML property, so the connection and the Ethernet proxy
    // are JavaScript objects that forward their other fields to QtObjects: a binding that reads
    // them still follows their changes.
    readonly property var primaryConnection: root._forward(root._primary, ["type", "state", "ipv4"], "eth0")
    readonly property var ethernet: {
        const ethernet = root._forward(root._ethernet, ["type", "state", "reason", "mac", "method", "ipv4", "config"],
                                       "eth0");
        ethernet.save = function () { root.record("save", arguments); };
        ethernet.reset = function () { root.record("reset", arguments); };
        return ethernet;
    }

    readonly property QtObject _primary: QtObject {
        property string type: "802-3-ethernet"
        property string state: "activated"
        property QtObject ipv4: QtObject {
            property string address: "192.168.1.10"
            property string mask: "255.255.255.0"
            property string gateway: "192.168.1.1"
            property string dns0: "192.168.1.1"
            property string dns1: ""
        }
    }
    readonly property QtObject _ethernet: QtObject {
        property string type: "ethernet"
        property string state: "Connected"
        property string reason: "None"
        property string mac: "00:1A:2B:3C:4D:5E"
        property string method: "auto"
        property QtObject ipv4: QtObject {
            property string address: "192.168.1.10"
            property string mask: "255.255.255.0"
            property string gateway: "192.168.1.1"
            property string dns0: "192.168.1.1"
            property string dns1: "8.8.8.8"
        }
        // What the technician configured; the screen writes here before save().
        property QtObject config: QtObject {
            property string address: ""
            property string mask: ""
            property string gateway: ""
            property string dns0: ""
            property string dns1: ""
        }
    }

    function _forward(target, names, interfaceName) {
        const object = { interface: interfaceName };
        names.forEach(function (name) {
            Object.defineProperty(object, name, {
                enumerable: true,
                get: function () { return target[name]; },
                set: function (value) { target[name] = value; }
            });
        });
        return object;
    }

    // The method and configured addresses as a test wants them; the call log emptied.
    function setConfig(method, address, mask, gateway, dns0, dns1) {
        const config = root._ethernet.config;
        root._ethernet.method = method;
        config.address = address;
        config.mask = mask;
        config.gateway = gateway;
        config.dns0 = dns0;
        config.dns1 = dns1;
        root.clearLog();
    }
    function reset() {
        root.connectionState = "Connected";
        root.connectivity = "Full";
        root.hostname = "validator-0412";
        root._ethernet.state = "Connected";
        root.setConfig("auto", "", "", "", "", "");
    }

    function refresh() { record("refresh", arguments); }
    function monitor(msec) { record("monitor", arguments); }
}
