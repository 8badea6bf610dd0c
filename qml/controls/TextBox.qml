import QtQuick 2.15
import QtQuick.Controls.Material 2.15

// A transparent box holding one word-wrapped label.
Item {
    id: root

    property alias text: label.text
    property real textSize: 16
    // A size in pixels instead, when set: kept whatever the box, never shrunk to fit.
    property int textPixelSize: 0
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
        font: root.textPixelSize > 0
              ? Qt.font({ family: Style.fontFamily, pixelSize: root.textPixelSize, bold: root.textBold,
                          letterSpacing: root.textLetterSpacing })
              : Qt.font({ family: Style.fontFamily, pointSize: root.textSize, bold: root.textBold,
                          letterSpacing: root.textLetterSpacing })
        horizontalAlignment: root.textHAlign
        verticalAlignment: root.textVAlign
        wrapMode: Text.WordWrap
        color: Material.foreground
        // Shrinks rather than cuts when a translation runs longer than its box.
        fontSizeMode: root.textPixelSize > 0 ? Text.FixedSize : Text.VerticalFit
        minimumPointSize: Math.min(8, root.textSize)
    }
}
