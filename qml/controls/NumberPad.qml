import QtQuick 2.15

// A 4 x 3 pad of digits, a back arrow and CLR. Emits the key; the owner edits its own text.
Grid {
    id: root

    property NumberPadStyle padStyle: NumberPadStyle {}
    property var keys: root.padStyle.phone
    property string clearText: "CLR"
    property int keyWidth: 118
    property int keyHeight: 70

    signal keyPressed(string key)

    columns: 3
    columnSpacing: 6
    rowSpacing: 7

    Repeater {
        model: root.keys
        delegate: CustomButton {
            readonly property bool isFunction: modelData === "\u2190" || modelData === "CLR"
            objectName: "key_" + (modelData === "\u2190" ? "back" : modelData)
            width: root.keyWidth
            height: root.keyHeight
            radius: 4
            color: isFunction ? root.padStyle.functionColor : root.padStyle.digitColor
            textColor: isFunction ? root.padStyle.functionText : root.padStyle.digitText
            borderColor: root.padStyle.border
            borderWidth: root.padStyle.borderWidth
            fontSize: 16
            font.weight: Font.Medium
            text: modelData === "CLR" ? root.clearText : modelData
            onClicked: root.keyPressed(modelData)
        }
    }
}
