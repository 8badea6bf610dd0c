#include "support/PictureFiles.h"

#include <QBuffer>
#include <QImage>

namespace {

quint32 crc32(const QByteArray& data)
{
    quint32 crc = 0xffffffff;
    for (const char c : data) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320 & (0u - (crc & 1)));
    }
    return ~crc;
}

// BMP, GIF, ICO and gzip write their fields little-endian, PNG big-endian.
QByteArray le16(quint32 value)
{
    const char bytes[] = {char(value & 0xff), char((value >> 8) & 0xff)};
    return QByteArray(bytes, sizeof bytes);
}

QByteArray le32(quint32 value)
{
    return le16(value & 0xffff) + le16(value >> 16);
}

QByteArray be32(quint32 value)
{
    const char bytes[] = {char(value >> 24), char((value >> 16) & 0xff), char((value >> 8) & 0xff),
                          char(value & 0xff)};
    return QByteArray(bytes, sizeof bytes);
}

QByteArray pngChunk(const QByteArray& type, const QByteArray& data)
{
    return be32(data.size()) + type + data + be32(crc32(type + data));
}

} // namespace

QByteArray PictureFiles::png(const QSize& size)
{
    // 8-bit RGB, deflated, no interlace.
    const QByteArray header =
        be32(size.width()) + be32(size.height()) + QByteArray("\x08\x02\x00\x00\x00", 5);
    // qCompress puts the length before a zlib stream.
    const QByteArray pixels = qCompress(QByteArray(16, '\0')).mid(4);
    return QByteArray("\x89PNG\r\n\x1a\n") + pngChunk("IHDR", header) + pngChunk("IDAT", pixels) +
           pngChunk("IEND", QByteArray());
}

QByteArray PictureFiles::bmpRle8(const QSize& size)
{
    const QByteArray palette(256 * 4, '\0');
    const QByteArray pixels("\x00\x01", 2); // end of the picture
    const quint32 offset = 14 + 40 + palette.size();
    const QByteArray info = le32(40) + le32(size.width()) + le32(size.height()) + le16(1) + le16(8) +
                            le32(1) /* BI_RLE8 */ + le32(pixels.size()) + le32(2835) + le32(2835) +
                            le32(256) + le32(0);
    return "BM" + le32(offset + pixels.size()) + le32(0) + le32(offset) + info + palette + pixels;
}

QByteArray PictureFiles::gif(const QSize& screenSize, const QSize& frameSize)
{
    // A global colour table of two colours, then one frame of one pixel of LZW data.
    return "GIF89a" + le16(screenSize.width()) + le16(screenSize.height()) +
           QByteArray("\x80\x00\x00\x00\x00\x00\xff\xff\xff", 9) + "," + le16(0) + le16(0) +
           le16(frameSize.width()) + le16(frameSize.height()) + QByteArray("\x00\x02\x02\x44\x01\x00;", 7);
}

QByteArray PictureFiles::ico(const QByteArray& png)
{
    // Width and height 0 in the directory: 256 or more.
    const QByteArray entry = QByteArray(4, '\0') + le16(1) + le16(32) + le32(png.size()) + le32(6 + 16);
    return le16(0) + le16(1) + le16(1) + entry + png;
}

QByteArray PictureFiles::gzip(const QByteArray& data)
{
    // qCompress: the length, a two-byte zlib header, the deflated data and a four-byte checksum.
    const QByteArray deflated = qCompress(data).mid(6).chopped(4);
    return QByteArray("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10) + deflated + le32(crc32(data)) +
           le32(data.size());
}

QByteArray PictureFiles::svg(const QSize& size)
{
    return QString(R"(<svg xmlns="http://www.w3.org/2000/svg" width="%1" height="%2">)"
                   R"(<rect width="10" height="10"/></svg>)")
        .arg(size.width())
        .arg(size.height())
        .toUtf8();
}

QByteArray PictureFiles::encoded(const QSize& size, const char* format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return data;
}
