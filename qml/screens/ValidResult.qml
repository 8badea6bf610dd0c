import QtQuick 2.15
import QtQuick.Controls.Material 2.15
import "../controls"
import "../controls/Rules.js" as Rules

// The layout shared by "Valid" and "AlreadyValid": symbol, title, fare product and the detail grid
// that the transaction's type calls for. The texts come translated from the screen that uses it.
Item {
    id: root

    // Already in its colour (Symbols/, tinted by the build).
    property url icon
    // The same symbol in white, for the high-visibility page.
    property url hvIcon
    // The page's colour in the high-visibility mode.
    property color pageColor
    property string title
    property real titleSize: 32
    property bool alreadyValid: false
    // Translated labels and units: remaining, trips, balance, deducted, expires, day, days, hour, hours, min, mins.
    property var texts: ({})

    readonly property var _tx: transaction
    readonly property var _details: root._tx && root._tx.details ? root._tx.details : ({})
    readonly property string grid: Rules.detailGrid(root._tx ? root._tx.type : -1, root.alreadyValid)
    readonly property var _locale: Qt.locale(manager.language)
    readonly property bool _hv: manager.highVisibility

    function period(minutes) {
        const p = Rules.remainingPeriod(minutes);
        return p.count + " " + (root.texts[p.unit] || p.unit);
    }
    function money(value) {
        return Number(value || 0).toLocaleCurrencyString(root._locale);
    }
    function date(value) {
        const d = new Date(value);
        return isNaN(d.getTime()) ? "" : d.toLocaleDateString(root._locale, "d MMM yy");
    }

    ResultBackground {
        visible: root._hv
        color: root.pageColor
    }

    Column {
        anchors.fill: parent
        anchors.topMargin: Style.headerHeight

        ImageBox {
            objectName: "symbol"
            icon: root._hv ? root.hvIcon : root.icon
            iconColor: "transparent"
            iconSize: Qt.size(Style.symbolSize, Style.symbolSize)
        }
        TextBox {
            objectName: "title"
            height: Style.rowHeight
            text: root.title
            textSize: root.titleSize
            textBold: true
            textColor: root._hv ? Style.text : Material.foreground
            leftMargin: Style.sideMargin
            rightMargin: Style.sideMargin
        }
        TextBox {
            objectName: "fareProduct"
            visible: !root._hv || text !== ""
            height: Style.rowHeight
            text: root._tx ? (root._tx.fareProduct || "") : ""
            textSize: 14
            textPixelSize: root._hv ? Style.hvReasonPx : 0
            textColor: root._hv ? Style.text : Material.foreground
            leftMargin: Style.sideMargin
            rightMargin: Style.sideMargin
        }
        // Nothing to set apart when there are no details.
        Separator {
            visible: !root._hv || root.grid !== "none"
            thin: root._hv
        }
        DetailGrid {
            objectName: "detailGrid"
            visible: root.grid !== "none"
            highVisibility: root._hv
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
}
