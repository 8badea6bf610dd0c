import QtQuick 2.15

// Date above time. Three presses within a second, or a long press, raise pressAndHold:
// the hidden way into the technician's area.
Item {
    id: root

    property string dateFormat: "ddd, d MMM yyyy"
    property string timeFormat: "hh:mm:ss"
    property var locale: Qt.locale()
    property bool darkTheme: true
    property int tapWindowMs: 1000
    readonly property alias tapCount: _taps.count

    signal clicked
    signal pressAndHold

    width: 200
    height: 65

    QtObject {
        id: _taps
        property int count: 0
    }

    Column {
        anchors.right: parent.right
        anchors.rightMargin: 25
        anchors.verticalCenter: parent.verticalCenter

        Text {
            id: dateText
            anchors.right: parent.right
            font.family: Style.fontFamily
            font.pixelSize: 20
            font.weight: Font.Medium
            font.letterSpacing: 0.2
            color: root.darkTheme ? "white" : "black"
        }
        Text {
            id: timeText
            anchors.right: parent.right
            font.family: Style.fontFamily
            font.pixelSize: 42
            font.bold: true
            font.letterSpacing: 0.8
            color: dateText.color
        }
    }

    function _refresh() {
        const now = new Date();
        dateText.text = now.toLocaleDateString(root.locale, root.dateFormat);
        timeText.text = now.toLocaleTimeString(root.locale, root.timeFormat);
    }

    onLocaleChanged: _refresh()
    onDateFormatChanged: _refresh()
    onTimeFormatChanged: _refresh()

    Timer {
        interval: 1000
        repeat: true
        running: true
        triggeredOnStart: true
        onTriggered: root._refresh()
    }

    Timer {
        id: tapWindow
        interval: root.tapWindowMs
        onTriggered: {
            console.info("[QML][Clock] Press time expired : " + _taps.count + " click(s)");
            if (_taps.count > 2) {
                console.info("[QML][Clock] More than 2 taps detected within 1 sec.");
                root.pressAndHold();
            }
            _taps.count = 0;
        }
    }

    MouseArea {
        objectName: "clockArea"
        anchors.fill: parent
        onPressed: {
            _taps.count += 1;
            if (!tapWindow.running)
                tapWindow.start();
        }
        onClicked: root.clicked()
        onPressAndHold: {
            console.info("[QML][Clock] Press and hold detected");
            tapWindow.stop();
            // The press that began the hold must not count towards the next taps.
            _taps.count = 0;
            root.pressAndHold();
        }
    }
}
