import QtQuick 2.15
import QtQuick.Controls 2.15

// The style's combo box is shorter than a gloved finger needs: Style.touchTarget high.
ComboBox {
    implicitHeight: Style.touchTarget
}
