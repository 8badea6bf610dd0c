import QtQuick 2.15
import QtQuick.Controls 2.15
import QtTest 1.15

// The header's language button, and every text of the window following a language change.
KestrelTestCase {
    id: testCase
    name: "Language"

    property var window: null

    // Opened once: reading texts does not change the window.
    function initTestCase() {
        manager.setScreen("ScanCard");
        const component = Qt.createComponent("qrc:/qml/main.qml");
        verify(component.status === Component.Ready, component.errorString());
        window = component.createObject(testCase);
        // As after a technician's visit: the settings pages are made once the PIN page has been shown.
        manager.setScreen("Login");
        manager.setScreen("ScanCard");
    }

    function cleanupTestCase() {
        window.destroy();
    }

    function cleanup() {
        restoreLanguage();
        manager.setTransaction({});
    }

    function screenItem(name) {
        return screen(window, name);
    }

    function test_languageButton_data() {
        return [
            { tag: "English", language: "en_IE", flag: /\/gr\.png$/, next: "el_GR",
              title: "ΕΓΚΥΡΟ", prompt: "ΣΑΡΩΣΤΕ\nΤΗΝ ΚΑΡΤΑ" },
            { tag: "Greek", language: "el_GR", flag: /\/uk\.png$/, next: "en_IE",
              title: "VALID", prompt: "SCAN\nYOUR CARD" }
        ];
    }

    // The flag is the language a tap switches to; the screens follow the switch.
    function test_languageButton(row) {
        manager.language = row.language;
        const button = find(window.contentItem, "languageButton");
        verify(row.flag.test(String(button.icon)), String(button.icon));
        tap(button);
        compare(manager.language, row.next);
        compare(find(screenItem("Valid"), "title").text, row.title);
        compare(find(screenItem("ScanScreens"), "prompt").text, row.prompt);
    }

    // The texts a passenger or technician sees, by screen; "tx" is the transaction that brings a
    // text up, "object" names the item when it is not in the screen's visual tree.
    function texts() {
        const journeys = { type: 5, details: { remaining: 3, transferRemainingMin: 30 } };
        const purse = { type: 2, details: { deducted: 1.2, remaining: 3.5 } };
        const period = { type: 8, details: { remaining: 2881, expires: new Date(2030, 2, 5) } };
        const minutes = function (n) { return { type: 0, details: { transferRemainingMin: n } }; };
        return [
            { screen: "InitPage", context: "InitPage", source: "Enter Serial Number" },
            { screen: "InitPage", context: "InitPage", source: "Must start with 'C' or 'K' followed by 8 digits" },
            { screen: "InitPage", context: "InitPage", source: "SAVE" },
            { screen: "InitPage", context: "CustomPopup", source: "Yes", object: "popupYes" },
            { screen: "InitPage", context: "CustomPopup", source: "No", object: "popupNo" },
            { screen: "ScanCard", context: "ScanCard", source: "SCAN\nYOUR CARD" },
            { screen: "ScanCard", context: "ScanCard", source: "SCAN\nTICKET" },
            { screen: "ScanBarcode", context: "ScanBarcode", source: "SCAN YOUR\nTICKET" },
            { screen: "ScanBarcode", context: "ScanBarcode", source: "SCAN\nCARD" },
            { screen: "ScanScreens", context: "ScanScreens", source: "SCAN\nYOUR CARD" },
            { screen: "Valid", context: "Valid", source: "VALID" },
            { screen: "Valid", context: "Valid", source: "Remaining", tx: journeys },
            { screen: "Valid", context: "Valid", source: "Trips", tx: journeys },
            { screen: "Valid", context: "Valid", source: "Deducted", tx: purse },
            { screen: "Valid", context: "Valid", source: "Balance", tx: purse },
            { screen: "Valid", context: "Valid", source: "Expires", tx: period },
            { screen: "Valid", context: "Valid", source: "day", tx: minutes(1441) },
            { screen: "Valid", context: "Valid", source: "days", tx: minutes(2881) },
            { screen: "Valid", context: "Valid", source: "hours", tx: minutes(121) },
            { screen: "Valid", context: "Valid", source: "min", tx: minutes(1) },
            { screen: "Valid", context: "Valid", source: "mins", tx: minutes(90) },
            { screen: "AlreadyValid", context: "AlreadyValid", source: "ALREADY VALIDATED" },
            { screen: "AlreadyValid", context: "AlreadyValid", source: "Remaining", tx: journeys },
            { screen: "AlreadyValid", context: "AlreadyValid", source: "Trips", tx: journeys },
            { screen: "AlreadyValid", context: "AlreadyValid", source: "Deducted", tx: purse },
            { screen: "AlreadyValid", context: "AlreadyValid", source: "Balance", tx: { type: 14, details: {} } },
            { screen: "AlreadyValid", context: "AlreadyValid", source: "Expires", tx: period },
            { screen: "AlreadyValid", context: "AlreadyValid", source: "days", tx: period },
            { screen: "AlreadyValid", context: "AlreadyValid", source: "mins", tx: minutes(90) },
            { screen: "Invalid", context: "Invalid", source: "INVALID" },
            { screen: "Retry", context: "Retry", source: "PLEASE TRY AGAIN" },
            { screen: "OutOfOrder", context: "OutOfOrder", source: "OUT OF ORDER" },
            { screen: "OutOfService", context: "OutOfService", source: "OUT OF SERVICE" },
            { screen: "Login", context: "Login", source: "Pin" },
            { screen: "Login", context: "Login", source: "LOGIN" },
            { screen: "Settings", context: "Main", source: "Settings" },
            { screen: "Settings", context: "Main", source: "Validator" },
            { screen: "Settings", context: "Main", source: "Examine system events and alarms" }
        ].map(function (row) {
            row.tag = row.screen + ": " + row.source.replace(/\n/g, " ");
            return row;
        });
    }

    // Every text and placeholder under an item.
    function shownTexts(item) {
        let found = [];
        if (typeof item.text === "string" && item.text !== "")
            found.push(item.text);
        if (typeof item.placeholderText === "string" && item.placeholderText !== "")
            found.push(item.placeholderText);
        for (let i = 0; i < item.children.length; ++i)
            found = found.concat(shownTexts(item.children[i]));
        return found;
    }

    function textsOf(row) {
        const screen = screenItem(row.screen);
        return row.object ? [find(screen, row.object).text] : shownTexts(screen);
    }

    function shows(row, text) {
        return textsOf(row).some(function (t) { return t.indexOf(text) >= 0; });
    }

    function test_retranslated_data() {
        return texts();
    }

    // A translator that marks every text shows which texts are fetched again on a language change,
    // whatever the .ts holds.
    function test_retranslated(row) {
        manager.setTransaction(row.tx || {});
        const expected = tr(row.context, row.source);
        verify(shows(row, expected), JSON.stringify(textsOf(row)));
        manager.setMarkedTranslation(true);
        verify(shows(row, "«" + row.source + "»"), JSON.stringify(textsOf(row)));
        manager.setMarkedTranslation(false);
        verify(shows(row, expected), JSON.stringify(textsOf(row)));
    }

    // The options that restart something are told apart by more than what follows a shared word: a
    // technician must not reboot the device meaning to restart the program.
    function test_powerOptionsDistinct() {
        manager.setScreen("Settings");
        const shell = screenItem("Settings");
        const texts = ["restart", "reboot", "shutdown"].map(function (name) { return find(shell, name).text; });
        for (let i = 0; i < texts.length; ++i) {
            for (let j = 0; j < texts.length; ++j) {
                if (i !== j)
                    verify(texts[j].indexOf(texts[i]) !== 0, "\"" + texts[j] + "\" starts with \"" + texts[i] + "\"");
            }
        }
        manager.setScreen("ScanCard");
    }

    function test_greekText_data() {
        return texts().concat([
            { tag: "InitPage: confirmation", context: "InitPage", source: "Please confirm the serial number" }
        ]).concat([
            // Words of the program's own, easily taken for names that stay in English.
            { context: "Diagnostics", source: "Barcode" },
            { context: "Diagnostics", source: "Barcode (USB)" },
            { context: "Diagnostics", source: "Barcode (Service)" },
            { context: "Validator", source: "Barcode" },
            { context: "ValidatorConfig", source: "Passback Time (sec)" },
            { context: "ValidatorConfig", source: "QR Passback Enabled" },
            { context: "Diagnostics", source: "Ok" },
            { context: "Diagnostics", source: "Cancel" },
            { context: "Main", source: "Default PIN in use: ask the depot to set one" }
        ].map(function (row) {
            row.tag = row.context + ": " + row.source;
            return row;
        }));
    }

    // Each of those texts has a Greek translation in qml/translations/Kestrel_el_GR.ts.
    function test_greekText(row) {
        if (runLanguage !== "el_GR")
            skip("checked in the Greek run");
        verify(tr(row.context, row.source) !== row.source,
               "Kestrel_el_GR.ts has no context " + row.context + " with \"" + row.source + "\"");
    }

    // Every text a person can see now: shown items of the window and of its open pop-ups.
    function visibleTexts(item, found) {
        if (!item || !item.visible || item.opacity === 0)
            return found;
        for (const name of ["text", "placeholderText", "title"]) {
            if (typeof item[name] === "string" && item[name] !== "" && !(name === "placeholderText" && item.text))
                found.push({ text: item[name], item: item });
        }
        for (let i = 0; i < item.children.length; ++i)
            visibleTexts(item.children[i], found);
        return found;
    }

    // A text is left in English when it is one the translation replaces, or one of the words the
    // program's C++ writes itself (update states, diagnostics results, event titles) or the window
    // makes of a flag. A service's own words ("None", "Connected", "online") are data and stay.
    function englishLeft(pageName, sources, own) {
        const texts = visibleTexts(window.contentItem, []).concat(visibleTexts(window.overlay, []));
        const left = [];
        for (const t of texts) {
            const name = t.item.objectName;
            const text = t.text.trim();
            const data = name === "serviceValue" || name.indexOf("value_") === 0;
            if (own[text] || (!data && sources[text]))
                left.push(pageName + ": \"" + t.text + "\" (" + (name || t.item) + ")");
        }
        return left;
    }

    // In Greek, no page of the window and none of its pop-ups shows an English text that the
    // translation replaces. The walk goes through every page and pop-up a person can open, so a text
    // added without its translation, or fetched once and never again, cannot hide.
    function test_noEnglishInGreek() {
        manager.language = "el_GR";
        // Texts from the program's C++ (messages, deny reasons) are checked with the real manager.
        const sources = {};
        for (const s of manager.translationSources()) {
            if (s.context !== "GUIManager" && s.context !== "Transaction")
                sources[s.source] = true;
        }
        const own = { "true": true, "false": true };
        for (const t of manager.programTexts())
            own[t] = true;
        // The program's own words on screen where a technician meets them.
        const events = [];
        for (const t of manager.eventNames())
            events.push({ name: t, description: "", timestamp: new Date() });
        eventLogManager.data = events;
        const d = manager.diagnostics;
        d.rtc = "OK";
        d.usbHub = "MISSING";
        d.sam = "ERROR";
        d.serialPortTest = "ERROR (Write timeout)";
        let left = [];
        const look = function (name) {
            wait(20); // loaders and deferred bindings settle
            left = left.concat(englishLeft(name, sources, own));
        };
        const journeys = { type: 5, fareProduct: "10", details: { remaining: 3, transferRemainingMin: 30 } };
        for (const row of window.screenList) {
            if (row.name === "Settings")
                continue;
            manager.setTransaction(row.name === "Invalid" ? { type: 0, denyReason: "-", denyReasonId: 101 } : journeys);
            manager.setScreen(row.name);
            screenItem(row.name);
            look(row.name);
        }
        manager.emitError("E042");
        const errorPopup = find(window, "errorPopup");
        tryCompare(errorPopup, "opened", true);
        look("error pop-up");
        errorPopup.close();
        tryCompare(errorPopup, "visible", false);

        walkTechnicianArea(window, look);
        manager.setScreen("ScanCard");
        eventLogManager.data = [];
        d.reset();
        compare(left, [], "\n" + left.join("\n"));
    }
}
