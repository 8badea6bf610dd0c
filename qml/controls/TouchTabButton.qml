import QtQuick 2.15
import QtQuick.Controls 2.15

// The style's tab is shorter than a gloved finger needs: Style.touchTarget high.
TabButton {
    implicitHeight: Style.touchTarget
}
