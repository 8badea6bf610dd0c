/*
 * Turns text into an SVG QR symbol: generateSvgQr encodes the text's UTF-8 bytes with qrcodegen
 * and hands the symbol to toSvgString, which draws every dark module as a unit square shifted by
 * the quiet-zone border.
 */
#include "Common/QrCodeGenerator.h"

#include <QDebug>

QrCodeGenerator::QrCodeGenerator(QObject* parent) : QObject(parent) {}

QString QrCodeGenerator::generateSvgQr(const QString& text, unsigned short border,
                                       qrcodegen::QrCode::Ecc ecc) const
{
    const QByteArray utf8 = text.toUtf8();
    try {
        // encodeText throws data_too_long when the bytes fit no symbol version at this level; that
        // case is logged with the byte count and answered with an empty string.
        return toSvgString(qrcodegen::QrCode::encodeText(utf8.constData(), ecc), border);
    } catch (const qrcodegen::data_too_long& e) {
        // The text carries values reported by other services; an oversized one must not take the
        // program down from inside a user-interface call.
        qCritical().noquote() << QString(
                                     "[QrCodeGenerator] ERROR: Text too long for a QR code (%1 bytes): %2")
                                     .arg(utf8.size())
                                     .arg(QString::fromUtf8(e.what()));
        return {};
    }
}

QString QrCodeGenerator::toSvgString(const qrcodegen::QrCode& qr, unsigned short border) const
{
    const int size = qr.getSize();
    // The border lies on both sides: a 21-module symbol with border 4 gives the viewBox "0 0 29
    // 29".
    const int width = size + 2 * border;
    QString svg;
    // A size hint only, to spare reallocations; the string still grows past it if needed.
    svg.reserve(200 + size * size * 8);
    svg += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    svg += QStringLiteral("<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
                          "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">");
    svg += QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" viewBox=\"0 0 ");
    svg += QString::number(width) + QLatin1Char(' ') + QString::number(width);
    svg += QStringLiteral(
        "\" stroke=\"none\"><rect width=\"100%\" height=\"100%\" fill=\"#FFFFFF\"/><path d=\"");
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            if (!qr.getModule(x, y))
                continue;
            // Every square except one at the origin is preceded by a space.
            if (x != 0 || y != 0)
                svg += QLatin1Char(' ');
            // Each square is its own closed subpath: move to the module, one unit right, one down,
            // one back left, close.
            svg += QLatin1Char('M') + QString::number(x + border) + QLatin1Char(',') +
                   QString::number(y + border) + QStringLiteral("h1v1h-1z");
        }
    }
    svg += QStringLiteral("\" fill=\"#000000\"/></svg>");
    return svg;
}
