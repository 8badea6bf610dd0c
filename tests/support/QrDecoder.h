#pragma once

#include <QString>

// Reads a QR code the way a phone would: the SVG drawn to pixels, then decoded by zbar.
// Returns the decoded text, or a text in angle brackets saying what failed.
class QrDecoder
{
public:
    static QString decodeSvg(const QString& svg);
};
