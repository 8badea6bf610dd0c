.pragma library

// The window's screens: which are which, the idle screen's frames and a result's details.

// The pages where text is typed, which only the first set-up and technicians see: the serial-number
// entry, the PIN and the settings.
function isSetUpScreen(name) {
    return name === "InitPage" || name === "Login" || name === "Settings";
}

// The technician's pages: the PIN and the settings.
function isTechnicianScreen(name) {
    return name === "Login" || name === "Settings";
}

// The result screens where the high-visibility mode paints the page in the result's colour.
function isResultScreen(name) {
    return ["Valid", "AlreadyValid", "Invalid", "Retry", "OutOfOrder", "OutOfService"].indexOf(name) >= 0;
}

// The result screens whose high-visibility page is the warning's amber, written on in dark.
function isWarningScreen(name) {
    return ["AlreadyValid", "Retry", "OutOfService"].indexOf(name) >= 0;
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
