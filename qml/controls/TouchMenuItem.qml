import QtQuick 2.15
import QtQuick.Controls 2.15

// The style's menu row is shorter than a gloved finger needs: Style.touchTarget high.
MenuItem {
    implicitHeight: Style.touchTarget
}
