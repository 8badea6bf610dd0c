import QtQuick 2.15
import QtTest 1.15
import "qrc:/qml/controls/Urls.js" as Urls

// Urls.js: an address's password hidden from passengers.
TestCase {
    name: "UrlsJs"

    function test_maskedUrl_data() {
        return [
            { tag: "user and password", url: "mqtt://validator:obu-sim-pass@127.0.0.1:1883",
              shown: "mqtt://validator:\u2022\u2022\u2022\u2022@127.0.0.1:1883" },
            { tag: "a path after it", url: "https://u:p%40ss@obc.example:8443/a@b?c=d",
              shown: "https://u:\u2022\u2022\u2022\u2022@obc.example:8443/a@b?c=d" },
            { tag: "no password, a port", url: "http://10.0.0.2:8080/obu", shown: "http://10.0.0.2:8080/obu" },
            { tag: "user only", url: "mqtt://validator@10.0.0.2", shown: "mqtt://validator@10.0.0.2" },
            { tag: "empty password", url: "mqtt://validator:@10.0.0.2", shown: "mqtt://validator:@10.0.0.2" },
            { tag: "no scheme", url: "validator:secret@10.0.0.2", shown: "validator:secret@10.0.0.2" },
            { tag: "empty", url: "", shown: "" }
        ];
    }

    function test_maskedUrl(row) {
        compare(Urls.maskedUrl(row.url), row.shown);
    }
}
