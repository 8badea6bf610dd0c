import QtQuick 2.15
import QtTest 1.15

// The details under a valid or already-validated result, by transaction type.
KestrelTestCase {
    name: "DetailGrid"

    // Currency and dates as the passenger's locale writes them.
    readonly property var money: ({
        en_IE: { "0": "€0.00", "1.2": "€1.20", "3.5": "€3.50" },
        el_GR: { "0": "0,00\u00a0€", "1.2": "1,20\u00a0€", "3.5": "3,50\u00a0€" }
    })
    readonly property var fifthOfMarch2030: ({ en_IE: "5 Mar 30", el_GR: "5 Μαρ 30" })

    function cleanup() {
        manager.setTransaction({});
    }

    function test_grid_data() {
        const rows = [];
        ["Valid", "AlreadyValid"].forEach(function (screen) {
            const t = function (source) { return tr(screen, source); };
            const euro = function (amount) { return money[manager.language][String(amount)]; };
            const cases = [
                { tag: "barcode", type: 0, details: { transferRemainingMin: 90 },
                  left: [t("Remaining"), "90 " + t("mins")] },
                { tag: "stored journeys", type: 5, details: { remaining: 7, transferRemainingMin: 30 },
                  left: [t("Remaining"), "30 " + t("mins")], right: [t("Trips"), "7"] },
                { tag: "capped journeys", type: 16, details: { remaining: 7, transferRemainingMin: 30 },
                  left: [t("Remaining"), "30 " + t("mins")], right: [t("Trips"), "7"], notAgain: true },
                { tag: "transfer", type: 12, details: { remaining: 2, transferRemainingMin: 121 },
                  left: [t("Remaining"), "2 " + t("hours")], right: [t("Trips"), "2"] },
                { tag: "transfer e-purse", type: 14, details: { deducted: 0, remaining: 3.5, transferRemainingMin: 45 },
                  left: [t("Remaining"), "45 " + t("mins")], right: [t("Balance"), euro(3.5)] },
                { tag: "period pass", type: 8, details: { remaining: 2881, expires: new Date(2030, 2, 5, 10, 0) },
                  left: [t("Remaining"), "2 " + t("days")], right: [t("Expires"), fifthOfMarch2030[manager.language]] },
                { tag: "e-purse", type: 2, details: { deducted: 1.2, remaining: 3.5 },
                  left: [t("Deducted"), euro(1.2)], right: [t("Balance"), euro(3.5)] },
                { tag: "capped e-purse", type: 15, details: { deducted: 1.2, remaining: 3.5 },
                  left: [t("Deducted"), euro(1.2)], right: [t("Balance"), euro(3.5)], notAgain: true },
                // Nothing paid (a refusal, the cap reached): the purse's grid says so.
                { tag: "e-purse, nothing deducted", type: 2, details: { deducted: 0, remaining: 3.5 },
                  left: [t("Deducted"), euro(0)], right: [t("Balance"), euro(3.5)] },
                { tag: "capped e-purse, nothing deducted", type: 15, details: { deducted: 0, remaining: 3.5 },
                  left: [t("Deducted"), euro(0)], right: [t("Balance"), euro(3.5)], notAgain: true },
                { tag: "EMV", type: 10, details: { deducted: 1.2, remaining: 3.5 } }
            ];
            cases.forEach(function (c) {
                const shown = c.left && !(screen === "AlreadyValid" && c.notAgain);
                rows.push({ tag: screen + ", " + c.tag + " (" + c.type + ")", screen: screen, type: c.type,
                            details: c.details, left: shown ? c.left : null, right: shown ? c.right : null });
            });
        });
        return rows;
    }

    function test_grid(row) {
        const screen = load("qrc:/qml/screens/" + row.screen + ".qml", { width: width, height: height });
        manager.setTransaction({ type: row.type, valid: true, fareProduct: "Day Pass", details: row.details });
        compare(find(screen, "fareProduct").text, "Day Pass");
        const grid = find(screen, "detailGrid");
        compare(grid.visible, row.left !== null);
        if (!row.left)
            return;
        const leftValue = find(grid, "leftValue");
        const rightValue = find(grid, "rightValue");
        compare(grid.leftLabel, row.left[0]);
        compare(leftValue.text, row.left[1]);
        compare(rightValue.visible, !!row.right);
        if (row.right) {
            compare(grid.rightLabel, row.right[0]);
            compare(rightValue.text, row.right[1]);
            compare(leftValue.textHAlign, Text.AlignLeft);
        } else {
            // A single value stands centred under the result.
            compare(leftValue.textHAlign, Text.AlignHCenter);
        }
    }
}
