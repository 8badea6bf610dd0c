import QtQuick 2.15
import QtTest 1.15

// The serial number typed on a new device: one letter C or K, then eight digits.
KestrelTestCase {
    name: "SerialNumber"

    function serials() {
        return [
            { tag: "K and eight digits", text: "K12345678", valid: true },
            { tag: "C and eight digits", text: "C12345678", valid: true },
            { tag: "seven digits", text: "K1234567", valid: false },
            { tag: "nine digits", text: "K123456789", valid: false },
            { tag: "other letter", text: "X12345678", valid: false },
            { tag: "two letters", text: "CK12345678", valid: false },
            { tag: "punctuation for the letter", text: ",12345678", valid: false },
            { tag: "empty", text: "", valid: false }
        ];
    }

    function init() {
        manager.resetRecords();
        manager.deviceId = "";
    }

    function initPage(text) {
        const page = load("qrc:/qml/screens/InitPage.qml", { width: width, height: height });
        find(page, "serialField").text = text;
        return page;
    }

    function test_page_data() {
        return serials();
    }

    // Only a well-formed number can be saved; anything else shows the red hint, and SAVE does nothing.
    function test_page(row) {
        const page = initPage(row.text);
        const save = find(page, "saveButton");
        compare(save.enabled, row.valid);
        compare(find(page, "hint").visible, !row.valid);

        mouseClick(save);
        const popup = find(page, "confirmPopup");
        if (row.valid) {
            tryCompare(popup, "opened", true);
            verify(popup.text.indexOf(row.text) >= 0, popup.text);
        } else {
            verify(!popup.visible, "the confirmation opened for " + row.text);
        }
        compare(manager.saveRequests, 0);
    }

    function test_confirmation_data() {
        return [
            { tag: "yes", button: "popupYes", requests: 1, saved: "C87654321" },
            { tag: "no", button: "popupNo", requests: 0, saved: "" }
        ];
    }

    function test_confirmation(row) {
        const page = initPage("C87654321");
        tap(find(page, "saveButton"));
        const popup = find(page, "confirmPopup");
        tryCompare(popup, "opened", true);
        tap(find(popup, row.button));
        tryCompare(popup, "visible", false);
        compare(manager.saveRequests, row.requests);
        compare(manager.savedDeviceId, row.saved);
    }

    // A device that already has a number offers it for saving again.
    function test_prefilledFromDevice() {
        manager.deviceId = "K11112222";
        const page = load("qrc:/qml/screens/InitPage.qml", { width: width, height: height });
        compare(find(page, "serialField").text, "K11112222");
        verify(find(page, "saveButton").enabled);
    }
}
