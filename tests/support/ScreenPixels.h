#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

// Tells which screen a capture of the 480 x 800 window shows from colours and regions that only
// that screen has: the result symbols, the PIN pad's black keys, the settings title bar, the
// screen saver's black, the idle prompt. Knows nothing of the program's objects.
class ScreenPixels
{
public:
    // The screen's name as the program calls it, or "" when no signature matches.
    static QString screenOf(const QImage& capture);
    // Share (0..1) of the pixels in rect within `tolerance` (per channel) of colour.
    static double share(const QImage& capture, const QRect& rect, const QColor& colour, int tolerance = 24);
    // Share of the pixels in rect brighter than `level` on every channel (white text, light art).
    static double lightShare(const QImage& capture, const QRect& rect, int level = 200);
    // Mean absolute difference (0..255) of two captures over rect.
    static double difference(const QImage& a, const QImage& b, const QRect& rect);
};
