import QtQuick 2.15

// A round lamp: its colour while lit, a dark grey with a faint rim while not.
Rectangle {
    id: root

    property bool lit: false
    property color litColor: Style.levelOk

    implicitWidth: 30
    implicitHeight: 30
    radius: Math.min(width, height) / 2
    color: root.lit ? root.litColor : "#424242"
    border.width: 1
    border.color: root.lit ? Qt.lighter(root.litColor, 1.3) : "#757575"
}
