import QtQuick 2.15
import QtQuick.Controls 2.15

// A 0-100 slider that reports its value once, when the finger lifts, and shows the percentage
// over the handle while it is held.
Slider {
    implicitHeight: Style.touchTarget
    id: root

    readonly property int percent: Math.round(root.value)

    signal committed(int value)

    from: 0
    to: 100
    stepSize: 1
    snapMode: Slider.SnapAlways
    onPressedChanged: {
        if (!root.pressed)
            root.committed(root.percent);
    }

    ToolTip {
        parent: root.handle
        visible: root.pressed
        text: root.percent + "%"
    }
}
