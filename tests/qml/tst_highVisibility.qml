import QtQuick 2.15
import QtTest 1.15
import "qrc:/qml/controls"
import "qrc:/qml/controls/Colours.js" as Colours
import "qrc:/qml/controls/Screens.js" as Screens

// The high-visibility mode: the contrast rule behind its colours, the result screens laid out in it,
// and the idle prompt that must not move. The pixels themselves are measured by tst_rendercontrast.
KestrelTestCase {
    id: testCase
    name: "HighVisibility"

    function cleanup() {
        manager.highVisibility = false;
        manager.setTransaction({});
        manager.message = "";
    }

    // The colours the screens use, whoever edits them: what is written on a page reads on it, and
    // the page keeps the hue of its result (a warning stays amber).
    function test_styleColours_data() {
        return [
            { tag: "valid", colour: Style.hvValid, of: Style.valid, ink: Style.text },
            { tag: "warning", colour: Style.hvWarning, of: Style.warning, ink: Style.hvDarkText },
            { tag: "error", colour: Style.hvError, of: Style.error, ink: Style.text }
        ];
    }

    function test_styleColours(row) {
        compare(String(Style.hvTextOn(row.colour)), String(row.ink));
        verify(Colours.contrast(row.ink, row.colour) >= Style.textContrast, String(row.colour));
        verify(Colours.luminance(row.colour) <= Colours.luminance(row.of), "lighter than " + row.of);
        verify(Math.abs(row.colour.hsvHue - row.of.hsvHue) < 0.01,
               "hue " + row.colour.hsvHue + " for " + row.of.hsvHue);
    }

    function test_resultScreens_data() {
        const purse = { type: 2, fareProduct: "E-purse", details: { deducted: 1234.5, remaining: 1234.5 } };
        const period = { type: 8, fareProduct: "Monthly pass, all zones",
                         details: { remaining: 25920, expires: new Date(2026, 11, 31) } };
        const barcode = { type: 0, fareProduct: "90-minute ticket", details: { transferRemainingMin: 120 } };
        const journeys = { type: 5, fareProduct: "10 journeys", details: { remaining: 10, transferRemainingMin: 64 } };
        const transferPurse = { type: 14, fareProduct: "Transfer e-purse",
                                details: { remaining: 148.8, transferRemainingMin: 75 } };
        const emv = { type: 10, fareProduct: "Bank card", details: {} };
        return [
            { tag: "Valid, e-purse", screen: "Valid", tx: purse, colour: Style.hvValid, grid: 2 },
            { tag: "Valid, period pass", screen: "Valid", tx: period, colour: Style.hvValid, grid: 2 },
            { tag: "Valid, barcode", screen: "Valid", tx: barcode, colour: Style.hvValid, grid: 1 },
            { tag: "Valid, journeys", screen: "Valid", tx: journeys, colour: Style.hvValid, grid: 2 },
            { tag: "Valid, transfer e-purse", screen: "Valid", tx: transferPurse, colour: Style.hvValid, grid: 2 },
            { tag: "Valid, bank card", screen: "Valid", tx: emv, colour: Style.hvValid, grid: 0 },
            { tag: "AlreadyValid, journeys", screen: "AlreadyValid", tx: journeys, colour: Style.hvWarning,
              ink: Style.hvDarkText, grid: 2 },
            { tag: "AlreadyValid, e-purse", screen: "AlreadyValid", tx: purse, colour: Style.hvWarning,
              ink: Style.hvDarkText, grid: 2 },
            { tag: "AlreadyValid, capped", screen: "AlreadyValid", tx: { type: 16, details: {} },
              colour: Style.hvWarning, ink: Style.hvDarkText, grid: 0 },
            { tag: "Invalid", screen: "Invalid", tx: {}, colour: Style.hvError, reasons: true },
            { tag: "Retry", screen: "Retry", colour: Style.hvWarning, ink: Style.hvDarkText },
            { tag: "OutOfOrder", screen: "OutOfOrder", colour: Style.hvError, message: "E042\nReader not responding" },
            { tag: "OutOfService", screen: "OutOfService", colour: Style.hvWarning, ink: Style.hvDarkText }
        ];
    }

    function shownTexts(item, found) {
        if (!item.visible)
            return found;
        if (item.fontInfo !== undefined && typeof item.text === "string" && item.text !== "")
            found.push(item);
        for (let i = 0; i < item.children.length; ++i)
            shownTexts(item.children[i], found);
        return found;
    }

    // Something a person sees: a text, an image, a filled rectangle.
    function showsSomething(item) {
        if (!item.visible || item.width < 1 || item.height < 1)
            return false;
        if (typeof item.text === "string" && item.text !== "")
            return true;
        if (item.source !== undefined && String(item.source) !== "")
            return true;
        if (item.color !== undefined && item.radius !== undefined && item.color.a > 0)
            return true;
        for (let i = 0; i < item.children.length; ++i) {
            if (showsSomething(item.children[i]))
                return true;
        }
        return false;
    }

    function sceneRect(item) {
        const r = item.mapToItem(null, 0, 0, item.width, item.height);
        return { x: r.x, y: r.y, width: r.width, height: r.height };
    }

    // Whether a symbol shows in `colour`: tinted on screen, or a picture the build tinted (its white or
    // dark copy for the high-visibility page, the screen's colour otherwise).
    function symbolIn(symbol, colour) {
        if (symbol.iconColor.a > 0)
            return String(symbol.iconColor) === String(colour);
        const copy = String(colour) === String(Style.text) ? "-white.png"
                   : String(colour) === String(Style.hvDarkText) ? "-dark.png" : "";
        const icon = String(symbol.icon);
        return copy ? icon.endsWith(copy) : !icon.endsWith("-white.png") && !icon.endsWith("-dark.png");
    }

    // The screen in the mode, with every deny reason in turn where it shows one.
    function check(row, reason) {
        const screen = load("qrc:/qml/screens/" + row.screen + ".qml", { width: width, height: height });
        waitForRendering(screen);
        const background = find(screen, "resultBackground");
        verify(background.visible);
        compare(String(background.color), String(row.colour));
        compare(sceneRect(background).y, Style.headerHeight);
        compare(sceneRect(background).y + background.height, height);
        const ink = row.ink || Style.text;
        verify(symbolIn(find(screen, "symbol"), ink), "symbol not in " + ink);

        const label = function (t) { return t.objectName + " \"" + t.text + "\""; };
        const title = find(screen, "title");
        const column = title.parent;
        for (const t of shownTexts(screen, [])) {
            compare(String(t.color), String(ink), label(t));
            verify(t.contentWidth <= t.width + 0.5 && t.contentHeight <= t.height + 0.5,
                   label(t) + " runs out of its box: " + t.contentWidth + "x" + t.contentHeight + " in "
                   + t.width + "x" + t.height);
            verify(sceneRect(t).y + t.height <= height - Style.versionStrip, label(t) + " reaches the version text");
        }
        // Every row shows something; a divider is a thin one.
        let lastBottom = sceneRect(column).y;
        for (let i = 0; i < column.children.length; ++i) {
            const r = column.children[i];
            if (!r.visible)
                continue;
            verify(showsSomething(r), "an empty row at " + sceneRect(r).y);
            if (r.thin !== undefined) {
                verify(r.thin, "a thick separator");
                compare(String(r.color), String(ink), "the divider's colour");
            }
            lastBottom = Math.max(lastBottom, sceneRect(r).y + r.height);
        }
        verify(lastBottom <= height - Style.versionStrip);

        if (row.grid > 0) {
            const grid = find(screen, "detailGrid");
            const sides = row.grid === 2 ? ["left", "right"] : ["left"];
            for (const side of sides) {
                const value = find(grid, side + "Value").label;
                const name = find(grid, side + "Label").label;
                verify(value.fontInfo.pixelSize >= 28, label(value) + " at " + value.fontInfo.pixelSize + " px");
                verify(value.font.bold, label(value) + " is not bold");
                verify(name.fontInfo.pixelSize >= 16, label(name) + " at " + name.fontInfo.pixelSize + " px");
                compare(value.lineCount, 1, label(value));
            }
        } else if (row.grid === 0) {
            verify(!find(screen, "detailGrid").visible);
        }
        if (reason !== undefined) {
            const text = find(screen, "denyReason");
            compare(text.text, reason);
            verify(text.label.fontInfo.pixelSize >= 20, text.label.fontInfo.pixelSize + " px");
            // Directly under the title, its first line at the top of its box.
            compare(sceneRect(text).y, sceneRect(title).y + title.height);
            compare(text.label.verticalAlignment, Text.AlignTop);
        }
        return screen;
    }

    function test_resultScreens(row) {
        manager.highVisibility = true;
        manager.message = row.message || "";
        if (!row.reasons) {
            manager.setTransaction(row.tx || {});
            check(row);
            return;
        }
        // Every reason the validator can give, in the language of the run.
        const reasons = {};
        for (const s of manager.translationSources()) {
            if (s.context === "Transaction")
                reasons[qsTranslate("Transaction", s.source)] = true;
        }
        verify(Object.keys(reasons).length > 10);
        for (const reason of Object.keys(reasons)) {
            manager.setTransaction({ type: 0, denyReason: reason, denyReasonId: 205 });
            check(row, reason);
        }
    }

    // The default mode keeps the result screens as they were: no page colour, tinted symbols.
    function test_defaultMode_data() {
        return [
            { tag: "Valid", symbol: Style.valid, ink: Style.text },
            { tag: "AlreadyValid", symbol: Style.warning, ink: Style.hvDarkText },
            { tag: "Invalid", symbol: Style.error, ink: Style.text },
            { tag: "Retry", symbol: Style.warning, ink: Style.hvDarkText },
            { tag: "OutOfOrder", symbol: Style.error, ink: Style.text },
            { tag: "OutOfService", symbol: Style.warning, ink: Style.hvDarkText }
        ];
    }

    function test_defaultMode(row) {
        const screen = load("qrc:/qml/screens/" + row.tag + ".qml", { width: width, height: height });
        verify(!find(screen, "resultBackground").visible);
        verify(symbolIn(find(screen, "symbol"), row.symbol), "symbol not in the screen's colour");
        // The mode comes and goes on a screen already made, without a restart.
        manager.highVisibility = true;
        verify(find(screen, "resultBackground").visible);
        verify(symbolIn(find(screen, "symbol"), row.ink), "symbol not in " + row.ink);
        manager.highVisibility = false;
        verify(!find(screen, "resultBackground").visible);
    }

    function test_idlePrompt_data() {
        return [
            { tag: "default", hv: false },
            { tag: "high visibility", hv: true }
        ];
    }

    // Both prompts take two lines at one size and stay put when they take turns. In the mode the
    // prompt is large and centred under the animation; the default keeps its box at the right.
    function test_idlePrompt(row) {
        manager.highVisibility = row.hv;
        const screen = load("qrc:/qml/screens/ScanScreens.qml", { width: width, height: height });
        const prompt = find(screen, "prompt");
        const frames = find(screen, "frames");
        const seen = [];
        for (const mode of [Screens.cardMode, Screens.ticketMode]) {
            screen.mode = mode;
            waitForRendering(screen);
            const t = prompt.label;
            seen.push({ rect: sceneRect(prompt), lines: t.lineCount, height: t.contentHeight, px: t.fontInfo.pixelSize,
                        text: t.text });
            verify(t.contentWidth <= t.width + 0.5 && t.contentHeight <= t.height + 0.5, t.text);
        }
        // Either mode: two lines in both prompts, at one size, so the text does not jump.
        for (const s of seen)
            compare(s.lines, 2, s.text);
        compare(seen[1].px, seen[0].px);
        compare(JSON.stringify(seen[1].rect), JSON.stringify(seen[0].rect));
        compare(seen[1].height, seen[0].height);
        if (!row.hv) {
            compare(JSON.stringify(seen[0].rect), JSON.stringify({ x: width - 150 - 20, y: 150, width: 150, height: 170 }));
            return;
        }
        for (const s of seen)
            verify(s.px >= 22, s.px + " px");
        const f = sceneRect(frames);
        compare(seen[0].rect.x + seen[0].rect.width / 2, f.x + f.width / 2);
        verify(seen[0].rect.y >= f.y + f.height, "over the animation");
        verify(seen[0].rect.y + seen[0].rect.height <= height - Style.versionStrip, "over the version text");
    }
}
