import QtQuick 2.15

Rectangle {
    color: manager.screenSaverBg

    Image {
        anchors.centerIn: parent
        width: 300
        height: 300
        source: manager.screenSaverImg
        sourceSize: Qt.size(300, 300)
        fillMode: Image.PreserveAspectFit
        // A picture from the file system is read off the GUI thread (the manager hands it to the
        // "picture" provider, which opens nothing but a regular file).
        asynchronous: true
    }
}
