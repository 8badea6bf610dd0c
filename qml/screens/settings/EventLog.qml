import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Controls.Material 2.15
import QtGraphicalEffects 1.15
import "../../controls"
import "../../controls/Language.js" as Language

// The event log, newest first, narrowed by a search text and a period.
Item {
    id: root

    readonly property var periods: ["All history", "Last hour", "Last 2 hours", "Today", "Yesterday",
        "Last week", "Last month"]
    readonly property var _locale: Qt.locale(manager.language)

    function periodText(period) {
        switch (period) {
        case "All history": return qsTr("All history");
        case "Last hour": return qsTr("Last hour");
        case "Last 2 hours": return qsTr("Last 2 hours");
        case "Today": return qsTr("Today");
        case "Yesterday": return qsTr("Yesterday");
        case "Last week": return qsTr("Last week");
        case "Last month": return qsTr("Last month");
        }
        return period;
    }

    MouseArea {
        anchors.fill: parent
        onClicked: root.forceActiveFocus()
    }

    Column {
        anchors.fill: parent
        anchors.margins: 10
        spacing: 8

        Row {
            width: parent.width
            spacing: 8

            Item {
                width: 40
                height: search.height
                Image {
                    id: searchIcon
                    anchors.centerIn: parent
                    width: 28
                    height: 28
                    source: "qrc:/qml/images/Icons/search.svg"
                    sourceSize: Qt.size(28, 28)
                    visible: false
                }
                ColorOverlay {
                    cached: true // drawn once, not on every frame
                    anchors.fill: searchIcon
                    source: searchIcon
                    color: Material.accent
                }
            }
            TouchTextField {
                id: search
                objectName: "searchField"
                width: parent.width - 40 - clear.width - 16
                placeholderText: qsTr("Search")
                inputMethodHints: Qt.ImhNoPredictiveText
                onTextChanged: eventLogManager.applyFilter(text)
                onAccepted: Qt.inputMethod.hide()
            }
            // Drawn as the field's neighbour; its touch area reaches Style.touchTarget all round.
            CustomButton {
                id: clear
                objectName: "clearButton"
                width: Math.max(Style.touchTarget, clearWidth.advanceWidth + 24)
                height: 48
                radius: 4
                color: Style.buttonSecondary
                textColor: "white"
                fontBold: true
                text: Language.upperCase(qsTr("CLEAR"))
                anchors.verticalCenter: search.verticalCenter
                TextMetrics {
                    id: clearWidth
                    font: clear.font
                    text: clear.text
                }
                onClicked: {
                    search.text = "";
                    Qt.inputMethod.hide();
                }
            }
        }

        TouchComboBox {
            id: period
            objectName: "periodBox"
            width: parent.width
            model: root.periods
            displayText: root.periodText(currentText)
            delegate: ItemDelegate {
                width: period.width
                text: root.periodText(modelData)
                highlighted: period.highlightedIndex === index
            }
            onActivated: {
                Qt.inputMethod.hide();
                eventLogManager.applyFilterPeriod(currentText);
            }
        }

        ListView {
            id: list
            objectName: "eventList"
            width: parent.width
            height: Math.min(600, parent.height - y)
            spacing: 5
            clip: true
            model: eventLogManager.data
            boundsBehavior: Flickable.StopAtBounds
            ScrollIndicator.vertical: ScrollIndicator {}
            delegate: MessageRowItem {
                width: list.width
                // Kept in English in the log; shown in the language of the moment.
                title: qsTranslate("Event", modelData.name)
                message: modelData.description
                time: modelData.timestamp ? modelData.timestamp.toLocaleString(root._locale, "dd-MMM-yy hh:mm") : ""
            }
        }
    }
}
