import QtQuick 2.15
import QtQuick.Controls 2.15

// The style's button is shorter than a gloved finger needs: Style.touchTarget high.
Button {
    implicitHeight: Style.touchTarget
}
