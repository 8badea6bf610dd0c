.pragma library

// Colours: the contrast maths behind the high-visibility pages, and the level each status of the
// technician's screens is shown in.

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
