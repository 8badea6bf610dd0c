import QtQuick 2.15
import QtTest 1.15
import "qrc:/qml/controls"

// The network screen and the Ethernet configuration in the real settings shell.
KestrelTestCase {
    name: "NetworkPages"

    property var window: null
    property var shell: null
    readonly property var config: network.ethernet.config
    readonly property var fields: ["addressField", "maskField", "gatewayField", "dns0Field", "dns1Field"]

    function init() {
        network.reset();
        manager.setScreen("");
        window = load("qrc:/qml/main.qml");
        manager.setScreen("Settings");
        shell = screen(window, "Settings");
        waitForRendering(shell);
    }

    function openNetwork() {
        verify(shell.open(5));
        tryCompare(shell.stack, "busy", false);
        return shell.stack.currentItem;
    }

    function openEthernetConfig() {
        const page = openNetwork();
        tap(find(page, "ethernetTab"));
        tryCompare(find(page, "networkPages"), "currentIndex", 1);
        const configure = find(page, "configureButton");
        // A press on the moving pages would only stop them.
        tryVerify(function () {
            return Math.abs(configure.mapToItem(page, 0, 0).x - (page.width - configure.width) / 2) < 1;
        });
        tap(configure);
        tryCompare(shell.stack, "depth", 3);
        tryCompare(shell.stack, "busy", false);
        return shell.stack.currentItem;
    }

    function configValues() {
        return [config.address, config.mask, config.gateway, config.dns0, config.dns1];
    }

    function test_ipv4Entry_data() {
        return [
            { tag: "address", text: "192.168.1.10", valid: true },
            { tag: "empty", text: "", valid: true },
            { tag: "lowest and highest", text: "0.0.0.0", valid: true },
            { tag: "broadcast", text: "255.255.255.255", valid: true },
            { tag: "number above 255", text: "192.168.1.256", valid: false },
            { tag: "leading zero", text: "01.2.3.4", valid: false },
            { tag: "three numbers", text: "10.0.0", valid: false },
            { tag: "five numbers", text: "10.0.0.1.2", valid: false },
            { tag: "trailing dot", text: "10.0.0.1.", valid: false },
            { tag: "host name", text: "gateway.local", valid: false }
        ];
    }

    // The field turns red when an entry the rule refuses is finished, and back once it is valid.
    function test_ipv4Entry(row) {
        network.setConfig("manual", "", "", "", "", "");
        const field = find(openEthernetConfig(), "gatewayField");
        const normal = field.color;
        field.text = row.text;
        field.editingFinished();
        verify(Qt.colorEqual(field.color, row.valid ? normal : Style.levelError), String(field.color));
        field.text = "192.168.1.1";
        field.editingFinished();
        verify(Qt.colorEqual(field.color, normal), "back to normal once valid");
    }

    function test_saveChecks_data() {
        // Each failing row also breaks a later check, so only the first failure may show.
        return [
            { tag: "address empty", mode: "manual", values: ["", "", "x", "x", "x"],
              error: "IPv4 address cannot be empty in 'manual' mode" },
            { tag: "netmask empty", mode: "manual", values: ["999.1.1.1", "", "x", "x", "x"],
              error: "IPv4 netmask cannot be empty in 'manual' mode" },
            { tag: "address invalid", mode: "manual", values: ["192.168.1.256", "x", "x", "x", "x"],
              error: "IPv4 address is not a valid IP address" },
            { tag: "netmask invalid", mode: "manual", values: ["192.168.1.10", "255.255.255.0.0", "x", "x", "x"],
              error: "IPv4 netmask is not a valid IP address" },
            { tag: "gateway invalid", mode: "manual", values: ["192.168.1.10", "255.255.255.0", "01.2.3.4", "x", "x"],
              error: "IPv4 gateway is not a valid IP address" },
            { tag: "dns0 invalid", mode: "manual",
              values: ["192.168.1.10", "255.255.255.0", "192.168.1.1", "8.8.8", "x"],
              error: "IPv4 DNS #0 is not a valid IP address" },
            { tag: "dns1 invalid", mode: "manual",
              values: ["192.168.1.10", "255.255.255.0", "192.168.1.1", "8.8.8.8", "8.8.4.256"],
              error: "IPv4 DNS #1 is not a valid IP address" },
            { tag: "manual valid", mode: "manual",
              values: ["192.168.1.10", "255.255.255.0", "192.168.1.1", "8.8.8.8", "8.8.4.4"], error: "" },
            { tag: "manual without gateway and DNS", mode: "manual", values: ["10.0.0.5", "255.0.0.0", "", "", ""],
              error: "" },
            { tag: "auto saves as it stands", mode: "auto", values: ["", "junk", "", "1.2.3", ""], error: "" }
        ];
    }

    // Save stops at the first failing check and writes nothing; otherwise it writes the five
    // texts, saves and leaves.
    function test_saveChecks(row) {
        network.setConfig(row.mode, "1.1.1.1", "2.2.2.2", "3.3.3.3", "4.4.4.4", "5.5.5.5");
        const before = configValues();
        const page = openEthernetConfig();
        compare(find(page, "modeBox").currentText, row.mode);
        for (let i = 0; i < fields.length; ++i)
            find(page, fields[i]).text = row.values[i];
        tap(find(page, "saveButton"));
        const popup = find(page, "ethernetErrorPopup");
        if (row.error !== "") {
            tryCompare(popup, "opened", true);
            compare(popup.text, tr("EthernetConfig", row.error));
            compare(network.count("save"), 0);
            compare(configValues(), before);
            compare(shell.stack.depth, 3);
        } else {
            compare(popup.visible, false);
            compare(configValues(), row.values);
            compare(network.count("save"), 1);
            tryCompare(shell.stack, "depth", 2);
        }
    }

    function test_modeWritesAtOnce() {
        network.setConfig("auto", "", "", "", "", "");
        const page = openEthernetConfig();
        const address = find(page, "addressField");
        verify(!address.enabled);
        const mode = find(page, "modeBox");
        mode.currentIndex = 1;
        mode.activated(1);
        compare(network.ethernet.method, "manual");
        verify(address.enabled);
        tap(find(page, "backButton"));
        tryCompare(shell.stack, "depth", 2);
        compare(network.count("save"), 0, "back writes nothing");
    }

    function test_rowColour_data() {
        return [
            { tag: "connected", tab: "general", key: "Connection State", set: "connectionState", value: "Connected", colour: Style.levelOk },
            { tag: "disconnected", tab: "general", key: "Connection State", set: "connectionState", value: "Disconnected", colour: Style.levelError },
            { tag: "connecting", tab: "general", key: "Connection State", set: "connectionState", value: "Connecting", colour: Style.levelWarning },
            { tag: "full", tab: "general", key: "Connectivity", set: "connectivity", value: "Full", colour: Style.levelOk },
            { tag: "portal", tab: "general", key: "Connectivity", set: "connectivity", value: "Portal", colour: Style.levelWarning },
            { tag: "limited", tab: "general", key: "Connectivity", set: "connectivity", value: "Limited", colour: Style.levelWarning },
            { tag: "no connectivity", tab: "general", key: "Connectivity", set: "connectivity", value: "None", colour: Style.levelError },
            { tag: "hostname keeps the text colour", tab: "general", key: "Hostname", set: "hostname", value: "Disconnected", colour: null },
            { tag: "ethernet connected", tab: "ethernet", key: "State", value: "Connected", colour: Style.levelOk },
            { tag: "ethernet disconnected", tab: "ethernet", key: "State", value: "Disconnected", colour: Style.levelError },
            { tag: "ethernet unavailable", tab: "ethernet", key: "State", value: "Unavailable", colour: Style.levelWarning }
        ];
    }

    // The colour goes by the row's title, whatever the language shows.
    function test_rowColour(row) {
        if (row.set)
            network[row.set] = row.value;
        else
            network.ethernet.state = row.value;
        const page = openNetwork();
        const valueRow = find(page, row.tab + "_" + row.key);
        compare(valueRow.value, row.value);
        const colour = row.colour || find(page, "general_IPv4 Address").valueItem.color;
        verify(Qt.colorEqual(valueRow.valueItem.color, colour), String(valueRow.valueItem.color));
    }

    // A tap beside the fields ends typing: the field loses the focus that keeps the keyboard up.
    function test_tapBesideFieldEndsEditing() {
        network.setConfig("manual", "", "", "", "", "");
        const page = openEthernetConfig();
        window.requestActivate();
        tryCompare(window, "active", true);
        const field = find(page, "maskField");
        mouseClick(field);
        verify(field.activeFocus);
        const last = find(page, "dns1Field");
        mouseClick(page, page.width / 2, last.mapToItem(page, 0, 0).y + last.height + 40);
        verify(!field.activeFocus);
        verify(!last.activeFocus);
    }

    // An address takes digits and dots: the keyboard opens on its numbers layout, not on letters.
    function test_addressKeyboardIsNumeric() {
        network.setConfig("manual", "", "", "", "", "");
        const page = openEthernetConfig();
        window.requestActivate();
        tryCompare(window, "active", true);
        const panel = find(window.contentItem, "keyboardPanel");
        if (!panel.item || !panel.item.keyboard)
            skip("Qt Virtual Keyboard is not installed");
        for (const name of ["addressField", "dns1Field"]) {
            const field = find(page, name);
            touchEvent(field).press(0, field, field.width / 2, field.height / 2).commit();
            touchEvent(field).release(0, field, field.width / 2, field.height / 2).commit();
            tryCompare(find(window.contentItem, "keyboard"), "shown", true);
            tryCompare(panel.item.keyboard, "layoutType", "numbers");
        }
    }
}
