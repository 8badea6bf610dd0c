import QtQuick 2.15
import QtQuick.Controls 2.15

// The style's switch takes touches over less than a gloved finger needs: Style.touchTarget square.
Switch {
    implicitHeight: Style.touchTarget
    implicitWidth: Style.touchTarget
}
