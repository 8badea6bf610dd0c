#pragma once

#include <QObject>
#include <QString>

#include <qrcodegen.hpp>

// Renders text as a QR code in SVG form: one path of unit squares on a white background, sized
// in modules so that the viewer scales it without blurring.
class QrCodeGenerator : public QObject
{
    Q_OBJECT
public:
    explicit QrCodeGenerator(QObject* parent = nullptr);

    // The SVG text of the symbol for text (UTF-8), or an empty string when the text does not fit
    // in the largest symbol at that error-correction level.
    QString generateSvgQr(const QString& text, unsigned short border, qrcodegen::QrCode::Ecc ecc) const;
    QString toSvgString(const qrcodegen::QrCode& qr, unsigned short border) const;
};
