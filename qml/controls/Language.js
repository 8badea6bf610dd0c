.pragma library

// The two languages of the window and how Greek is written in capitals.

// The header shows the flag of the language a tap switches to.
function flagFor(language) {
    return language === "el_GR" ? "image://cached/qml/images/Badges/uk.png" : "image://cached/qml/images/Badges/gr.png";
}

function nextLanguage(language) {
    return language === "el_GR" ? "en_IE" : "el_GR";
}

// The flag beside a locale's language name on the region screen.
function localeFlag(language) {
    return language === "el_GR" ? "qrc:/qml/images/Flags/gr.png" : "qrc:/qml/images/Flags/uk.png";
}

// Capitals as a Greek reader expects them: without the accents that lower case carries
// ("Γενικά" becomes "ΓΕΝΙΚΑ", not "ΓΕΝΙΚΆ"). The style's own all-capitals keeps them.
function upperCase(text) {
    const plain = { "\u0386": "\u0391", "\u0388": "\u0395", "\u0389": "\u0397", "\u038A": "\u0399",
                    "\u038C": "\u039F", "\u038E": "\u03A5", "\u038F": "\u03A9" };
    return String(text).toUpperCase().replace(/[\u0386\u0388-\u038A\u038C\u038E\u038F]/g,
                                              function (c) { return plain[c]; }).replace(/\u0301/g, "");
}
