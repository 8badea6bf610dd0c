import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Controls.Material 2.15
import "controls"
import "controls/Screens.js" as Screens

ApplicationWindow {
    id: window

    // The order of the table is the order of the pages. Each is created once: the first one shown and the
    // results (withWindow) with the window, so that a result shows at once; the others in the background
    // after the first frame.
    property var screenList: [
        { name: "InitPage", source: "qrc:/qml/screens/InitPage.qml" },
        { name: "Busy", source: "qrc:/qml/screens/Busy.qml" },
        { name: "ScanCard", source: "qrc:/qml/screens/ScanCard.qml" },
        { name: "ScanBarcode", source: "qrc:/qml/screens/ScanBarcode.qml" },
        { name: "ScanScreens", source: "qrc:/qml/screens/ScanScreens.qml" },
        { name: "Valid", source: "qrc:/qml/screens/Valid.qml", withWindow: true },
        { name: "Invalid", source: "qrc:/qml/screens/Invalid.qml", withWindow: true },
        { name: "AlreadyValid", source: "qrc:/qml/screens/AlreadyValid.qml", withWindow: true },
        { name: "Retry", source: "qrc:/qml/screens/Retry.qml", withWindow: true },
        { name: "OutOfOrder", source: "qrc:/qml/screens/OutOfOrder.qml" },
        { name: "OutOfService", source: "qrc:/qml/screens/OutOfService.qml" },
        { name: "ScreenSaver", source: "qrc:/qml/screens/ScreenSaver.qml" },
        { name: "Settings", source: "qrc:/qml/screens/settings/Main.qml", technician: true },
        { name: "Login", source: "qrc:/qml/screens/settings/Login.qml" }
    ]
    property string currentScreen: "Busy"
    // Set by the first frame; starts the background creation of the pages.
    property bool preload: false
    // Set once a set-up or technician page has been shown. Only then is the keyboard made, in the
    // background: a validator that only ever serves passengers does not keep it in memory.
    property bool setUpSeen: false
    // Set once the PIN page or the settings have been shown: only then are the settings pages (those
    // marked technician) made, in the background. Not on the serial-number entry: placed in its
    // hidden slot, the settings shell resets itself, and the reset sends down a keyboard in use there.
    property bool technicianSeen: false
    // Made at the first error, from its file only then: no passenger screen shows it, and its
    // buttons' effects are not cheap to load.
    property QtObject _errorPopup: null
    // Outside the window: what it holds is made and kept, but not drawn.
    readonly property Item _offstage: Item {}

    x: 0
    y: -1 // the device's panel needs the window one pixel above its top edge
    width: Style.windowWidth
    height: Style.windowHeight
    visible: true
    title: "Validator"
    flags: Qt.Window
    locale: Qt.locale(manager.language)
    font.family: Style.fontFamily

    onCurrentScreenChanged: {
        // A keyboard left up by one page must not cover the next.
        Qt.inputMethod.hide();
        if (Screens.isSetUpScreen(currentScreen))
            setUpSeen = true;
        if (Screens.isTechnicianScreen(currentScreen))
            technicianSeen = true;
    }

    // The first frame starts the background creation; later frames need no handler.
    Connections {
        target: window
        enabled: !window.preload
        function onFrameSwapped() {
            window.preload = true;
        }
    }

    Connections {
        target: manager
        function onScreenChanged() {
            console.info("[QML] Screen changed : " + manager.screen);
            window.currentScreen = manager.screen;
        }
        function onErrorOccured(error) {
            console.info("[QML] Error occured : " + error);
            if (!window._errorPopup)
                window._errorPopup = Qt.createComponent("controls/CustomPopup.qml").createObject(window, {
                    objectName: "errorPopup"
                });
            window._errorPopup.text = error;
            window._errorPopup.open();
        }
    }

    // In place of the style's plain background, not over it: one full-window fill less a frame.
    background: Image {
        // Through the image cache: a picture read from a file makes Qt Quick load every image
        // format plug-in (and SVG's the widgets library) before the first frame.
        source: "image://cached/qml/images/background.ppm"
        sourceSize: Qt.size(window.width, window.height)
        fillMode: Image.Stretch
        // Drawn pixel for pixel: filtering would only cost time.
        smooth: false
    }

    Repeater {
        model: window.screenList
        delegate: Loader {
            id: page
            objectName: "screen_" + modelData.name
            anchors.fill: parent
            // Kept once created; a page asked for before its background creation ends is finished at once.
            property bool created: false
            active: created || visible || modelData.withWindow === true
                    || (window.preload && (!modelData.technician || window.technicianSeen))
            asynchronous: !visible && modelData.withWindow !== true
            source: modelData.source
            visible: window.currentScreen === modelData.name
            // A page made with the window is kept out of the scene until it is shown or the first frame
            // is on screen: in it, even hidden, it would have its nodes, glyphs and textures made for the
            // first frame. It joins the scene at once after that frame, so a result still finds them made.
            readonly property bool staged: visible || window.preload
            onLoaded: {
                created = true;
                if (!staged)
                    item.parent = window._offstage;
            }
            onStagedChanged: {
                if (staged && item && item.parent !== page)
                    item.parent = page;
            }

            // The scan prompts switch between themselves without asking the manager.
            Connections {
                target: page.item
                ignoreUnknownSignals: true
                function onScreenRequested(name) {
                    window.currentScreen = name;
                }
            }
        }
    }

    Header {
        objectName: "header"
        visible: window.currentScreen !== "Settings" && window.currentScreen !== "ScreenSaver"
        language: manager.language
        locale: window.locale
        onLanguageRequested: manager.language = name
        onMagicButtonPressed: manager.setMaintenanceScreen()
    }

    Text {
        objectName: "versionText"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: 10
        anchors.bottomMargin: 10
        z: 10
        text: "v" + Qt.application.version
        font.family: Style.fontFamily
        font.pixelSize: 12
        // Over a result's colour the grey would not read.
        color: !manager.highVisibility || !Screens.isResultScreen(window.currentScreen) ? Style.versionText
               : Screens.isWarningScreen(window.currentScreen) ? Style.hvTextOn(Style.hvWarning) : Style.text
    }

    Keyboard {
        id: keyboard
        objectName: "keyboard"
        preload: window.preload && window.setUpSeen
        z: 20
    }

    // Cursor over the whole window; disabled, so it takes no touches.
    MouseArea {
        anchors.fill: parent
        z: 100
        enabled: false
        cursorShape: manager.showCursor ? Qt.ArrowCursor : Qt.BlankCursor
    }
}
