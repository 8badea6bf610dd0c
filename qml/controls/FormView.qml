import QtQuick 2.15
import QtQuick.Window 2.15

// A scrolling form that keeps the field being typed into above the on-screen keyboard, and ends
// typing when the technician taps beside the fields.
Flickable {
    id: root

    readonly property bool keyboardShown: Qt.inputMethod.visible

    // Scrolls just enough for the item to sit above the keyboard (or inside the view without it).
    function ensureVisible(item) {
        if (!item || !root._contains(item))
            return;
        const top = item.mapToItem(root.contentItem, 0, 0).y;
        const bottom = top + item.height;
        let visibleBottom = root.height;
        if (root.keyboardShown && root.Window.window) {
            const keyboardTop = root.mapFromItem(null, 0, root.Window.height - Style.keyboardHeight).y;
            visibleBottom = Math.min(visibleBottom, keyboardTop);
        }
        const margin = 10;
        if (bottom - root.contentY > visibleBottom - margin)
            root.contentY = bottom - visibleBottom + margin;
        else if (top < root.contentY)
            root.contentY = Math.max(0, top - margin);
    }

    function _contains(item) {
        for (let p = item; p; p = p.parent) {
            if (p === root.contentItem)
                return true;
        }
        return false;
    }

    contentWidth: width
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    // Room to scroll the lowest field above the keyboard.
    bottomMargin: root.keyboardShown ? Style.keyboardHeight : 0

    Connections {
        target: Qt.inputMethod
        function onVisibleChanged() {
            if (Qt.inputMethod.visible && root.Window.window)
                root.ensureVisible(root.Window.window.activeFocusItem);
        }
    }
    Connections {
        target: root.Window.window
        ignoreUnknownSignals: true
        function onActiveFocusItemChanged() {
            if (root.keyboardShown)
                root.ensureVisible(root.Window.window.activeFocusItem);
        }
    }

    // Behind the form: a tap beside the fields takes the focus from them and hides the keyboard.
    MouseArea {
        z: -1
        width: root.width
        height: Math.max(root.height, root.contentHeight)
        onClicked: {
            root.forceActiveFocus();
            Qt.inputMethod.hide();
        }
    }
}
