#include "support/QrDecoder.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSvgRenderer>
#include <QTemporaryDir>

QString QrDecoder::decodeSvg(const QString& svg)
{
    QSvgRenderer renderer(svg.toUtf8());
    if (!renderer.isValid())
        return "<invalid svg>";
    const int modules = int(renderer.viewBoxF().width());
    const int scale = 6;
    QImage image(modules * scale, modules * scale, QImage::Format_RGB32);
    image.fill(Qt::red); // anything the SVG fails to cover shows up as noise for the decoder
    {
        QPainter painter(&image);
        renderer.render(&painter);
    }
    // zbar wants a quiet zone wider than a one-module border; add it around the picture.
    QImage framed(image.width() + 8 * scale, image.height() + 8 * scale, QImage::Format_RGB32);
    framed.fill(Qt::white);
    {
        QPainter painter(&framed);
        painter.drawImage(4 * scale, 4 * scale, image);
    }
    QTemporaryDir dir;
    const QString file = dir.filePath("qr.png");
    if (!dir.isValid() || !framed.save(file))
        return "<not saved>";
    QProcess zbar;
    // Raw bytes out, so that the caller sees exactly the UTF-8 that was encoded.
    zbar.start("zbarimg", {"--quiet", "--raw", "-Sbinary", file});
    if (!zbar.waitForFinished(20000) || zbar.exitStatus() != QProcess::NormalExit || zbar.exitCode() != 0)
        return "<not decoded: " + QString::fromUtf8(zbar.readAllStandardError()) + ">";
    return QString::fromUtf8(zbar.readAllStandardOutput());
}
