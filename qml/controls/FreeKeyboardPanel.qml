import QtQuick 2.15
import QtQuick.FreeVirtualKeyboard 1.0

// The device's keyboard plug-in.
InputPanel {
    anchors.fill: parent
}
