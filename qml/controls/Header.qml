import QtQuick 2.15
import "Language.js" as Language

// Language button on the left, clock on the right; the clock hides the technician's entry.
Item {
    id: root

    property string language
    property var locale: Qt.locale()

    signal languageRequested(string name)
    signal magicButtonPressed

    width: parent ? parent.width : Style.windowWidth
    height: Style.headerHeight

    RoundButton {
        objectName: "languageButton"
        anchors.left: parent.left
        anchors.leftMargin: 30
        anchors.verticalCenter: parent.verticalCenter
        radius: 35
        icon: Language.flagFor(root.language)
        onClicked: root.languageRequested(Language.nextLanguage(root.language))
    }

    Clock {
        objectName: "clock"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        dateFormat: "dd-MMM-yyyy"
        timeFormat: "hh:mm"
        locale: root.locale
        onClicked: console.info("[QML] Clock tapped.")
        onPressAndHold: root.magicButtonPressed()
    }
}
