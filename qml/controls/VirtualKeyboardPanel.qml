import QtQuick 2.15
import QtQuick.VirtualKeyboard 2.15

// Qt Virtual Keyboard, given the full height of its slot: the panel's height follows its width,
// so the style is told a taller design instead of stretching the drawn keys.
InputPanel {
    id: root

    width: parent ? parent.width : 480
    anchors.bottom: parent ? parent.bottom : undefined

    function _fitHeight() {
        const style = root.keyboard ? root.keyboard.style : null;
        if (!style || !parent || root.width <= 0)
            return;
        style.keyboardDesignHeight = Math.round(style.keyboardDesignWidth * parent.height / root.width);
    }

    Component.onCompleted: _fitHeight()
    onWidthChanged: _fitHeight()
}
