import QtQuick 2.15
import QtQuick.Controls.Material 2.15
import "../controls"
import "../controls/Periods.js" as Periods
import "../controls/Screens.js" as Screens

// The layout shared by "Valid" and "AlreadyValid": the result page with the fare product and the
// detail grid that the transaction's type calls for. The texts come translated from the screen that
// uses it.
ResultPage {
    id: root

    property bool alreadyValid: false
    // Translated labels and units: remaining, trips, balance, deducted, expires, day, days, hour, hours, min, mins.
    property var texts: ({})

    readonly property var _tx: transaction
    readonly property var _details: root._tx && root._tx.details ? root._tx.details : ({})
    readonly property string grid: Screens.detailGrid(root._tx ? root._tx.type : -1, root.alreadyValid)
    readonly property var _locale: Qt.locale(manager.language)

    titleMargin: Style.sideMargin

    function period(minutes) {
        const p = Periods.remainingPeriod(minutes);
        return p.count + " " + (root.texts[p.unit] || p.unit);
    }
    function money(value) {
        return Number(value || 0).toLocaleCurrencyString(root._locale);
    }
    function date(value) {
        const d = new Date(value);
        return isNaN(d.getTime()) ? "" : d.toLocaleDateString(root._locale, "d MMM yy");
    }

    TextBox {
        objectName: "fareProduct"
        visible: !root.highVisibility || text !== ""
        height: Style.rowHeight
        text: root._tx ? (root._tx.fareProduct || "") : ""
        textSize: 14
        textPixelSize: root.highVisibility ? Style.hvReasonPx : 0
        textColor: root.highVisibility ? root.hvTextColor : Material.foreground
        leftMargin: Style.sideMargin
        rightMargin: Style.sideMargin
    }
    // Nothing to set apart when there are no details.
    Separator {
        visible: !root.highVisibility || root.grid !== "none"
        thin: root.highVisibility
        color: root.highVisibility ? root.hvTextColor : "white"
    }
    DetailGrid {
        objectName: "detailGrid"
        visible: root.grid !== "none"
        highVisibility: root.highVisibility
        hvTextColor: root.hvTextColor
        leftLabel: root.grid === "purse" ? root.texts.deducted || "" : root.texts.remaining || ""
        leftValue: {
            switch (root.grid) {
            case "purse": return root.money(root._details.deducted);
            case "period": return root.period(root._details.remaining);
            default: return root.period(root._details.transferRemainingMin);
            }
        }
        leftBold: root.grid !== "purse"
        rightLabel: {
            switch (root.grid) {
            case "journeys": return root.texts.trips || "";
            case "transferPurse":
            case "purse": return root.texts.balance || "";
            case "period": return root.texts.expires || "";
            default: return "";
            }
        }
        rightValue: {
            switch (root.grid) {
            case "journeys": return String(root._details.remaining || 0);
            case "transferPurse":
            case "purse": return root.money(root._details.remaining);
            case "period": return root.date(root._details.expires);
            default: return "";
            }
        }
        rightBold: root.grid === "journeys" || root.grid === "period"
    }
}
