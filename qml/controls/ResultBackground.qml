import QtQuick 2.15

// The page under the header in the result's colour (high-visibility mode only).
Rectangle {
    objectName: "resultBackground"
    anchors.fill: parent
    anchors.topMargin: Style.headerHeight
}
