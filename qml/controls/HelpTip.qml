import QtQuick 2.15
import QtQuick.Controls 2.15

// A control with its help: shown while a mouse hovers the control and, since nothing hovers on a
// touch screen, for a few seconds after a press and hold on it. The control is the item's child and
// fills it: a spin box keeps its presses to itself, so the finger is watched from over it, passively.
Item {
    id: root

    property alias text: tip.text
    readonly property alias shown: tip.visible
    // The control explained, declared inside this item.
    property Item control: null
    property bool _held: false
    // A button says itself when it is held (and then is not toggled on release).
    readonly property bool _ownHold: !!control && !!control.pressAndHold

    implicitWidth: control ? control.implicitWidth : 0
    implicitHeight: control ? control.implicitHeight : 0

    function show() {
        root._held = true;
    }

    // A button's own long press, so that holding it for help does not also toggle it.
    onControlChanged: {
        if (control && control.pressAndHold)
            control.pressAndHold.connect(root.show);
    }

    Item {
        anchors.fill: parent
        z: 1
        PointHandler {
            id: finger
        }
    }

    Timer {
        running: finger.active && !root._ownHold
        interval: Qt.styleHints.mousePressAndHoldInterval
        onTriggered: root.show()
    }

    ToolTip {
        id: tip
        objectName: "helpTip"
        visible: (root.control && root.control.hovered) || root._held
        timeout: root._held ? Style.helpTipMs : -1
        onVisibleChanged: if (!visible) root._held = false
    }
}
