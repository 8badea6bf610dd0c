import QtQuick 2.15

// A symbol filling its row's width, tinted in one colour ("transparent" keeps the drawn colours).
Item {
    id: root

    property url icon
    property size iconSize: Qt.size(250, 250)
    property color iconColor: "#41b987"

    readonly property bool _tinted: root.iconColor.a > 0

    width: parent ? parent.width : root.iconSize.width
    height: root.iconSize.height

    Image {
        id: image
        anchors.centerIn: parent
        width: root.iconSize.width
        height: root.iconSize.height
        source: root.icon
        sourceSize: root.iconSize
        fillMode: Image.PreserveAspectFit
        smooth: true
        visible: !root._tinted
    }

    // Made only for a tint: a symbol already in its colour costs no effect.
    Loader {
        anchors.fill: image
        active: root._tinted
        source: "ImageTint.qml"
        onLoaded: {
            item.source = image;
            item.color = Qt.binding(function () { return root.iconColor; });
        }
    }
}
