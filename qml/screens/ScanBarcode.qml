import QtQuick 2.15

ScanPage {
    frames: "qrc:/qml/images/Barcode/"
    frameCount: 9
    prompt: qsTr("SCAN YOUR\nTICKET")
    buttonIcon: "qrc:/qml/images/Icons/nfc.svg"
    buttonText: qsTr("SCAN\nCARD")
    target: "ScanCard"
}
