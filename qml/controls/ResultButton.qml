import QtQuick 2.15
import QtQuick.Controls.Material 2.15
import "Colours.js" as Colours

// A test button whose colour is the result its test set: the secondary colour until tested (grey
// would read as disabled), then green, amber or red; highlighted buttons (the ones that finish or
// are running) take the accent colour.
CustomButton {
    id: root

    property string result
    property bool highlighted: false

    readonly property string level: Colours.diagnosticLevel(root.result)

    radius: 4
    fontSize: 13
    fontBold: true
    color: root.highlighted ? Material.accent
                            : root.level === "none" ? Style.buttonSecondary : Style.levelColor(root.level, Style.levelNone)
    // Amber is light: dark text stays readable on it.
    textColor: root.highlighted ? Style.accentText : root.level === "warning" ? "black" : "white"
}
