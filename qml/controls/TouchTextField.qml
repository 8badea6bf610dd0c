import QtQuick 2.15
import QtQuick.Controls 2.15

// The style's text field is shorter than a gloved finger needs: Style.touchTarget high.
TextField {
    implicitHeight: Style.touchTarget
}
