import QtQuick 2.15
import QtQuick.Controls.Material 2.15

// Two labelled values under a result: the left one left-aligned, the right one right-aligned.
// With no right label the left pair is centred on its own.
Item {
    id: root

    property string leftLabel
    property string leftValue
    property bool leftBold: true
    property string rightLabel
    property string rightValue
    property bool rightBold: true
    // Larger, all bold and all in one colour (white, or dark on amber), over the result's colour.
    property bool highVisibility: false
    property color hvTextColor: Style.text

    readonly property bool _single: root.rightLabel === ""

    width: parent ? parent.width : Style.windowWidth
    height: Style.gridLabelHeight + Style.gridValueHeight

    Column {
        anchors.left: parent.left
        anchors.leftMargin: root._single ? 0 : Style.sideMargin
        anchors.right: root._single ? parent.right : parent.horizontalCenter
        anchors.rightMargin: root._single ? 0 : 5

        TextBox {
            objectName: "leftLabel"
            height: Style.gridLabelHeight
            text: root.leftLabel
            textSize: Style.gridLabelPt
            textPixelSize: root.highVisibility ? Style.hvGridLabelPx : 0
            textHAlign: root._single ? Text.AlignHCenter : Text.AlignLeft
            textColor: root.highVisibility ? root.hvTextColor : Style.textDim
        }
        TextBox {
            objectName: "leftValue"
            height: Style.gridValueHeight
            text: root.leftValue
            textSize: Style.gridValuePt
            textPixelSize: root.highVisibility ? Style.hvGridValuePx : 0
            textBold: root.leftBold || root.highVisibility
            textColor: root.highVisibility ? root.hvTextColor : Material.foreground
            textHAlign: root._single ? Text.AlignHCenter : Text.AlignLeft
            textVAlign: Text.AlignTop
        }
    }

    Column {
        visible: !root._single
        anchors.left: parent.horizontalCenter
        anchors.leftMargin: 5
        anchors.right: parent.right
        anchors.rightMargin: Style.sideMargin

        TextBox {
            objectName: "rightLabel"
            height: Style.gridLabelHeight
            text: root.rightLabel
            textSize: Style.gridLabelPt
            textPixelSize: root.highVisibility ? Style.hvGridLabelPx : 0
            textHAlign: Text.AlignRight
            textColor: root.highVisibility ? root.hvTextColor : Style.textDim
        }
        TextBox {
            objectName: "rightValue"
            height: Style.gridValueHeight
            text: root.rightValue
            textSize: Style.gridValuePt
            textPixelSize: root.highVisibility ? Style.hvGridValuePx : 0
            textBold: root.rightBold || root.highVisibility
            textColor: root.highVisibility ? root.hvTextColor : Material.foreground
            textHAlign: Text.AlignRight
            textVAlign: Text.AlignTop
        }
    }
}
