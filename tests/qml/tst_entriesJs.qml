import QtQuick 2.15
import QtTest 1.15
import "qrc:/qml/controls/Entries.js" as Entries

// Entries.js: what may be typed for the serial number and the Ethernet addresses.
TestCase {
    name: "EntriesJs"

    // One letter C or K, then eight digits.
    function test_serialNumber_data() {
        return [
            { tag: "K and eight digits", text: "K12345678", valid: true },
            { tag: "C and eight digits", text: "C12345678", valid: true },
            { tag: "seven digits", text: "K1234567", valid: false },
            { tag: "nine digits", text: "K123456789", valid: false },
            { tag: "other letter", text: "X12345678", valid: false },
            { tag: "two letters", text: "CK12345678", valid: false },
            { tag: "punctuation for the letter", text: ",12345678", valid: false },
            { tag: "empty", text: "", valid: false }
        ];
    }

    function test_serialNumber(row) {
        compare(Entries.isSerialNumber(row.text), row.valid);
    }

    function test_ipv4Entry_data() {
        return [
            { tag: "address", text: "192.168.1.10", valid: true },
            { tag: "empty", text: "", valid: true },
            { tag: "lowest and highest", text: "0.0.0.0", valid: true },
            { tag: "broadcast", text: "255.255.255.255", valid: true },
            { tag: "number above 255", text: "192.168.1.256", valid: false },
            { tag: "leading zero", text: "01.2.3.4", valid: false },
            { tag: "three numbers", text: "10.0.0", valid: false },
            { tag: "five numbers", text: "10.0.0.1.2", valid: false },
            { tag: "trailing dot", text: "10.0.0.1.", valid: false },
            { tag: "host name", text: "gateway.local", valid: false }
        ];
    }

    function test_ipv4Entry(row) {
        compare(Entries.isIPv4Entry(row.text), row.valid);
    }
}
