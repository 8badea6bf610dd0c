import QtQuick 2.15
import QtQuick.Controls.Material 2.15

// Says that a table goes on below the edge it is cut at: the page's colour fades in over its
// last rows until it is scrolled to the end.
Rectangle {
    id: root

    property Flickable flickable: null
    readonly property bool overflows: root.flickable !== null
                                      && root.flickable.contentHeight > root.flickable.height + 1

    height: 48
    visible: root.overflows && !root.flickable.atYEnd
    gradient: Gradient {
        GradientStop { position: 0.0; color: "transparent" }
        GradientStop { position: 1.0; color: root.Material.background }
    }
}
