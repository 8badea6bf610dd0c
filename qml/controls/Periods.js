.pragma library

// Lengths of time as a count and an untranslated unit, for the screens to translate.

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

// The wait of a PIN lock-out as a count and a unit: seconds up to two minutes, then whole minutes,
// rounded up so the wait is never shown shorter than it is.
function loginWait(secs) {
    var s = Math.max(0, Math.ceil(Number(secs) || 0));
    if (s <= 120)
        return { count: s, unit: "s" };
    return { count: Math.ceil(s / 60), unit: "min" };
}
