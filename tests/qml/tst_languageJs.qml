import QtQuick 2.15
import QtTest 1.15
import "qrc:/qml/controls/Language.js" as Language

// Language.js: capitals as a Greek reader expects them.
TestCase {
    name: "LanguageJs"

    function test_upperCase_data() {
        return [
            { tag: "Greek word", text: "Γενικά", upper: "ΓΕΝΙΚΑ" },
            { tag: "ά", text: "ά", upper: "Α" },
            { tag: "έ", text: "έ", upper: "Ε" },
            { tag: "ή", text: "ή", upper: "Η" },
            { tag: "ί", text: "ί", upper: "Ι" },
            { tag: "ό", text: "ό", upper: "Ο" },
            { tag: "ύ", text: "ύ", upper: "Υ" },
            { tag: "ώ", text: "ώ", upper: "Ω" },
            { tag: "capital with tonos", text: "Άδεια Ώρα", upper: "ΑΔΕΙΑ ΩΡΑ" },
            { tag: "combining accent", text: "Καθαρισμο\u0301ς", upper: "ΚΑΘΑΡΙΣΜΟΣ" },
            { tag: "Latin word", text: "Ethernet", upper: "ETHERNET" },
            { tag: "empty", text: "", upper: "" }
        ];
    }

    // No accent is kept on a capital.
    function test_upperCase(row) {
        compare(Language.upperCase(row.text), row.upper);
    }
}
