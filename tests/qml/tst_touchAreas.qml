import QtQuick 2.15
import QtTest 1.15
import "qrc:/qml/controls"

// A finger in a work glove needs about 10 mm, 64 px on this panel: on every page and pop-up of
// the technician's area, each enabled control takes touches over at least that much, and no two
// controls' touch areas overlap.
KestrelTestCase {
    id: testCase
    name: "TouchAreas"

    property var window: null
    // The glove's size on this panel, not the style's constant: a smaller constant must fail here.
    readonly property real fingerPx: 64

    function initTestCase() {
        manager.setScreen("");
        window = load("qrc:/qml/main.qml");
    }

    function isScrollBar(item) {
        return String(item).indexOf("ScrollBar") >= 0 || String(item).indexOf("ScrollIndicator") >= 0;
    }

    // What takes a touch, and the rectangle that takes it, in window coordinates.
    function touchAreas(item, found) {
        if (!item || !item.visible || !item.enabled || item.opacity === 0)
            return found;
        const rect = function (target) {
            return target.mapToItem(null, 0, 0, target.width, target.height);
        };
        const name = item.objectName || String(item).replace(/\(0x[0-9a-f]+\)/, "");
        if (isScrollBar(item))
            return found;
        if (item.up !== undefined && item.down !== undefined && item.up.indicator) {
            // A spin box: its two steppers and its text are three targets.
            found.push({ name: name + " +", rect: rect(item.up.indicator), item: item.up.indicator });
            found.push({ name: name + " -", rect: rect(item.down.indicator), item: item.down.indicator });
            return found;
        }
        const control = item.focusPolicy !== undefined && item.pressed !== undefined;
        const field = item.cursorPosition !== undefined && item.inputMethodHints !== undefined && !item.readOnly;
        const area = item.acceptedButtons !== undefined && item.containsMouse !== undefined;
        if (control || field || area) {
            const r = rect(item);
            // A page's own area for taps beside the fields lies under everything on purpose.
            if (!(area && r.width * r.height > window.width * window.height / 3))
                found.push({ name: name, rect: r, item: item });
            if (control || field)
                return found;
        }
        for (let i = 0; i < item.children.length; ++i)
            touchAreas(item.children[i], found);
        return found;
    }

    function related(a, b) {
        for (let p = a.item; p; p = p.parent) {
            if (p === b.item)
                return true;
        }
        for (let p = b.item; p; p = p.parent) {
            if (p === a.item)
                return true;
        }
        return false;
    }

    function overlap(a, b) {
        const r = a.rect, s = b.rect;
        return r.x < s.x + s.width - 0.5 && s.x < r.x + r.width - 0.5 && r.y < s.y + s.height - 0.5
               && s.y < r.y + r.height - 0.5;
    }

    function test_gloveSized() {
        const faults = [];
        walkTechnicianArea(window, function (page) {
            wait(50);
            // An open pop-up is modal: what lies under it takes no touch.
            const popups = [];
            for (let i = 0; i < window.overlay.children.length; ++i) {
                const c = window.overlay.children[i];
                if (c.visible && c.width > 0)
                    popups.push(c);
            }
            let areas = [];
            if (popups.length > 0) {
                for (const p of popups)
                    areas = touchAreas(p, areas);
            } else {
                areas = touchAreas(window.contentItem, []);
            }
            for (const a of areas) {
                if (a.rect.width < fingerPx - 0.5 || a.rect.height < fingerPx - 0.5)
                    faults.push(page + ": " + a.name + " takes " + Math.round(a.rect.width) + " x "
                                + Math.round(a.rect.height));
            }
            for (let i = 0; i < areas.length; ++i) {
                for (let j = i + 1; j < areas.length; ++j) {
                    if (!related(areas[i], areas[j]) && overlap(areas[i], areas[j]))
                        faults.push(page + ": " + areas[i].name + " and " + areas[j].name + " overlap");
                }
            }
        });
        for (const f of faults)
            console.warn("TOO SMALL OR OVERLAPPING: " + f); // the failure message is cut short
        compare(faults, [], "\n" + faults.join("\n"));
    }
}
