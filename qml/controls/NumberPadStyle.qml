import QtQuick 2.15

// Key layouts and colours of the number pad.
QtObject {
    readonly property var phone: ["1", "2", "3", "4", "5", "6", "7", "8", "9", "\u2190", "0", "CLR"]
    readonly property var keypad: ["7", "8", "9", "4", "5", "6", "1", "2", "3", "\u2190", "0", "CLR"]

    property bool darkTheme: true
    readonly property color digitColor: darkTheme ? Style.padKey : "white"
    readonly property color digitText: darkTheme ? "white" : "black"
    readonly property color functionColor: darkTheme ? Style.padFunctionKey : "#D6D6D6"
    readonly property color functionText: darkTheme ? "white" : "black"
    readonly property color border: darkTheme ? "transparent" : "black"
    readonly property int borderWidth: darkTheme ? 0 : 1
}
