import QtQuick 2.15

ScanPage {
    frames: "qrc:/qml/images/NFC/"
    frameCount: 7
    prompt: qsTr("SCAN\nYOUR CARD")
    buttonIcon: "qrc:/qml/images/Icons/qr-code.svg"
    buttonText: qsTr("SCAN\nTICKET")
    target: "ScanBarcode"
}
