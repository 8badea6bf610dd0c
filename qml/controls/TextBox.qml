import QtQuick 2.15
import QtQuick.Controls.Material 2.15

// A transparent box holding one word-wrapped label.
Item {
    id: root

    property alias text: label.text
    property real textSize: 16
    property int textHAlign: Text.AlignHCenter
    property int textVAlign: Text.AlignVCenter
    property bool textBold: false
    property real textLetterSpacing: 1.0
    property real leftMargin: 0
    property real rightMargin: 0
    property alias textColor: label.color
    property alias label: label

    width: parent ? parent.width : implicitWidth
    implicitHeight: label.implicitHeight

    Text {
        id: label
        anchors.fill: parent
        anchors.leftMargin: root.leftMargin
        anchors.rightMargin: root.rightMargin
        font.family: Style.fontFamily
        font.pointSize: root.textSize
        font.bold: root.textBold
        font.letterSpacing: root.textLetterSpacing
        horizontalAlignment: root.textHAlign
        verticalAlignment: root.textVAlign
        wrapMode: Text.WordWrap
        color: Material.foreground
        // Shrinks rather than cuts when a translation runs longer than its box.
        fontSizeMode: Text.VerticalFit
        minimumPointSize: Math.min(8, root.textSize)
    }
}
