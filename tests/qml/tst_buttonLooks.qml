import QtQuick 2.15
import QtTest 1.15
import QtQuick.Controls.Material 2.15
import "qrc:/qml/controls"
import "qrc:/qml/controls/Colours.js" as Colours

// What a technician sees of a button: one that acts stands out from the page and carries a legible
// label; one that does not is flat grey, near the page, with a dim label. Judged from the colours
// as drawn (fill and label, with every opacity on the way), each button in both states, in the
// dark and the light theme.
KestrelTestCase {
    name: "ButtonLooks"

    property var window: null
    property var shell: null

    function init() {
        manager.resetRecords();
        validatorManager.reset();
        validatorManager.config.obuUrl = "mqtt://10.0.0.2:1883";
        validatorManager.config.passbackSecs = 120;
        validatorManager.status = "online";
        manager.update.reset();
        manager.setScreen("");
        window = load("qrc:/qml/main.qml");
    }

    function cleanup() {
        if (window)
            window.Material.theme = Material.Dark;
    }

    function settingsPage(index) {
        manager.setScreen("Settings");
        shell = screen(window, "Settings");
        waitForRendering(shell);
        verify(shell.open(index));
        tryCompare(shell.stack, "busy", false);
        return shell.stack.currentItem;
    }

    // Each page with a way to put its button in either state.
    function page(which, enable) {
        switch (which) {
        case "validator config": {
            tap(find(settingsPage(0), "configureButton"));
            tryCompare(shell.stack, "depth", 3);
            tryCompare(shell.stack, "busy", false);
            const p = shell.stack.currentItem;
            if (enable)
                find(p, "passbackSecs").value = 45;
            return p;
        }
        case "update": {
            manager.update.status = enable ? "Ready to install" : "No pending updates";
            return settingsPage(6);
        }
        case "first start": {
            manager.setScreen("InitPage");
            const p = screen(window, "InitPage");
            find(p, "serialField").text = enable ? "K12345678" : "K12";
            return p;
        }
        case "diagnostics":
            return settingsPage(1);
        case "event log":
            return settingsPage(7);
        case "login": {
            manager.setScreen("Login");
            const p = screen(window, "Login");
            if (enable)
                find(p, "numberPad").keyPressed("1");
            return p;
        }
        }
        fail("no page " + which);
    }

    function test_looks_data() {
        const rows = [];
        for (const dark of [true, false]) {
            for (const b of [{ page: "validator config", button: "saveButton" },
                             { page: "update", button: "installButton" },
                             { page: "first start", button: "saveButton" },
                             { page: "login", button: "loginButton" }]) {
                for (const enabled of [true, false])
                    rows.push({ tag: b.page + " " + b.button + (enabled ? " enabled" : " disabled")
                                     + (dark ? ", dark" : ", light"),
                                page: b.page, button: b.button, enabled: enabled, dark: dark });
            }
            // Always able to act: never drawn as if it could not.
            rows.push({ tag: "validator config backButton enabled" + (dark ? ", dark" : ", light"),
                        page: "validator config", button: "backButton", enabled: true, dark: dark });
            rows.push({ tag: "update checkButton enabled" + (dark ? ", dark" : ", light"),
                        page: "update", button: "checkButton", enabled: true, dark: dark });
            for (const b of [{ page: "diagnostics", button: "buzzerButton" }, // not yet tested
                             { page: "diagnostics", button: "serialButton" },
                             { page: "login", button: "key_back" },
                             { page: "login", button: "key_CLR" },
                             { page: "event log", button: "clearButton" }])
                rows.push({ tag: b.page + " " + b.button + " enabled" + (dark ? ", dark" : ", light"),
                            page: b.page, button: b.button, enabled: true, dark: dark });
        }
        return rows;
    }

    // The colour as drawn: faded by its own and every parent's opacity over what lies behind.
    function drawn(item, colour, behind) {
        let opacity = 1;
        for (let p = item; p; p = p.parent)
            opacity *= p.opacity;
        const c = Qt.lighter(colour, 1.0), b = Qt.lighter(behind, 1.0); // as colour objects
        return Qt.rgba(c.r * opacity + b.r * (1 - opacity), c.g * opacity + b.g * (1 - opacity),
                       c.b * opacity + b.b * (1 - opacity), 1);
    }

    function hex(c) {
        const h = function (v) { const s = Math.round(v * 255).toString(16); return s.length < 2 ? "0" + s : s; };
        return "#" + h(c.r) + h(c.g) + h(c.b);
    }

    function saturation(c) {
        return Math.max(c.r, c.g, c.b) - Math.min(c.r, c.g, c.b);
    }

    function test_looks(row) {
        window.Material.theme = row.dark ? Material.Dark : Material.Light;
        const p = page(row.page, row.enabled);
        const button = find(p, row.button);
        compare(button.enabled, row.enabled);
        const pageColour = hex(button.Material.background);
        const fillItem = find(button, "buttonFill");
        const fill = drawn(fillItem, fillItem.color, pageColour);
        const labelItem = find(button, "buttonLabel");
        const label = drawn(labelItem, labelItem.color, hex(fill));
        const what = row.tag + ": fill " + hex(fill) + ", page " + pageColour + ", label " + hex(label);
        if (row.enabled) {
            // Grey is how a button that cannot act looks.
            verify(saturation(fill) >= 0.1, "grey: " + what);
            verify(Colours.contrast(hex(fill), pageColour) >= 1.8, "does not stand out: " + what);
            verify(Colours.contrast(hex(label), hex(fill)) >= 2.5, "label not legible: " + what);
        } else {
            verify(saturation(fill) < 0.06, "coloured: " + what);
            verify(Colours.contrast(hex(fill), pageColour) < 1.6, "stands out: " + what);
            verify(Colours.contrast(hex(label), hex(fill)) < 3.2, "label as bright as an acting one: " + what);
        }
    }
}
