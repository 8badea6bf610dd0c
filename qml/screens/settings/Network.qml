import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Controls.Material 2.15
import "../../controls"
import "../../controls/Colours.js" as Colours
import "../../controls/Language.js" as Language

// The network as the network service reports it: the primary connection, and the wired interface
// with the way to its configuration.
Item {
    id: root

    readonly property int rowSpacing: 15
    readonly property int headingPt: 12
    readonly property real configureHeight: Math.round(height * 0.1)
    readonly property int configureBottomMargin: 50

    readonly property var _primary: network.primaryConnection
    readonly property var _ethernet: network.ethernet

    // Rows as the title's source text and the value; the colour rule goes by the source text.
    readonly property var generalRows: [
        { key: "Connection State", value: network.connectionState },
        { key: "Connectivity", value: network.connectivity },
        { key: "Hostname", value: network.hostname },
        { key: "Connection Type", value: root._primary.type },
        { key: "Interface", value: root._primary.interface },
        { key: "IPv4 Address", value: root._primary.ipv4.address },
        { key: "IPv4 Netmask", value: root._primary.ipv4.mask },
        { key: "IPv4 Gateway", value: root._primary.ipv4.gateway },
        { key: "IPv4 DNS", value: root._primary.ipv4.dns0 }
    ]
    readonly property var ethernetRows: [
        { key: "State", value: root._ethernet.state },
        { key: "IPv4 Address", value: root._ethernet.ipv4.address },
        { key: "IPv4 Netmask", value: root._ethernet.ipv4.mask },
        { key: "IPv4 Gateway", value: root._ethernet.ipv4.gateway },
        { key: "IPv4 DNS#0", value: root._ethernet.ipv4.dns0 },
        { key: "IPv4 DNS#1", value: root._ethernet.ipv4.dns1 },
        { key: "MAC", value: root._ethernet.mac },
        { key: "Interface", value: root._ethernet.interface },
        { key: "State Change Reason", value: root._ethernet.reason }
    ]

    function rowTitle(key) {
        switch (key) {
        case "Connection State": return qsTr("Connection State");
        case "Connectivity": return qsTr("Connectivity");
        case "Hostname": return qsTr("Hostname");
        case "Connection Type": return qsTr("Connection Type");
        case "Interface": return qsTr("Interface");
        case "IPv4 Address": return qsTr("IPv4 Address");
        case "IPv4 Netmask": return qsTr("IPv4 Netmask");
        case "IPv4 Gateway": return qsTr("IPv4 Gateway");
        case "IPv4 DNS": return qsTr("IPv4 DNS");
        case "State": return qsTr("State");
        case "IPv4 DNS#0": return qsTr("IPv4 DNS#0");
        case "IPv4 DNS#1": return qsTr("IPv4 DNS#1");
        case "MAC": return qsTr("MAC");
        case "State Change Reason": return qsTr("State Change Reason");
        }
        return key;
    }

    function rowColor(key, value) {
        return Style.levelColor(Colours.networkLevel(key, value), Material.foreground);
    }

    TabBar {
        id: tabs
        objectName: "networkTabs"
        width: parent.width
        currentIndex: pages.currentIndex

        TouchTabButton {
            objectName: "generalTab"
            text: Language.upperCase(qsTr("General"))
            font.capitalization: Font.MixedCase
        }
        TouchTabButton {
            objectName: "ethernetTab"
            text: Language.upperCase(qsTr("Ethernet"))
            font.capitalization: Font.MixedCase
        }
    }

    SwipeView {
        id: pages
        objectName: "networkPages"
        anchors.top: tabs.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        currentIndex: tabs.currentIndex
        clip: true

        Item {
            objectName: "generalPage"

            Flickable {
                anchors.fill: parent
                contentHeight: general.height + 40
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollIndicator.vertical: ScrollIndicator {}

                Column {
                    id: general
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 20
                    width: root.width * Style.contentWidthRatio
                    spacing: root.rowSpacing

                    Label {
                        text: qsTr("Primary Connection")
                        color: Material.accent
                        font.family: Style.fontFamily
                        font.pointSize: root.headingPt
                    }
                    Repeater {
                        model: root.generalRows
                        delegate: ValueRow {
                            objectName: "general_" + modelData.key
                            title: root.rowTitle(modelData.key)
                            value: modelData.value === undefined ? "" : modelData.value
                            valueColor: root.rowColor(modelData.key, modelData.value)
                        }
                    }
                }
            }
        }

        Item {
            objectName: "ethernetPage"

            Flickable {
                anchors.fill: parent
                anchors.bottomMargin: root.configureHeight + root.configureBottomMargin + 10
                contentHeight: ethernet.height + 40
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollIndicator.vertical: ScrollIndicator {}

                Column {
                    id: ethernet
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 20
                    width: root.width * Style.contentWidthRatio
                    spacing: root.rowSpacing

                    Label {
                        text: qsTr("Connection State")
                        color: Material.accent
                        font.family: Style.fontFamily
                        font.pointSize: root.headingPt
                    }
                    Repeater {
                        model: root.ethernetRows
                        delegate: ValueRow {
                            objectName: "ethernet_" + modelData.key
                            title: root.rowTitle(modelData.key)
                            value: modelData.value === undefined ? "" : modelData.value
                            valueColor: root.rowColor(modelData.key, modelData.value)
                        }
                    }
                }
            }

            CustomButton {
                objectName: "configureButton"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: root.configureBottomMargin
                width: parent.width * Style.contentWidthRatio
                height: root.configureHeight
                radius: 4
                color: Material.accent
                textColor: Style.accentText
                fontSize: 16
                fontBold: true
                letterSpacing: 1.2
                text: qsTr("Configure")
                onClicked: root.StackView.view.push("qrc:/qml/screens/settings/EthernetConfig.qml")
            }
        }
    }
}
