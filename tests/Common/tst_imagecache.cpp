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
    void warmedBeforeAsked();
    void askedWhileWarming();
    void destroyedWhileWarming();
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

// Warmed pictures are found by any request that shows them at the size they are stored in; another
// size is a decode of its own.
void TestImageCache::warmedBeforeAsked()
{
    ImageCache cache;
    cache.warm({"qml/images/NFC/3.png", "qml/images/background.ppm"});
    QTRY_COMPARE(cache.count(), 2);
    QSize size;
    QCOMPARE(cache.requestImage("qml/images/NFC/3.png", &size, QSize()).size(), QSize(300, 300));
    QCOMPARE(cache.requestImage("qml/images/NFC/3.png", &size, QSize(300, 300)).size(), QSize(300, 300));
    QCOMPARE(cache.requestImage("qml/images/background.ppm", &size, QSize(480, 800)).size(), QSize(480, 800));
    QCOMPARE(cache.count(), 2);
    QCOMPARE(cache.requestImage("qml/images/NFC/3.png", &size, QSize(150, 150)).size(), QSize(150, 150));
    QCOMPARE(cache.count(), 3);
    QCOMPARE(cache.requestedNotWarmed(), QStringList());
    cache.requestImage("qml/images/NFC/4.png", nullptr, QSize());
    QCOMPARE(cache.requestedNotWarmed(), QStringList{":/qml/images/NFC/4.png"});
}

// Requests that come while the worker is busy get the same pixels it keeps: each picture is decoded
// once, by whichever side gets to it first, and one that cannot be read is still reported.
void TestImageCache::askedWhileWarming()
{
    const QStringList ids = {"qml/images/background.ppm", "qml/images/NFC/0.png", "qml/images/NFC/1.png",
                             "qml/images/NFC/2.png",      "qml/images/none.png",  "qml/images/NFC/3.png"};
    ImageCache cache;
    cache.warm(ids);
    QTest::ignoreMessage(
        QtWarningMsg,
        QRegularExpression("^\\[ImageCache\\] WARN: Could not read image : :/qml/images/none.png"));
    QList<QImage> first;
    for (auto it = ids.crbegin(); it != ids.crend(); ++it)
        first << cache.requestImage(*it, nullptr, QSize());
    QTRY_COMPARE(cache.count(), 5);
    for (int i = 0; i < ids.size(); ++i) {
        const QImage again = cache.requestImage(ids[ids.size() - 1 - i], nullptr, QSize());
        QCOMPARE(again.constBits(), first[i].constBits());
    }
}

// The engine deletes its providers when it goes: a worker still decoding must not outlive the cache.
void TestImageCache::destroyedWhileWarming()
{
    for (int i = 0; i < 20; ++i) {
        ImageCache cache;
        cache.warm({"qml/images/background.ppm", "qml/images/NFC/0.png", "qml/images/NFC/1.png"});
    }
}

QTEST_GUILESS_MAIN(TestImageCache)

#include "tst_imagecache.moc"
