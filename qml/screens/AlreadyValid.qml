import QtQuick 2.15
import "../controls"

ValidResult {
    icon: "image://cached/qml/images/Symbols/warning.png"
    hvIcon: "image://cached/qml/images/Symbols/warning-dark.png"
    pageColor: Style.hvWarning
    title: qsTr("ALREADY VALIDATED")
    titleSize: 24
    alreadyValid: true
    texts: ({
        remaining: qsTr("Remaining"), trips: qsTr("Trips"), balance: qsTr("Balance"),
        deducted: qsTr("Deducted"), expires: qsTr("Expires"),
        day: qsTr("day"), days: qsTr("days"), hour: qsTr("hour"), hours: qsTr("hours"),
        min: qsTr("min"), mins: qsTr("mins")
    })
}
