import QtQuick 2.15
import QtQuick.Window 2.15
import "Entries.js" as Entries

// The on-screen keyboard: rests below the screen and slides up while the input method is visible.
// The panel comes from whichever keyboard plug-in the device has, so screens never import one.
Item {
    id: root

    // Only for a field being typed into: a pop-up or menu that takes the focus sends it down.
    readonly property bool shown: Qt.inputMethod.visible && root.typing
    readonly property bool typing: Entries.takesTyping(Window.activeFocusItem)
    readonly property bool available: panel.status === Loader.Ready
    // Set by the window once typing may come (after its first frame, on a page where text is typed):
    // the panel is made then, in one go, or at once when asked for.
    property bool preload: true

    width: parent ? parent.width : Style.windowWidth
    height: Style.keyboardHeight
    y: root.shown ? parent.height - root.height : parent.height
    visible: y < (parent ? parent.height : Style.windowHeight)

    // Checked once the focus has settled: a field asks for the keyboard before the window names it
    // the focus item, and focus passes between two fields through no field at all.
    function _settle() {
        if (Qt.inputMethod.visible && !root.typing)
            Qt.inputMethod.hide();
    }
    onTypingChanged: Qt.callLater(root._settle)

    // Pages lay themselves out around a visible input method: it must not be up for nothing either.
    Connections {
        target: Qt.inputMethod
        function onVisibleChanged() {
            Qt.callLater(root._settle);
        }
    }

    Behavior on y {
        NumberAnimation {
            duration: Style.keyboardSlideMs
            easing.type: Easing.InOutQuad
        }
    }

    // Qt Virtual Keyboard lifts its panel out of this slot, above the pop-ups' layer, whenever the
    // focus is in a pop-up, and there the panel draws itself whatever the input method says: over
    // every dialog and menu. Out of the slot it is seen only while a field is typed into; in it,
    // as the slot slides.
    Binding {
        target: panel.item
        property: "visible"
        value: panel.item && panel.item.parent === panel ? root.visible : root.shown
    }

    Loader {
        id: panel
        objectName: "keyboardPanel"
        anchors.fill: parent
        // Made in one go, never incubated in the background: an incubated panel sized itself wrongly
        // at times (150 px high, the window left black).
        active: root.preload || root.shown
        asynchronous: false
        // Qt Virtual Keyboard where it is installed, the device's own plug-in otherwise.
        source: "VirtualKeyboardPanel.qml"
        onStatusChanged: {
            if (status === Loader.Error && source.toString().indexOf("VirtualKeyboardPanel") >= 0)
                source = "FreeKeyboardPanel.qml";
        }
    }
}
