import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Controls.Material 2.15

// A page's scroll bar: drawn for as long as the page is longer than its view (it is cut, and goes
// on), never while everything fits; its thumb reads at 3:1 on the page like any other control.
ScrollBar {
    id: control

    property Flickable flickable: null
    readonly property bool overflows: control.flickable !== null
                                      && control.flickable.contentHeight > control.flickable.height + 1

    policy: control.overflows ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
    visible: control.overflows

    contentItem: Rectangle {
        objectName: "scrollThumb"
        implicitWidth: 6
        implicitHeight: 6
        radius: 3
        color: control.Material.theme === Material.Dark ? Style.scrollThumbDark : Style.scrollThumbLight
    }
    // No track: a pressed or hovered bar must not draw one over the whole page's height.
    background: Item {}
}
