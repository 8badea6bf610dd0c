import QtQuick 2.15
import "../controls"

ValidResult {
    icon: "image://cached/qml/images/Symbols/valid.png"
    hvIcon: "image://cached/qml/images/Symbols/valid-white.png"
    pageColor: Style.hvValid
    title: qsTr("VALID")
    titleSize: 32
    texts: ({
        remaining: qsTr("Remaining"), trips: qsTr("Trips"), balance: qsTr("Balance"),
        deducted: qsTr("Deducted"), expires: qsTr("Expires"),
        day: qsTr("day"), days: qsTr("days"), hour: qsTr("hour"), hours: qsTr("hours"),
        min: qsTr("min"), mins: qsTr("mins")
    })
}
