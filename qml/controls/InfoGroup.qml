import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Controls.Material 2.15

// A titled box of label/value rows, values right-aligned. Each row: { label, value, color?, wide? };
// a wide value (an identifier too long for the value column) has a line of its own under its label.
GroupBox {
    id: root

    property var rows: []
    property real labelRatio: 0.4

    width: parent ? parent.width * Style.contentWidthRatio : 400
    font.family: Style.fontFamily
    font.pointSize: 12
    font.bold: true

    Column {
        width: parent.width
        spacing: 6

        Repeater {
            model: root.rows
            delegate: Item {
                readonly property bool wide: modelData.wide === true
                width: parent.width
                height: wide ? label.implicitHeight + value.implicitHeight
                             : Math.max(label.implicitHeight, value.implicitHeight)

                Label {
                    id: label
                    objectName: "label_" + index
                    width: parent.width * root.labelRatio
                    text: modelData.label
                    font.family: Style.fontFamily
                    font.pointSize: 11
                    font.bold: false
                    wrapMode: Text.WordWrap
                    opacity: 0.8
                }
                Label {
                    id: value
                    objectName: "value_" + index
                    anchors.right: parent.right
                    y: parent.wide ? label.implicitHeight : 0
                    width: parent.wide ? parent.width : parent.width * (1 - root.labelRatio) - 8
                    horizontalAlignment: Text.AlignRight
                    text: modelData.value === undefined || modelData.value === null ? "" : String(modelData.value)
                    color: modelData.color !== undefined ? modelData.color : Material.foreground
                    font.family: Style.fontFamily
                    font.pointSize: 11
                    font.bold: true
                    wrapMode: Text.WrapAnywhere
                    maximumLineCount: 3
                    elide: Text.ElideRight
                }
            }
        }
    }
}
