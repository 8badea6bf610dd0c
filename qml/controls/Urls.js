.pragma library

// Addresses with a password in them, as passengers may see them.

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
