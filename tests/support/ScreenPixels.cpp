#include "support/ScreenPixels.h"

#include <cstdlib>

namespace {

const QColor kValid(0x41, 0xb9, 0x87);
const QColor kWarning(0xfc, 0xdb, 0x03);
const QColor kError(0xdb, 0x4a, 0x37);
const QColor kAccent(0x00, 0xad, 0xd7);
const QColor kBlack(0, 0, 0);

// Where the result symbol sits on "Valid", "AlreadyValid", "Invalid" and "Retry".
const QRect kSymbol(100, 120, 280, 240);
// Inside the warning triangle, left of its mark; the hole of the retry arrow's ring.
const QRect kSymbolCentre(190, 240, 30, 50);
// The base of the out-of-order triangle, below where the invalid cross ends.
const QRect kTriangleBase(100, 360, 280, 35);

// The share of the pixels of `rect` (within the capture) for which `test` holds.
template <typename Test> double shareWhere(const QImage& capture, const QRect& rect, Test test)
{
    const QRect area = rect.intersected(capture.rect());
    if (area.isEmpty())
        return 0;
    int hits = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (test(capture.pixel(x, y)))
                ++hits;
        }
    }
    return double(hits) / (area.width() * area.height());
}

} // namespace

double ScreenPixels::share(const QImage& capture, const QRect& rect, const QColor& colour, int tolerance)
{
    return shareWhere(capture, rect, [&](QRgb p) {
        return std::abs(qRed(p) - colour.red()) <= tolerance &&
               std::abs(qGreen(p) - colour.green()) <= tolerance &&
               std::abs(qBlue(p) - colour.blue()) <= tolerance;
    });
}

double ScreenPixels::lightShare(const QImage& capture, const QRect& rect, int level)
{
    return shareWhere(capture, rect,
                      [level](QRgb p) { return qRed(p) > level && qGreen(p) > level && qBlue(p) > level; });
}

double ScreenPixels::difference(const QImage& a, const QImage& b, const QRect& rect)
{
    const QRect area = rect.intersected(a.rect()).intersected(b.rect());
    if (area.isEmpty())
        return 0;
    qint64 sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum +=
                std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    return double(sum) / (3.0 * area.width() * area.height());
}

QString ScreenPixels::screenOf(const QImage& capture)
{
    if (capture.isNull())
        return QString();
    // The screen saver alone has no background image: black from edge to edge around its logo.
    if (share(capture, QRect(0, 0, 480, 100), kBlack, 4) > 0.95 &&
        share(capture, QRect(0, 680, 480, 80), kBlack, 4) > 0.95)
        return QStringLiteral("ScreenSaver");
    // The settings area alone has the accent title bar across the top.
    if (share(capture, QRect(0, 5, 480, 60), kAccent) > 0.6)
        return QStringLiteral("Settings");
    // The PIN pad: black keys "1" and "9" (their digits are small).
    if (share(capture, QRect(62, 319, 108, 60), kBlack, 8) > 0.7 &&
        share(capture, QRect(310, 473, 108, 60), kBlack, 8) > 0.7)
        return QStringLiteral("Login");
    if (share(capture, kSymbol, kValid) > 0.08)
        return QStringLiteral("Valid");
    if (share(capture, kSymbol, kWarning) > 0.08) {
        const double centre = share(capture, kSymbolCentre, kWarning);
        if (centre > 0.5)
            return QStringLiteral("AlreadyValid");
        if (centre < 0.05)
            return QStringLiteral("Retry");
    }
    if (share(capture, kTriangleBase, kError) > 0.3)
        return QStringLiteral("OutOfOrder");
    if (share(capture, kSymbol, kError) > 0.05)
        return QStringLiteral("Invalid");
    // The serial-number entry: the wide SAVE button below the field, teal when it acts and flat
    // grey when it does not.
    const QRect save(100, 545, 280, 40);
    if (share(capture, save, QColor(0, 150, 188), 45) + share(capture, save, QColor(0x3d, 0x3d, 0x3d), 8) >
        0.6)
        return QStringLiteral("InitPage");
    // Busy: the accent spinner alone in the middle, no art above it.
    if (share(capture, QRect(190, 195, 100, 100), kAccent, 40) > 0.05 &&
        lightShare(capture, QRect(90, 110, 300, 80)) < 0.005)
        return QStringLiteral("Busy");
    // Idle: the card or ticket art in the middle and the prompt in white on the right.
    if (lightShare(capture, QRect(90, 110, 300, 330)) > 0.04 &&
        lightShare(capture, QRect(330, 150, 135, 170)) > 0.02)
        return QStringLiteral("ScanScreens");
    return QString();
}
