import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Controls.Material 2.15

// A title on the left half and its value on the right half, both wrapping rather than cut.
Item {
    id: root

    property alias title: titleLabel.text
    property alias value: valueLabel.text
    property color valueColor: Material.foreground
    // The value is a text of this program's (translated), not the service's own words.
    property bool programText: false
    readonly property alias valueItem: valueLabel

    width: parent ? parent.width : 384
    implicitHeight: Math.max(titleLabel.implicitHeight, valueLabel.implicitHeight)

    Label {
        id: titleLabel
        width: parent.width / 2 - 5
        font.family: Style.fontFamily
        font.pointSize: 11
        wrapMode: Text.WordWrap
        opacity: 0.8
    }
    Label {
        id: valueLabel
        // A service's words are shown as it reports them, untranslated.
        objectName: root.programText ? "programValue" : "serviceValue"
        anchors.right: parent.right
        width: parent.width / 2 - 5
        horizontalAlignment: Text.AlignRight
        color: root.valueColor
        font.family: Style.fontFamily
        font.pointSize: 11
        font.bold: true
        // A service's identifiers may break anywhere; this program's words break between words.
        wrapMode: root.programText ? Text.WordWrap : Text.WrapAnywhere
    }
}
