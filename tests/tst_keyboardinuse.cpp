// The keyboard in use on the serial-number page, through the real manager and window with the
// program's own input method: the window making its other pages in the background must not send it
// down under the technician's fingers.
#include "CommandLine.h"
#include "GUIManager.h"
#include "Startup.h"
#include "support/BrokerFixture.h"
#include "support/ItemFinder.h"
#include "support/ProgramConfig.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

namespace {

// Every page of the window, made or not.
QList<QQuickItem*> pageLoaders(QQuickItem* item)
{
    QList<QQuickItem*> found;
    if (item->objectName().startsWith("screen_"))
        found << item;
    for (QQuickItem* child : item->childItems())
        found << pageLoaders(child);
    return found;
}

// Loader.status
enum LoaderStatus { Null, Ready, Loading, Error };

} // namespace

class TestKeyboardInUse : public QObject
{
    Q_OBJECT
private slots:
    void serialNumberTypedWhilePagesAreMade();
};

void TestKeyboardInUse::serialNumberTypedWhilePagesAreMade()
{
    BrokerFixture broker;
    QVERIFY2(broker.start(), qPrintable(broker.errorString()));
    QTemporaryDir dir; // no serial-number file: a new device
    Startup program;
    program.start(inProcessOverrides(QDir(dir.path()), broker));
    GUIManager& manager = program.manager();
    auto* window = qobject_cast<QQuickWindow*>(manager.engine().rootObjects().value(0));
    QVERIFY(window);
    manager.setIdleScreen();
    QCOMPARE(manager.screen(), QString("InitPage"));

    // The technician touches the field at once, before the window has made its other pages.
    QQuickItem* field = findItem(window->contentItem(), "serialField");
    QVERIFY(field);
    QVERIFY(field->isVisible());
    window->requestActivate();
    QVERIFY(QTest::qWaitFor([&] { return window->isActive(); }));
    const QPointF centre = field->mapToScene(QPointF(field->width() / 2, field->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    // The offscreen platform takes the touch for the focus only; the device's raises the keyboard too.
    QGuiApplication::inputMethod()->show();
    QTRY_VERIFY(QGuiApplication::inputMethod()->isVisible());
    const QList<QQuickItem*> pages = pageLoaders(window->contentItem());
    QVERIFY(pages.size() > 10);
    QVERIFY2(std::any_of(pages.cbegin(), pages.cend(),
                         [](QQuickItem* page) { return page->property("status").toInt() != Ready; }),
             "every page was made before the touch");

    // Whatever the window makes by itself is made.
    QQuickItem* keyboard = findItem(window->contentItem(), "keyboardPanel");
    QVERIFY(keyboard);
    QTRY_VERIFY_WITH_TIMEOUT(
        keyboard->property("status").toInt() == Ready &&
            std::none_of(pages.cbegin(), pages.cend(),
                         [](QQuickItem* page) { return page->property("status").toInt() == Loading; }),
        15000);
    QVERIFY2(QGuiApplication::inputMethod()->isVisible(),
             "the keyboard went down while the field was in use");
    QVERIFY(field->hasActiveFocus());
}

int main(int argc, char** argv)
{
    // As the program chooses it, before the application loads its input method.
    qputenv("QT_IM_MODULE", chooseInputMethod(qgetenv("QT_IM_MODULE"), inputMethodPluginDirs()));
    QGuiApplication app(argc, argv);
    TestKeyboardInUse test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_keyboardinuse.moc"
