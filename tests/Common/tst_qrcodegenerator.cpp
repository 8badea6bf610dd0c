/*
 * Tests QrCodeGenerator's SVG output against the QR matrix from qrcodegen and against a decoder.
 * svgShape encodes the same text directly with encodeText and through generateSvgQr, and requires
 * both SVG strings to match. It then strips the fixed prefix and suffix and checks that the path
 * holds exactly one unit square per dark module, shifted by the border and in row-major order.
 * decodes round-trips text through QrDecoder, and the last test checks that text beyond QR
 * capacity gives an empty string and a critical log message.
 */
#include "Common/QrCodeGenerator.h"
#include "support/QrDecoder.h"

#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace {

using Ecc = qrcodegen::QrCode::Ecc;

// SVG header up to the start of the path data. Both %1 take the viewBox side, which is the symbol
// size plus the border on each side, e.g. 21 + 2 * 1 = 23 for border 1.
const QString kPrefix = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                        "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
                        "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">"
                        "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" viewBox=\"0 0 %1 %1\" "
                        "stroke=\"none\"><rect width=\"100%\" height=\"100%\" fill=\"#FFFFFF\"/><path d=\"";
// Closes the path attribute and the document, so everything between kPrefix and this is the path
// data alone.
const QString kSuffix = "\" fill=\"#000000\"/></svg>";

} // namespace

class TestQrCodeGenerator : public QObject
{
    Q_OBJECT
private slots:
    void svgShape_data();
    void svgShape();
    void decodes_data();
    void decodes();
    void tooLongTextGivesEmptySvg();
};

// Each row gives the text, the border, the module count expected from encodeText at MEDIUM, and
// the start of the path data.
void TestQrCodeGenerator::svgShape_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("border");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("start");

    // A version 1 symbol (21 modules); its top row starts with the seven-module finder pattern.
    QTest::newRow("border 1") << "HELLO" << 1 << 21
                              << "M1,1h1v1h-1z M2,1h1v1h-1z M3,1h1v1h-1z M4,1h1v1h-1z M5,1h1v1h-1z "
                                 "M6,1h1v1h-1z M7,1h1v1h-1z ";
    // With no border the first square sits at the origin.
    QTest::newRow("border 0") << "HELLO" << 0 << 21 << "M0,0h1v1h-1z M1,0h1v1h-1z";
    QTest::newRow("border 4") << "HELLO" << 4 << 21 << "M4,4h1v1h-1z M5,4h1v1h-1z";
    // One hundred bytes need a larger version at MEDIUM: 41 = 4 * 6 + 17 modules, i.e. version 6.
    QTest::newRow("larger symbol") << QString(100, 'x') << 1 << 41 << "M1,1h1v1h-1z M2,1h1v1h-1z";
}

void TestQrCodeGenerator::svgShape()
{
    QFETCH(QString, text);
    QFETCH(int, border);
    QFETCH(int, size);
    QFETCH(QString, start);

    // Encodes the UTF-8 bytes, the same input generateSvgQr must use, because the comparison below
    // requires identical output.
    const auto qr = qrcodegen::QrCode::encodeText(text.toUtf8().constData(), Ecc::MEDIUM);
    QCOMPARE(qr.getSize(), size);
    QrCodeGenerator generator;
    const QString svg = generator.generateSvgQr(text, border, Ecc::MEDIUM);
    QCOMPARE(svg, generator.toSvgString(qr, border));

    // For the border 4 row the side is 21 + 2 * 4 = 29.
    const QString prefix = kPrefix.arg(size + 2 * border);
    QVERIFY2(svg.startsWith(prefix), qPrintable(svg.left(prefix.size())));
    QVERIFY(svg.endsWith(kSuffix));
    // The whole document is one line, so the prefix and suffix checks are exact string matches.
    QVERIFY(!svg.contains('\n'));
    const QString path = svg.mid(prefix.size(), svg.size() - prefix.size() - kSuffix.size());
    QVERIFY2(path.startsWith(start), qPrintable(path.left(start.size())));

    // Exactly the dark modules, each once, shifted by the border, in row order.
    QSet<QPair<int, int>> dark;
    // Expected square origins: every dark module moved right and down by the border.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (qr.getModule(x, y))
                dark.insert({x + border, y + border});
    // Squares are separated by single spaces. A trailing or doubled space would give an empty
    // entry, which fails both the count check and the pattern.
    const QStringList squares = path.split(' ');
    QCOMPARE(squares.size(), dark.size());
    const QRegularExpression square("^M(\\d+),(\\d+)h1v1h-1z$");
    QPair<int, int> previous{-1, -1};
    for (const QString& s : squares) {
        const auto m = square.match(s);
        QVERIFY2(m.hasMatch(), qPrintable(s));
        const QPair<int, int> at{m.captured(1).toInt(), m.captured(2).toInt()};
        // remove returns false for a light module or for a square already seen. Together with the
        // size check, this matches the squares to the dark set one to one.
        QVERIFY2(dark.remove(at), qPrintable(s));
        // Strictly increasing by row, then by column, so a repeated square would also fail here.
        QVERIFY(at.second > previous.second || (at.second == previous.second && at.first > previous.first));
        previous = at;
    }
}

void TestQrCodeGenerator::decodes_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("ascii") << "Hello, validator 42";
    QTest::newRow("greek") << QString::fromUtf8("Έλεγχος συσκευής: ΕΝΤΑΞΕΙ; αποτυχία");
    QTest::newRow("report line") << "ABC123;2024-02-04 10:41;SAM not present;1.2;;3.4;1.0.21;;;OK;ERROR;OK;"
                                    "OK;MISSING;OK;OK;OK;OK;OK;;;OK;OK;ERROR;MISSING;;;;OK;OK;OK;;;"
                                    "MISSING;MISSING";
}

void TestQrCodeGenerator::decodes()
{
    QFETCH(QString, text);
    QrCodeGenerator generator;
    // Uses border 1 and MEDIUM as in svgShape. The Greek row exercises multi-byte UTF-8, and the
    // report row a long, mostly-ASCII line.
    QCOMPARE(QrDecoder::decodeSvg(generator.generateSvgQr(text, 1, Ecc::MEDIUM)), text);
}

void TestQrCodeGenerator::tooLongTextGivesEmptySvg()
{
    QrCodeGenerator generator;
    // Must be set before the call. The test also fails if the critical message is never emitted.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^\\[QrCodeGenerator\\] ERROR: Text too long"));
    // 3000 copies of a two-byte UTF-8 letter make 6000 bytes, more than any QR version holds, so
    // the result is an empty QString.
    QCOMPARE(generator.generateSvgQr(QString(3000, QChar(0x3b1)), 1, Ecc::MEDIUM), QString());
}

QTEST_MAIN(TestQrCodeGenerator)
#include "tst_qrcodegenerator.moc"
