// Pictures named by a path in the settings, through a real Image as the screen saver shows them:
// a regular file is shown at the size asked, anything else is never opened, and the Image waits
// on its own thread, not the GUI thread. A picture is decoded only when its header shows it small
// enough, whatever its format, and the file is looked at again each time it is shown.
#include "Common/Config.h"
#include "Common/LocalPicture.h"
#include "support/LogCapture.h"
#include "support/PictureFiles.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <sys/stat.h>

class TestLocalPicture : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void sourceOfASetting_data();
    void sourceOfASetting();
    void shownThroughAnImage_data();
    void shownThroughAnImage();
    void decodedOnlyWhenSmallEnough_data();
    void decodedOnlyWhenSmallEnough();
    void checkedAgainWhenShown();

private:
    // Shows path through an asynchronous Image of 300 x 300: the Image's status (Image.Ready is 1,
    // Image.Error 3) and the provider's warnings.
    static int show(const QString& path, QSize* shownSize, QStringList* warnings);

    QTemporaryDir m_files;
};

namespace {

bool write(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QString tooLarge(int width, int height)
{
    return QString("%1 x %2 pixels, more than 4096 x 4096").arg(width).arg(height);
}

} // namespace

void TestLocalPicture::initTestCase()
{
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::green);
    // Names that a URL would cut short or read as an escape.
    QVERIFY(picture.save(m_files.filePath("logo #1 100%.png"), "PNG"));
    QVERIFY(picture.save(m_files.filePath("logo.png"), "PNG"));
    QVERIFY(::mkfifo(QFile::encodeName(m_files.filePath("fifo.png")).constData(), 0600) == 0);
    QVERIFY(QDir(m_files.path()).mkdir("dir.png"));
    QVERIFY(QFile::link(m_files.filePath("fifo.png"), m_files.filePath("link.png")));
    QFile text(m_files.filePath("text.png"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    // A few bytes that decode to 16000 x 16000 pixels, a gigabyte at four bytes a pixel.
    QVERIFY(write(m_files.filePath("huge.bmp"), PictureFiles::bmpRle8({16000, 16000})));
    QVERIFY(write(m_files.filePath("huge.png"), PictureFiles::png({16000, 16000})));
}

void TestLocalPicture::sourceOfASetting_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("source");
    QTest::newRow("resource") << "qrc:/qml/images/Icons/tessel.png"
                              << "qrc:/qml/images/Icons/tessel.png";
    QTest::newRow("path") << "/srv/logo.png"
                          << "image://picture/srv/logo.png";
    QTest::newRow("file URL") << "file:///srv/logo.png"
                              << "image://picture/srv/logo.png";
    QTest::newRow("path with a blank and #") << "/srv/my logo#1.png"
                                             << "image://picture/srv/my%20logo%231.png";
    QTest::newRow("relative path") << "logo.png"
                                   << "logo.png";
}

void TestLocalPicture::sourceOfASetting()
{
    QFETCH(QString, setting);
    QFETCH(QString, source);
    QCOMPARE(LocalPicture::source(setting), source);
}

void TestLocalPicture::shownThroughAnImage_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("why"); // the end of the one warning when not shown
    QTest::newRow("regular file") << "logo.png" << true << "";
    QTest::newRow("name with #, blank and %") << "logo #1 100%.png" << true << "";
    QTest::newRow("FIFO") << "fifo.png" << false << "not a regular file";
    QTest::newRow("link to a FIFO") << "link.png" << false << "not a regular file";
    QTest::newRow("directory") << "dir.png" << false << "not a regular file";
    QTest::newRow("missing") << "none.png" << false << "No such file or directory";
    QTest::newRow("not a picture") << "text.png" << false << "";
    QTest::newRow("BMP of 16000 x 16000") << "huge.bmp" << false << tooLarge(16000, 16000);
    QTest::newRow("PNG of 16000 x 16000") << "huge.png" << false << tooLarge(16000, 16000);
}

int TestLocalPicture::show(const QString& path, QSize* shownSize, QStringList* warnings)
{
    QQmlEngine engine;
    engine.addImageProvider(LocalPicture::kName, new LocalPicture);
    QQmlComponent component(&engine);
    component.setData(R"(import QtQuick 2.15
        Image { asynchronous: true; sourceSize: Qt.size(300, 300) })",
                      QUrl());
    LogCapture log;
    std::unique_ptr<QObject> image(component.beginCreate(engine.rootContext()));
    if (!image) {
        qWarning().noquote() << component.errorString();
        return -1;
    }
    image->setProperty("source", LocalPicture::source(path));
    component.completeCreate();
    const auto status = [&image] { return image->property("status").toInt(); };
    if (!QTest::qWaitFor([&] { return status() == 1 || status() == 3; }))
        return status();
    *shownSize = QSize(image->property("implicitWidth").toInt(), image->property("implicitHeight").toInt());
    *warnings = log.texts(QtWarningMsg).filter("[LocalPicture]");
    return status();
}

void TestLocalPicture::shownThroughAnImage()
{
    QFETCH(QString, name);
    QFETCH(bool, shown);
    QFETCH(QString, why);
    const QString path = m_files.filePath(name);
    QSize shownSize;
    QStringList warnings;
    const int status = show(path, &shownSize, &warnings);
    QCOMPARE(status, shown ? 1 : 3);
    if (shown) {
        QCOMPARE(shownSize, QSize(300, 150));
        QCOMPARE(warnings, QStringList());
    } else {
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.first().startsWith("[LocalPicture] WARN: Picture not shown : " + path + " : "),
                 qPrintable(warnings.first()));
        QVERIFY2(warnings.first().endsWith(why), qPrintable(warnings.first()));
    }
}

void TestLocalPicture::decodedOnlyWhenSmallEnough_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("refusal"); // empty: decoded

    for (const char* format : {"png", "jpeg", "bmp", "ppm", "pgm", "pbm", "xbm", "xpm"})
        QTest::addRow("%s", format) << PictureFiles::encoded({40, 20}, format) << "";
    QTest::newRow("gif") << PictureFiles::gif({40, 20}, {40, 20}) << "";
    QTest::newRow("svg") << PictureFiles::svg({40, 20}) << "";

    // The limit is on each side.
    QTest::newRow("as wide as allowed") << PictureFiles::encoded({4096, 64}, "png") << "";
    QTest::newRow("a pixel wider") << PictureFiles::encoded({4097, 64}, "png") << tooLarge(4097, 64);
    QTest::newRow("a pixel taller") << PictureFiles::encoded({64, 4097}, "png") << tooLarge(64, 4097);

    // Headers that claim 16000 x 16000 over a few bytes, in each format read.
    const QSize huge(16000, 16000);
    const QString hugeRefused = tooLarge(16000, 16000);
    QTest::newRow("PNG header") << PictureFiles::png(huge) << hugeRefused;
    QTest::newRow("BMP, run-length coded") << PictureFiles::bmpRle8(huge) << hugeRefused;
    QByteArray jpeg = PictureFiles::encoded({40, 20}, "jpeg");
    const int frame = jpeg.indexOf("\xff\xc0"); // height and width follow length and precision
    QVERIFY(frame > 0);
    jpeg.replace(frame + 5, 4, QByteArray("\x3e\x80\x3e\x80", 4));
    QTest::newRow("JPEG header") << jpeg << hugeRefused;
    QTest::newRow("PPM header") << QByteArray("P6\n16000 16000\n255\n") + QByteArray(30, '\0') << hugeRefused;
    QTest::newRow("XPM header") << QByteArray("/* XPM */\nstatic char* x[] = {\n\"16000 16000 1 1\",\n"
                                              "\"a c #000000\",\n\"a\"};\n")
                                << hugeRefused;
    QTest::newRow("XBM header") << QByteArray("#define x_width 16000\n#define x_height 16000\n"
                                              "static char x_bits[] = {0x00};\n")
                                << hugeRefused;
    QTest::newRow("SVG") << PictureFiles::svg(huge) << hugeRefused;
    // A one-pixel frame on a screen of 16000 x 16000: the screen is what is allocated.
    QTest::newRow("GIF screen") << PictureFiles::gif(huge, {1, 1}) << hugeRefused;

    // Formats whose size is not known before decoding are refused at any size: an ICO's directory
    // says 256 x 256 for a large entry, an SVGZ is inflated whole to find its size.
    const QString format = "not a PNG, JPEG, BMP, GIF, SVG, PBM, PGM, PPM, XBM or XPM picture";
    QTest::newRow("ICO whose entry is a large PNG") << PictureFiles::ico(PictureFiles::png(huge)) << format;
    QTest::newRow("SVGZ") << PictureFiles::gzip(PictureFiles::svg({40, 20})) << format;
    QTest::newRow("not a picture") << QByteArray("not a picture") << format;
}

void TestLocalPicture::decodedOnlyWhenSmallEnough()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, refusal);
    const QString path = m_files.filePath("picture");
    QVERIFY(write(path, content));
    // The same rule where a setting is taken and where the picture is shown.
    QCOMPARE(LocalPicture::refusal(path), refusal);
    QString error;
    const QImage image = LocalPicture::read(path, QSize(300, 300), &error);
    QCOMPARE(error, refusal);
    QCOMPARE(image.isNull(), !refusal.isEmpty());
}

void TestLocalPicture::checkedAgainWhenShown()
{
    // Accepted when the depot set it, then replaced on disk.
    const QString path = m_files.filePath("replaced.bmp");
    QVERIFY(write(path, PictureFiles::encoded({40, 20}, "bmp")));
    QCOMPARE(Config::remoteRefusal("gui/screenSaverImg", path), QString());
    QVERIFY(write(path, PictureFiles::bmpRle8({16000, 16000})));

    QSize shownSize;
    QStringList warnings;
    QCOMPARE(show(path, &shownSize, &warnings), 3);
    QCOMPARE(warnings, QStringList{"[LocalPicture] WARN: Picture not shown : " + path + " : " +
                                   tooLarge(16000, 16000)});
}

QTEST_MAIN(TestLocalPicture)
#include "tst_localpicture.moc"
