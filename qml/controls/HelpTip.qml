import QtQuick 2.15
import QtQuick.Controls 2.15

// A control's help: shown while a mouse hovers it and, since nothing hovers on a touch screen, for
// a few seconds after a press and hold. Put inside the control it explains.
Item {
    id: root

    property alias text: tip.text
    readonly property alias shown: tip.visible
    property bool _held: false

    anchors.fill: parent

    function show() {
        root._held = true;
    }

    // A button's own long press, so that holding it for help does not also toggle it.
    Component.onCompleted: {
        if (parent && parent.pressAndHold)
            parent.pressAndHold.connect(root.show);
    }

    TapHandler {
        onLongPressed: root.show()
    }

    ToolTip {
        id: tip
        objectName: "helpTip"
        visible: (root.parent && root.parent.hovered) || root._held
        timeout: root._held ? Style.helpTipMs : -1
        onVisibleChanged: if (!visible) root._held = false
    }
}
