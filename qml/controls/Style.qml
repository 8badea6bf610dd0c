pragma Singleton
import QtQuick 2.15
import "Colours.js" as Colours

// Sizes, colours and fonts shared by more than one file.
QtObject {
    readonly property int windowWidth: 480
    readonly property int windowHeight: 800
    readonly property int headerHeight: 120

    readonly property string fontFamily: "DejaVu Sans"

    readonly property color accent: "#00ADD7"
    // Text and icons drawn on the accent: white on it reads at 2.64:1 only, black at 7.96:1.
    readonly property color accentText: "black"
    readonly property color valid: "#41b987"
    readonly property color warning: "#fcdb03"
    readonly property color error: "#db4a37"
    // Small error texts (a wrong PIN, a form's hint): the error red lightened until it reads at
    // 4.5:1 on the dark pages and the login's navy.
    readonly property color errorText: "#ff7961"
    readonly property color pressed: "#36C478"
    readonly property color scanButton: "#000621"
    readonly property color iconDark: "#43496a"
    readonly property color buttonLight: "#f3f3f3"
    readonly property color text: "white"
    readonly property color textDim: "#b8c4d0"
    readonly property color versionText: "#616161" // Material grey 700
    readonly property color shadow: "#80000000"
    // Behind a modal pop-up.
    readonly property color dim: "#99000000"

    // Result screens: symbol, rows and the detail grid.
    readonly property int symbolSize: 250
    readonly property int statusSymbolSize: 300
    readonly property int rowHeight: 100
    readonly property int separatorRowHeight: 10
    readonly property int separatorHeight: 4
    readonly property int separatorInset: 70
    readonly property int sideMargin: 35
    readonly property int gridLabelHeight: 30
    readonly property int gridValueHeight: 70
    readonly property int gridLabelPt: 10
    readonly property int gridValuePt: 14
    // The scan prompts' text, at most: a translation that runs wider gets less.
    readonly property int promptPt: 14

    // High-visibility mode: the page under the header in the result's colour, darkened until white
    // on it reaches the text contrast, with a tenth to spare for rounding on the way to the panel.
    // Amber darkened that far reads as olive, not as a warning: it stays bright, under dark text.
    readonly property real textContrast: 4.5
    readonly property real symbolContrast: 3.0
    readonly property color hvValid: Colours.darkenedUnderWhite(valid, textContrast + 0.1)
    readonly property color hvWarning: warning
    readonly property color hvError: Colours.darkenedUnderWhite(error, textContrast + 0.1)
    readonly property color hvDarkText: "#1a1a1a"
    // Room between the header and the symbol: a triangle's tip would touch the page's top edge.
    readonly property int hvSymbolGap: 16
    // Sizes in pixels, not points: these are promises that must not depend on the panel's DPI.
    readonly property int hvGridLabelPx: 18
    readonly property int hvGridValuePx: 30
    readonly property int hvReasonPx: 24
    readonly property int hvPromptPx: 28
    readonly property int hvDividerHeight: 2
    readonly property int hvPromptWidth: 400
    readonly property int hvPromptHeight: 100

    // Technician screens (Material palette for the result colours).
    readonly property color levelOk: "#4CAF50"
    readonly property color levelWarning: "#FFC107"
    readonly property color levelError: "#F44336"
    readonly property color levelNone: "#9E9E9E"
    readonly property color menuText: "#e7e7e7"
    readonly property color menuTop: "#333333"
    readonly property color menuBottom: "#222222"
    readonly property color menuTopLine: "#444444"
    readonly property color placeholder: "#8f8f8f"
    // A scroll bar's thumb, 3:1 or more on the page (#303030 dark, #fafafa light).
    readonly property color scrollThumbDark: "#9e9e9e"
    readonly property color scrollThumbLight: "#616161"
    readonly property color padKey: "black"
    // Buttons: the main action in the accent, the other ones (Back, Check, CLR, a test not yet run) in
    // a colour of their own; grey is kept for a button that does nothing now, so a technician sees
    // which one will act.
    readonly property color buttonSecondary: "#546e7a"
    readonly property color padFunctionKey: buttonSecondary
    readonly property color buttonDisabledDark: "#3d3d3d"
    readonly property color buttonDisabledTextDark: "#8a8a8a"
    readonly property color buttonDisabledLight: "#e0e0e0"
    readonly property color buttonDisabledTextLight: "#9e9e9e"
    readonly property int titleBarHeight: 70
    // Bottom strip kept clear for the version text.
    readonly property int versionStrip: 30
    readonly property real contentWidthRatio: 0.8
    // About 10 mm: what a finger in a work glove hits.
    readonly property int touchTarget: 64
    // How long a help text held up by a finger stays.
    readonly property int helpTipMs: 5000

    // Text and symbols on a high-visibility page: white where it reads, dark otherwise.
    function hvTextOn(page) {
        return Colours.contrast(text, page) >= textContrast ? text : hvDarkText;
    }

    // A level from the rules ("ok", "warning", "error", "none") as a colour; "normal" keeps fallback.
    function levelColor(level, fallback) {
        switch (level) {
        case "ok": return levelOk;
        case "warning": return levelWarning;
        case "error": return levelError;
        case "none": return levelNone;
        default: return fallback;
        }
    }

    // A button's fill and label as drawn: its own colours while it acts, flat grey when it does not.
    function buttonFill(colour, enabled, dark) {
        return enabled ? colour : dark ? buttonDisabledDark : buttonDisabledLight;
    }
    function buttonLabel(colour, enabled, dark) {
        return enabled ? colour : dark ? buttonDisabledTextDark : buttonDisabledTextLight;
    }

    readonly property int keyboardHeight: 250
    readonly property int keyboardSlideMs: 150
}
