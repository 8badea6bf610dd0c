.pragma library

// What is typed on the device: the serial number, the PIN pad, the Ethernet addresses, and which
// items take typing at all.

// One letter C or K followed by exactly eight digits.
function isSerialNumber(text) {
    return /^[CK][0-9]{8}$/.test(text);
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

// An item that takes typed text: a text field or area, or an editable spin box's text, not read-only.
function takesTyping(item) {
    return !!item && item.inputMethodHints !== undefined && item.cursorPosition !== undefined && !item.readOnly;
}
