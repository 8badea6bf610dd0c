// Pictures named by a path in the settings, through a real Image as the screen saver shows them:
// a regular file is shown at the size asked, anything else is never opened, and the Image waits
// on its own thread, not the GUI thread.
#include "Common/LocalPicture.h"
#include "support/LogCapture.h"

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

private:
    QTemporaryDir m_files;
};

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
}

void TestLocalPicture::shownThroughAnImage()
{
    QFETCH(QString, name);
    QFETCH(bool, shown);
    QFETCH(QString, why);
    const QString path = m_files.filePath(name);
    QQmlEngine engine;
    engine.addImageProvider(LocalPicture::kName, new LocalPicture);
    QQmlComponent component(&engine);
    component.setData(R"(import QtQuick 2.15
        Image { asynchronous: true; sourceSize: Qt.size(300, 300) })",
                      QUrl());
    LogCapture log;
    std::unique_ptr<QObject> image(component.beginCreate(engine.rootContext()));
    QVERIFY2(image, qPrintable(component.errorString()));
    image->setProperty("source", LocalPicture::source(path));
    component.completeCreate();

    // Image.Ready is 1, Image.Error 3.
    QTRY_VERIFY(image->property("status").toInt() == 1 || image->property("status").toInt() == 3);
    QCOMPARE(image->property("status").toInt(), shown ? 1 : 3);
    const QStringList warnings = log.texts(QtWarningMsg).filter("[LocalPicture]");
    if (shown) {
        QCOMPARE(image->property("implicitWidth").toInt(), 300);
        QCOMPARE(image->property("implicitHeight").toInt(), 150);
        QCOMPARE(warnings, QStringList());
    } else {
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.first().startsWith("[LocalPicture] WARN: Picture not shown : " + path + " : "),
                 qPrintable(warnings.first()));
        QVERIFY2(warnings.first().endsWith(why), qPrintable(warnings.first()));
    }
}

QTEST_MAIN(TestLocalPicture)
#include "tst_localpicture.moc"
