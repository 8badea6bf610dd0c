.pragma library

// The few rules that live in the window: pure functions, covered by the Qt Quick Tests.

// The header shows the flag of the language a tap switches to.
function flagFor(language) {
    return language === "el_GR" ? "image://cached/qml/images/Badges/uk.png" : "image://cached/qml/images/Badges/gr.png";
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

// The pages where text is typed, which only the first set-up and technicians see: the serial-number
// entry, the PIN and the settings.
function isSetUpScreen(name) {
    return name === "InitPage" || name === "Login" || name === "Settings";
}

// The technician's pages: the PIN and the settings.
function isTechnicianScreen(name) {
    return name === "Login" || name === "Settings";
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

// Result colours of the technician screens, as names Style maps to colours.
// Validator status: amber while it cannot validate for a known reason, red when gone.
function validatorStatusLevel(status) {
    if (status === "init" || status === "out-of-service" || status === "degraded")
        return "warning";
    if (status === "offline")
        return "error";
    return "ok";
}

// A diagnostics result: untested grey, "OK" green, any error red, anything else amber.
function diagnosticLevel(result) {
    var text = result === undefined || result === null ? "" : String(result);
    if (text === "")
        return "none";
    if (text === "OK")
        return "ok";
    if (text.indexOf("ERROR") >= 0)
        return "error";
    return "warning";
}

// Network rows are coloured by their title; other rows keep the text colour ("normal").
function networkLevel(title, value) {
    if (title === "Connection State" || title === "State") {
        if (value === "Connected")
            return "ok";
        return value === "Disconnected" ? "error" : "warning";
    }
    if (title === "Connectivity") {
        if (value === "Full")
            return "ok";
        return value === "Portal" || value === "Limited" ? "warning" : "error";
    }
    return "normal";
}

function updateStatusLevel(status) {
    switch (status) {
    case "Disconnected": return "error";
    case "Ready to install": return "ok";
    case "Downloading":
    case "Installing": return "warning";
    default: return "normal";
    }
}

// An IPv4 entry: empty, or four numbers 0-255 without leading zeros.
function isIPv4Entry(text) {
    return text === "" || /^((25[0-5]|(2[0-4]|1\d|[1-9]|)\d)\.?\b){4}$/.test(text);
}

// The first reason the Ethernet settings cannot be saved, or "" when they can. Checked in
// this order so the technician sees the most basic mistake first.
function ethernetError(mode, address, mask, gateway, dns0, dns1) {
    if (mode === "auto")
        return "";
    if (address === "")
        return "addressEmpty";
    if (mask === "")
        return "maskEmpty";
    if (!isIPv4Entry(address))
        return "address";
    if (!isIPv4Entry(mask))
        return "mask";
    if (!isIPv4Entry(gateway))
        return "gateway";
    if (!isIPv4Entry(dns0))
        return "dns0";
    if (!isIPv4Entry(dns1))
        return "dns1";
    return "";
}

// The number pad: a digit appends, the back arrow removes the last character, CLR clears.
function padInput(text, key) {
    if (key === "\u2190")
        return text.slice(0, -1);
    if (key === "CLR")
        return "";
    return text + key;
}

// The wait of a PIN lock-out as a count and a unit: seconds up to two minutes, then whole minutes,
// rounded up so the wait is never shown shorter than it is.
function loginWait(secs) {
    var s = Math.max(0, Math.ceil(Number(secs) || 0));
    if (s <= 120)
        return { count: s, unit: "s" };
    return { count: Math.ceil(s / 60), unit: "min" };
}

// The flag beside a locale's language name on the region screen.
function localeFlag(language) {
    return language === "el_GR" ? "qrc:/qml/images/Flags/gr.png" : "qrc:/qml/images/Flags/uk.png";
}

// Where the password of an address lies ("mqtt://user:secret@host:port"): the part of the
// authority's user information after its first colon, up to the authority's last "@".
// null when there is none.
function urlPasswordRange(url) {
    const text = String(url);
    const scheme = text.indexOf("://");
    if (scheme < 0)
        return null;
    const start = scheme + 3;
    let end = text.length;
    for (const stop of ["/", "?", "#"]) {
        const i = text.indexOf(stop, start);
        if (i >= 0 && i < end)
            end = i;
    }
    const at = text.lastIndexOf("@", end - 1);
    if (at < start)
        return null;
    const colon = text.indexOf(":", start);
    if (colon < 0 || colon >= at || colon + 1 === at)
        return null;
    return { start: colon + 1, end: at };
}

// An address as passengers may see it: its password, if any, as four dots.
function maskedUrl(url) {
    const text = String(url);
    const range = urlPasswordRange(text);
    return range ? text.substring(0, range.start) + "\u2022\u2022\u2022\u2022" + text.substring(range.end) : text;
}

// An item that takes typed text: a text field or area, or an editable spin box's text, not read-only.
function takesTyping(item) {
    return !!item && item.inputMethodHints !== undefined && item.cursorPosition !== undefined && !item.readOnly;
}

// Capitals as a Greek reader expects them: without the accents that lower case carries
// ("Γενικά" becomes "ΓΕΝΙΚΑ", not "ΓΕΝΙΚΆ"). The style's own all-capitals keeps them.
function upperCase(text) {
    const plain = { "\u0386": "\u0391", "\u0388": "\u0395", "\u0389": "\u0397", "\u038A": "\u0399",
                    "\u038C": "\u039F", "\u038E": "\u03A5", "\u038F": "\u03A9" };
    return String(text).toUpperCase().replace(/[\u0386\u0388-\u038A\u038C\u038E\u038F]/g,
                                              function (c) { return plain[c]; }).replace(/\u0301/g, "");
}

// The result screens where the high-visibility mode paints the page in the result's colour.
function isResultScreen(name) {
    return ["Valid", "AlreadyValid", "Invalid", "Retry", "OutOfOrder", "OutOfService"].indexOf(name) >= 0;
}

// Channels 0..255 of a colour given as "#rrggbb" or a QML colour.
function _channels(colour) {
    const hex = String(colour).replace("#", "");
    const rgb = hex.length === 8 ? hex.substring(2) : hex; // "#aarrggbb"
    return [0, 2, 4].map(function (i) { return parseInt(rgb.substring(i, i + 2), 16); });
}

function _hex(channels) {
    return "#" + channels.map(function (c) { return (c < 16 ? "0" : "") + c.toString(16); }).join("");
}

// Relative luminance as the accessibility guidelines define it (0 black .. 1 white).
function luminance(colour) {
    const lin = _channels(colour).map(function (c) {
        const s = c / 255;
        return s <= 0.04045 ? s / 12.92 : Math.pow((s + 0.055) / 1.055, 2.4);
    });
    return 0.2126 * lin[0] + 0.7152 * lin[1] + 0.0722 * lin[2];
}

// Contrast ratio of two colours, 1..21, whichever is lighter.
function contrast(a, b) {
    const la = luminance(a), lb = luminance(b);
    return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05);
}

// The colour as "#rrggbb", darkened just enough for white text on it to reach the ratio; its channels
// keep their proportions, so the hue stays. A colour dark enough already comes back as it is.
function darkenedUnderWhite(colour, ratio) {
    const channels = _channels(colour);
    const scaled = function (f) { return channels.map(function (c) { return Math.floor(c * f); }); };
    if (contrast("#ffffff", _hex(channels)) >= ratio)
        return _hex(channels);
    let low = 0, high = 1; // low always reaches the ratio, high never does
    for (let i = 0; i < 24; ++i) {
        const mid = (low + high) / 2;
        if (contrast("#ffffff", _hex(scaled(mid))) >= ratio)
            low = mid;
        else
            high = mid;
    }
    return _hex(scaled(low));
}
