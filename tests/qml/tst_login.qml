import QtQuick 2.15
import QtTest 1.15

// The PIN login inside the real window: pad, placeholder, LOGIN, the manager's answers.
KestrelTestCase {
    name: "Login"

    property var window: null
    property var page: null

    function init() {
        manager.resetRecords();
        manager.setLoginWaitSecs(0);
        manager.setScreen("");
        window = load("qrc:/qml/main.qml");
        manager.setScreen("Login");
        page = screen(window, "Login");
    }

    function press(keys) {
        for (const key of keys)
            tap(find(page, "key_" + key));
    }

    function shownText() {
        return find(page, "pinText").text;
    }

    function test_pad_data() {
        return [
            { tag: "digits", keys: ["4", "8", "2", "6"], pin: "4826" },
            { tag: "back arrow removes the last", keys: ["1", "2", "back"], pin: "1" },
            { tag: "back arrow on one digit", keys: ["7", "back"], pin: "" },
            { tag: "back arrow on nothing", keys: ["back"], pin: "" },
            { tag: "CLR clears", keys: ["1", "2", "3", "CLR"], pin: "" },
            { tag: "CLR then more", keys: ["9", "CLR", "0", "5"], pin: "05" }
        ];
    }

    // Digits are shown as dots; an empty entry shows the grey placeholder and disables LOGIN.
    function test_pad(row) {
        press(row.keys);
        compare(page.pin, row.pin);
        const login = find(page, "loginButton");
        compare(login.enabled, row.pin !== "");
        if (row.pin === "") {
            compare(shownText(), tr("Login", "Pin"));
        } else {
            compare(shownText().length, row.pin.length);
            verify(!/[0-9]/.test(shownText()), "the PIN is shown in the clear: " + shownText());
        }
    }

    function statusText() {
        return find(page, "loginStatus").text;
    }

    function test_answer_data() {
        return [
            { tag: "granted", answer: "settingsAccessGranted", screen: "Settings", shakes: false },
            { tag: "denied", answer: "settingsAccessDenied", screen: "Login", shakes: true }
        ];
    }

    // The PIN goes to the manager; either answer clears it; a grant opens the settings, a denial
    // shakes and says so under the entry for a few seconds.
    function test_answer(row) {
        press(["4", "8", "2", "6"]);
        tap(find(page, "loginButton"));
        compare(manager.loginRequests, 1);
        compare(manager.lastLoginPin, "4826");
        const form = find(page, "loginForm");
        manager[row.answer]();
        compare(page.pin, "");
        compare(manager.screen, row.screen);
        if (row.shakes) {
            let moved = false;
            for (let i = 0; i < 20 && !moved; ++i) {
                wait(10);
                moved = form.anchors.horizontalCenterOffset !== 0;
            }
            verify(moved, "the form did not shake");
            tryCompare(form.anchors, "horizontalCenterOffset", 0, 2000);
            compare(statusText(), tr("Login", "Wrong PIN"));
            verify(find(page, "loginStatus").visible);
            tryCompare(find(page, "loginStatus"), "text", "", 5000);
        } else {
            compare(statusText(), "");
        }
    }

    // A new screen starts without the last wrong PIN's line.
    function test_wrongPinGoneWhenHidden() {
        manager.settingsAccessDenied();
        compare(statusText(), tr("Login", "Wrong PIN"));
        manager.setScreen("ScanScreens");
        manager.setScreen("Login");
        compare(statusText(), "");
    }

    function test_lockout_data() {
        const s = "Too many wrong PINs.\nTry again in %1 s";
        const min = "Too many wrong PINs.\nTry again in %1 min";
        return [
            { tag: "first lock-out", secs: 30, source: s, count: 30 },
            { tag: "last second", secs: 1, source: s, count: 1 },
            { tag: "two minutes in seconds", secs: 120, source: s, count: 120 },
            { tag: "longer in minutes, rounded up", secs: 121, source: min, count: 3 },
            { tag: "longest", secs: 900, source: min, count: 15 }
        ];
    }

    // The wait shows under the entry and LOGIN stays off, whatever is typed, until it is over; it
    // takes the place of the wrong PIN's line and follows a language change.
    function test_lockout(row) {
        press(["1", "2"]);
        manager.setLoginWaitSecs(row.secs);
        manager.settingsAccessDenied();
        const expected = tr("Login", row.source).arg(row.count);
        compare(statusText(), expected);
        if (greek)
            verify(tr("Login", row.source) !== row.source, "no Greek for " + row.source);
        press(["3"]);
        compare(find(page, "loginButton").enabled, false);
        manager.setMarkedTranslation(true);
        compare(statusText(), ("«" + row.source + "»").replace("%1", row.count));
        restoreLanguage();

        // Over: the denial of a moment ago shows again, and LOGIN takes the entry.
        manager.setLoginWaitSecs(0);
        compare(find(page, "loginButton").enabled, true);
        compare(statusText(), tr("Login", "Wrong PIN"));
    }

    function test_clearedWhenHiddenAndShown() {
        press(["1", "2"]);
        manager.setScreen("ScanScreens");
        compare(page.pin, "");
        manager.setScreen("Login");
        press(["3"]);
        compare(page.pin, "3");
    }
}
