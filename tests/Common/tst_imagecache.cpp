#include "Common/ImageCache.h"

#include <QtTest>

class TestImageCache : public QObject
{
    Q_OBJECT
private slots:
    void readAsNamed(); // first: it looks at which plug-ins the process has loaded
    void decodedOnce();
    void requestedSize_data();
    void requestedSize();
    void onlyResources_data();
    void onlyResources();
};

// A PNG is read without loading any image-format plug-in: probing would load them all (SVG's with
// the widgets library) before the first frame. An SVG still reads through its own.
void TestImageCache::readAsNamed()
{
    const auto pluginsLoaded = [] {
        QFile maps("/proc/self/maps");
        return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/imageformats/");
    };
    ImageCache cache;
    QVERIFY(!cache.requestImage("qml/images/background.ppm", nullptr, QSize()).isNull());
    QVERIFY(!pluginsLoaded());
    QSize size;
    QVERIFY(!cache.requestImage("qml/images/Icons/valid.svg", &size, QSize(64, 64)).isNull());
    QCOMPARE(size, QSize(64, 64));
}

// The second request is the same pixels, not a second decode.
void TestImageCache::decodedOnce()
{
    ImageCache cache;
    QSize size;
    const QImage first = cache.requestImage("qml/images/NFC/3.png", &size, QSize(300, 300));
    QCOMPARE(size, QSize(300, 300));
    QCOMPARE(first.format(), QImage::Format_ARGB32_Premultiplied);
    const QImage again = cache.requestImage("qml/images/NFC/3.png", nullptr, QSize(300, 300));
    QCOMPARE(again.constBits(), first.constBits());
    QCOMPARE(cache.count(), 1);
    // The opaque background keeps its opaque form.
    QVERIFY(!cache.requestImage("qml/images/background.ppm", nullptr, QSize()).hasAlphaChannel());
    QCOMPARE(cache.count(), 2);
}

void TestImageCache::requestedSize_data()
{
    QTest::addColumn<QSize>("requested");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("none: as stored") << QSize() << QSize(300, 300);
    QTest::newRow("smaller square") << QSize(150, 150) << QSize(150, 150);
    QTest::newRow("aspect kept") << QSize(100, 50) << QSize(50, 50);
}

void TestImageCache::requestedSize()
{
    QFETCH(QSize, requested);
    QFETCH(QSize, expected);
    ImageCache cache;
    QSize size;
    QCOMPARE(cache.requestImage("qml/images/Barcode/0.png", &size, requested).size(), expected);
    QCOMPARE(size, expected);
    // Each size is its own entry.
    cache.requestImage("qml/images/Barcode/0.png", nullptr, QSize(30, 30));
    QCOMPARE(cache.count(), 2);
}

void TestImageCache::onlyResources_data()
{
    QTest::addColumn<QString>("id");
    QTest::newRow("missing resource") << "qml/images/none.png";
    QTest::newRow("absolute file path") << QCoreApplication::applicationFilePath();
    QTest::newRow("climbing out") << "../../../../../../etc/hostname";
}

void TestImageCache::onlyResources()
{
    QFETCH(QString, id);
    ImageCache cache;
    QSize size(-7, -7);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\\[ImageCache\\] WARN: Could not read image"));
    QVERIFY(cache.requestImage(id, &size, QSize()).isNull());
    QCOMPARE(size, QSize(-7, -7));
    QCOMPARE(cache.count(), 0);
}

QTEST_GUILESS_MAIN(TestImageCache)

#include "tst_imagecache.moc"
