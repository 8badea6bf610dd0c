#pragma once

#include <QByteArray>
#include <QSize>

// Picture files made byte by byte, for the rule on the pixels a picture may decode to: headers
// that claim a size over a few bytes of data, as a hostile file would, and the containers that
// Qt writes no file of.
class PictureFiles
{
public:
    // A PNG whose header claims size; its data is a few bytes.
    static QByteArray png(const QSize& size);
    // A BMP of run-length coded 8-bit pixels: two bytes of data end the picture at once.
    static QByteArray bmpRle8(const QSize& size);
    // A GIF whose one frame of frameSize is drawn on a logical screen of screenSize.
    static QByteArray gif(const QSize& screenSize, const QSize& frameSize);
    // An ICO of one entry that is the PNG png; its directory says 256 x 256, as for any large one.
    static QByteArray ico(const QByteArray& png);
    // data in a gzip member (an SVGZ of an SVG).
    static QByteArray gzip(const QByteArray& data);
    // An SVG of size with a square in it.
    static QByteArray svg(const QSize& size);
    // A small picture in format, as Qt writes it.
    static QByteArray encoded(const QSize& size, const char* format);
};
