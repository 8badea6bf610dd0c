import QtQuick 2.15
import QtTest 1.15
import QtQuick.Controls.Material 2.15
import "qrc:/qml/controls"

// The display, audio and update screens in the real settings shell.
KestrelTestCase {
    name: "DevicePages"

    property var window: null
    property var shell: null

    function init() {
        board.reset();
        inspector.reset();
        manager.update.reset();
        manager.clock.reset();
        manager.setScreen("");
        window = load("qrc:/qml/main.qml");
        manager.setScreen("Settings");
        shell = screen(window, "Settings");
        waitForRendering(shell);
    }

    function openPage(index) {
        verify(shell.open(index));
        tryCompare(shell.stack, "busy", false);
        return shell.stack.currentItem;
    }

    function callsOf(fake) {
        return fake.log.map(function (call) { return call.name + "(" + call.args.join(",") + ")"; });
    }

    // Drags the handle from where it is to a fraction of the groove and lets go.
    function dragSlider(slider, fraction) {
        const y = slider.height / 2;
        const from = slider.leftPadding + slider.visualPosition * slider.availableWidth;
        const to = slider.leftPadding + fraction * slider.availableWidth;
        mousePress(slider, from, y);
        for (let i = 1; i <= 10; ++i)
            mouseMove(slider, from + (to - from) * i / 10, y);
        mouseRelease(slider, to, y);
    }

    function test_displayMonitoring_data() {
        return [
            { tag: "manual", mode: "manual", sliderEnabled: true },
            { tag: "auto", mode: "auto", sliderEnabled: false }
        ];
    }

    // Live readings exactly while the screen exists, and the mode in force sent once on opening.
    function test_displayMonitoring(row) {
        board.displayBrightnessMode = row.mode;
        const page = openPage(4);
        compare(callsOf(board).sort(), ["monitor(1000)", "setDisplayBrightnessMode(" + row.mode + ")"]);
        compare(find(page, "brightnessSlider").enabled, row.sliderEnabled);
        tap(find(shell, "backButton"));
        tryVerify(function () { return board.count("monitor") === 2; });
        compare(board.lastArgs("monitor"), [0]);
        compare(board.count("setDisplayBrightnessMode"), 1);
    }

    function test_displayBrightnessOnRelease() {
        const slider = find(openPage(4), "brightnessSlider");
        board.clearLog();
        dragSlider(slider, 0.25);
        compare(callsOf(board), ["setDisplayBrightness(" + slider.percent + ")"]);
        verify(Math.abs(slider.percent - 25) <= 2, String(slider.percent));
    }

    // The sample plays first, then the new volume is set; nothing happens while dragging.
    function test_volumeOnRelease() {
        const slider = find(openPage(3), "volumeSlider");
        const y = slider.height / 2;
        const from = slider.leftPadding + slider.visualPosition * slider.availableWidth;
        mousePress(slider, from, y);
        mouseMove(slider, from - 40, y);
        mouseMove(slider, from - 80, y);
        compare(inspector.log.length, 0);
        mouseRelease(slider, from - 80, y);
        verify(slider.percent < 60, String(slider.percent));
        compare(callsOf(inspector), ["audioPlay(/opt/tessel/kestrel/Valid.wav)", "setAudioVolume(" + slider.percent + ")"]);
        compare(inspector.audioVolume, slider.percent);
    }

    function test_volumeFollowsAudioSwitch() {
        const page = openPage(3);
        const slider = find(page, "volumeSlider");
        verify(slider.enabled);
        tap(find(page, "audioEnabledSwitch"));
        compare(callsOf(board), ["setAudioEnabled(false)"]);
        verify(!slider.enabled);
    }

    // The theme switch changes the whole window, both ways.
    // Rows evenly spaced, whatever control each holds; the light sensor as a percentage.
    function test_displayRows() {
        board.ambientLightSensor = 43;
        const page = openPage(4);
        compare(find(page, "ambientLightSensor").text, "43%");
        const grid = find(page, "displayGrid");
        const tops = [];
        for (let i = 0; i < grid.children.length; i += 2)
            tops.push(Math.round(grid.children[i].mapToItem(grid, 0, 0).y + grid.children[i].height / 2));
        verify(tops.length >= 6, tops);
        for (let i = 2; i < tops.length; ++i)
            compare(tops[i] - tops[i - 1], tops[1] - tops[0], "row " + i + " of " + tops);
    }

    function test_darkThemeSwitch() {
        const page = openPage(4);
        const theme = find(page, "darkThemeSwitch");
        verify(theme.checked);
        tap(theme);
        compare(window.Material.theme, Material.Light);
        verify(!theme.checked);
        tap(theme);
        compare(window.Material.theme, Material.Dark);
        verify(theme.checked);
    }

    // The switch writes the setting, and follows it when it changes from elsewhere (the broker, the file).
    function test_highVisibilitySwitch() {
        manager.highVisibility = true;
        const page = openPage(4);
        const hv = find(page, "highVisibilitySwitch");
        verify(hv.checked);
        tap(hv);
        compare(manager.highVisibility, false);
        manager.highVisibility = true;
        verify(hv.checked);
        tap(hv);
        compare(manager.highVisibility, false);
        verify(!hv.checked);
    }

    function test_update_data() {
        return [
            { tag: "ready", status: "Ready to install", install: true, colour: Style.levelOk },
            { tag: "disconnected", status: "Disconnected", install: false, colour: Style.levelError },
            { tag: "downloading", status: "Downloading", install: false, colour: Style.levelWarning },
            { tag: "installing", status: "Installing", install: false, colour: Style.levelWarning },
            { tag: "up to date", status: "Up to date", install: false, colour: null },
            { tag: "other case", status: "ready to install", install: false, colour: null },
            { tag: "empty", status: "", install: false, colour: null }
        ];
    }

    // Install only for a download that is ready; the status keeps its colour rule.
    function test_update(row) {
        manager.update.status = row.status;
        const page = openPage(6);
        const install = find(page, "installButton");
        compare(install.enabled, row.install);
        const status = find(page, "statusRow");
        const colour = row.colour || find(page, "currentRow").valueItem.color;
        verify(Qt.colorEqual(status.valueItem.color, colour), String(status.valueItem.color));
        mouseClick(install);
        compare(manager.update.count("install"), row.install ? 1 : 0);
        tap(find(page, "checkButton"));
        compare(manager.update.count("check"), 1);
    }

    function test_versionsShowNoneWhenEmpty() {
        manager.update.pending = "";
        manager.update.current = "1.0.21";
        const page = openPage(6);
        compare(find(page, "currentRow").value, "1.0.21");
        compare(find(page, "pendingRow").value, tr("Update", "None"));
        manager.update.pending = "1.0.22";
        compare(find(page, "pendingRow").value, "1.0.22");
    }

    function cleanup() {
        restoreLanguage();
    }

    function test_timezoneNeverBlank_data() {
        return [
            { tag: "zone listed", zones: ["Europe/Athens", "UTC"], zone: "UTC", shown: "UTC" },
            { tag: "list not arrived", zones: [], zone: "Europe/Athens", shown: "Europe/Athens" },
            { tag: "no answer at all", zones: [], zone: "", shown: "Unavailable" }
        ];
    }

    function test_timezoneNeverBlank(row) {
        manager.clock.timezones = row.zones;
        manager.clock.timezone = row.zone;
        const box = find(openPage(2), "timezoneBox");
        compare(box.displayText, row.shown === "Unavailable" ? tr("Region", "Unavailable") : row.shown);
    }

    function test_region_data() {
        return [
            { tag: "Greek", language: "el_GR", name: "Ελληνικά", flag: "qrc:/qml/images/Flags/gr.png" },
            // One flag per language everywhere: the header's for English is the UK's.
            { tag: "Irish English", language: "en_IE", name: "English", flag: "qrc:/qml/images/Flags/uk.png" },
            { tag: "American English", language: "en_US", name: "American English", flag: "qrc:/qml/images/Flags/uk.png" }
        ];
    }

    // The locale list switches the language; the row under it names it with a flag that loads.
    function test_region(row) {
        const page = openPage(2);
        compare(manager.clock.count("refresh"), 1);
        const locale = find(page, "localeBox");
        locale.currentIndex = locale.find(row.language);
        locale.activated(locale.currentIndex);
        compare(manager.language, row.language);
        compare(find(page, "languageName").text, row.name);
        const flag = find(page, "languageFlag");
        compare(String(flag.source), row.flag);
        tryCompare(flag, "status", Image.Ready);
    }
}
