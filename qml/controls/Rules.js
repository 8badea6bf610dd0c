.pragma library

// The few rules that live in the window: pure functions, covered by the Qt Quick Tests.

// The header shows the flag of the language a tap switches to.
function flagFor(language) {
    return language === "el_GR" ? "qrc:/qml/images/Flags/uk.png" : "qrc:/qml/images/Flags/gr.png";
}

function nextLanguage(language) {
    return language === "el_GR" ? "en_IE" : "el_GR";
}

// Remaining period as a count and an untranslated unit ("day", "days", "hour", ...).
function remainingPeriod(minutes) {
    var m = Number(minutes) || 0;
    var count, one, many;
    if (m > 1440) {
        count = Math.round(m / 1440);
        one = "day";
        many = "days";
    } else if (m > 120) {
        count = Math.round(m / 60);
        one = "hour";
        many = "hours";
    } else {
        count = m;
        one = "min";
        many = "mins";
    }
    return { count: count, unit: count === 1 ? one : many };
}

// One letter C or K followed by exactly eight digits.
function isSerialNumber(text) {
    return /^[CK][0-9]{8}$/.test(text);
}

// The idle screen's animation: mode 0 shows the card frames, mode 1 the ticket frames.
var cardMode = 0;
var ticketMode = 1;

function lastFrame(mode) {
    return mode === cardMode ? 6 : 8;
}

// One 300 ms tick. Without a switch interval the sequences alternate by themselves and the
// last frame of each is never shown; with one, each sequence loops until the switch timer flips it.
function nextAnimationStep(mode, index, animSwitchSec) {
    if (animSwitchSec > 0)
        return { mode: mode, index: index >= lastFrame(mode) ? 0 : index + 1 };
    var next = index + 1;
    if (next >= lastFrame(mode))
        return { mode: 1 - mode, index: 0 };
    return { mode: mode, index: next };
}

// Which detail grid a result screen shows for a transaction type.
function detailGrid(type, alreadyValid) {
    switch (type) {
    case 0: return "barcode";
    case 5: return "journeys";
    case 16: return alreadyValid ? "none" : "journeys";
    case 12: return "journeys";
    case 14: return "transferPurse";
    case 8: return "period";
    case 2: return "purse";
    case 15: return alreadyValid ? "none" : "purse";
    default: return "none";
    }
}
