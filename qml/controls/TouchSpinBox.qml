import QtQuick 2.15
import QtQuick.Controls 2.15

// A spin box whose steppers take a gloved finger: the style makes them 48 px square.
SpinBox {
    implicitHeight: Style.touchTarget

    Component.onCompleted: {
        for (const stepper of [up.indicator, down.indicator]) {
            stepper.implicitWidth = Style.touchTarget;
            stepper.implicitHeight = Style.touchTarget;
        }
    }
}
