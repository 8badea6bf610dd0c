// The gallery's checks of what a capture shows: each way a page, pop-up or typed field can be lost
// to the eye is reported, and a subject seen whole passes.
#include "SameCaptures.h"
#include "ShotChecks.h"

#include "support/ItemFinder.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

// Feeds small QML windows to the gallery's checks and compares the faults they report with the
// text each row expects; every case builds its own window from a QML body.
class GalleryChecks : public QObject
{
    Q_OBJECT

private slots:
    void shown_data();
    void shown();
    void tap_data();
    void tap();
    void typing_data();
    void typing();
    void idleKeyboard_data();
    void idleKeyboard();
    void sameCaptures_data();
    void sameCaptures();

private:
    // A 480 x 800 window holding `body`.
    std::unique_ptr<QQuickWindow> load(const QByteArray& body);
    // The object named "subject": an item, or a pop-up declared by one.
    static QObject* subject(QQuickWindow* window);
    // Every pop-up asked to show has ended its transition.
    static bool settled(QQuickWindow* window);

    // One engine serves every case; each window made by load belongs to the unique_ptr it is
    // returned in.
    QQmlEngine m_engine;
};

std::unique_ptr<QQuickWindow> GalleryChecks::load(const QByteArray& body)
{
    QQmlComponent component(&m_engine);
    // Wraps the body in a 480 x 800 Window with the three imports the bodies rely on; the URL
    // names the source in error messages.
    component.setData("import QtQuick 2.15\nimport QtQuick.Controls 2.15\nimport QtQuick.Window 2.15\n"
                      "Window { width: 480; height: 800; visible: true\n" +
                          body + "\n}",
                      QUrl("qrc:/case.qml"));
    // A body that fails to compile yields null after its errors are printed.
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow*>(component.create()));
    if (!window)
        qWarning() << component.errorString();
    else
        window->requestActivate();
    return window;
}

QObject* GalleryChecks::subject(QQuickWindow* window)
{
    // Items are looked up through the visual tree first; when none is named "subject", the content
    // item's QObject descendants are searched, which is where a pop-up declared in the window is
    // expected to be.
    if (QQuickItem* item = findItem(window->contentItem(), "subject"))
        return item;
    return window->contentItem()->findChild<QObject*>("subject");
}

bool GalleryChecks::settled(QQuickWindow* window)
{
    // A pop-up still in its enter transition is visible but not yet opened; checking it then would
    // judge it halfway through.
    for (QObject* object : window->findChildren<QObject*>()) {
        if (object->inherits("QQuickPopup") && object->property("visible").toBool() &&
            !object->property("opened").toBool())
            return false;
    }
    return true;
}

void GalleryChecks::shown_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("fault"); // a part of the one expected, or empty for none
    QTest::addColumn<bool>("alone");    // no other fault comes with it

    // The rectangle sits 10 px inside each window edge, so no fault is expected.
    QTest::newRow("seen whole") << QByteArray("Rectangle { objectName: 'subject'; x: 10; y: 10; width: 460; "
                                              "height: 780 }")
                                << "" << true;
    // Faults name the ancestor by its objectName, so the expected text quotes both names.
    QTest::newRow("hidden by an ancestor")
        << QByteArray("Item { objectName: 'page'; visible: false; Item { width: 10; height: 10; "
                      "Rectangle { objectName: 'subject'; width: 10; height: 10 } } }")
        << "subject is hidden by page" << true;
    // The menu a transition left behind: transparent, off to the left.
    QTest::newRow("left transparent by an ancestor")
        << QByteArray("Item { objectName: 'menu'; opacity: 0; width: 480; height: 800; "
                      "Rectangle { objectName: 'subject'; width: 480; height: 90 } }")
        << "subject is faded by menu (opacity 0.00)" << true;
    // Only part of the fault text is given, so the row does not depend on how the opacity is
    // printed.
    QTest::newRow("half transparent itself")
        << QByteArray("Rectangle { objectName: 'subject'; opacity: 0.5; width: 10; height: 10 }")
        << "faded by itself" << true;
    // The subject spans x -240 to 240, so half of it lies left of the window; the fault quotes its
    // geometry as x,y widthxheight.
    QTest::newRow("off to the left") << QByteArray("Rectangle { objectName: 'subject'; x: -240; width: 480; "
                                                   "height: 100 }")
                                     << "subject lies outside the window at -240,0 480x100" << true;
    // y 790 plus height 20 ends at 810, 10 px below the window's bottom at 800.
    QTest::newRow("over the bottom edge")
        << QByteArray("Rectangle { objectName: 'subject'; y: 790; width: 480; height: 20 }")
        << "outside the window" << true;
    // A tab beside the one shown, inside the window but clipped away by its view.
    QTest::newRow("cut by a clipping ancestor")
        << QByteArray("Item { objectName: 'pages'; clip: true; width: 240; height: 400; "
                      "Rectangle { objectName: 'subject'; x: 240; width: 240; height: 400 } }")
        << "subject at 240,0 240x400 is cut by pages at 0,0 240x400" << true;
    // A width with no height counts as having no size.
    QTest::newRow("no size") << QByteArray("Item { objectName: 'subject'; width: 480 }")
                             << "subject has no size" << true;
    // An open pop-up taken as the subject passes like a seen item.
    QTest::newRow("open pop-up") << QByteArray("Popup { objectName: 'subject'; x: 40; y: 300; width: 400; "
                                               "height: 200; visible: true; contentItem: Item {} }")
                                 << "" << true;
    // alone is false: a closed pop-up may bring other faults with it, so only this one is
    // required.
    QTest::newRow("closed pop-up")
        << QByteArray("Popup { objectName: 'subject'; x: 40; y: 300; width: 400; height: 200; "
                      "contentItem: Item {} }")
        << "subject is not open" << false;
    // The pop-up's content item is judged too, and its faults are named after the pop-up.
    QTest::newRow("pop-up with a transparent content")
        << QByteArray("Popup { objectName: 'subject'; x: 40; y: 300; width: 400; height: 200; visible: true; "
                      "contentItem: Item { objectName: 'content'; opacity: 0 } }")
        << "subject's contentItem is faded by itself" << true;
    // x 300 plus width 400 reaches 700, past the 480 edge; the negative margins keep the pop-up
    // from being pushed back inside the window, so its background really overhangs.
    QTest::newRow("pop-up over the window's edge")
        << QByteArray(
               "Popup { objectName: 'subject'; x: 300; y: 300; width: 400; height: 200; visible: true; "
               "margins: -1; contentItem: Item {} }")
        << "subject's background lies outside the window" << false;
}

// Waits for exposure and for pop-ups to settle before asking, so an enter animation is not
// mistaken for a fault.
void GalleryChecks::shown()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, fault);
    QFETCH(bool, alone);
    const std::unique_ptr<QQuickWindow> window = load(body);
    QVERIFY(window);
    // Confirms the window kept the 480 x 800 size the geometry in the rows assumes.
    QCOMPARE(window->size(), QSize(480, 800));
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QObject* object = subject(window.get());
    QVERIFY(object);
    QTRY_VERIFY(settled(window.get()));
    const QStringList faults = gallery::shownFaults(object, window.get());
    // An empty fault means none at all; otherwise the expected text need only appear in the joined
    // report, and alone also demands that it is the only line.
    if (fault.isEmpty())
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    else
        QVERIFY2(faults.join('\n').contains(fault), qPrintable(faults.join('\n')));
    if (alone && !fault.isEmpty())
        QVERIFY2(faults.size() == 1, qPrintable(faults.join('\n')));
}

// Tap rows expect the exact report, a single line, unlike the partial match of the shown rows.
void GalleryChecks::tap_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("fault");

    // The button covers 100..300 by 300..380; the later rows place their coverings against this
    // box.
    const QByteArray button = "Button { objectName: 'subject'; x: 100; y: 300; width: 200; height: 80 }\n";
    QTest::newRow("free") << button << "";
    QTest::newRow("disabled") << QByteArray("Button { objectName: 'subject'; enabled: false; width: 200; "
                                            "height: 80 }")
                              << "subject is disabled";
    // The dialog spans y 100..200 and does not touch the button, yet its modal dimming over the
    // window still blocks the tap.
    QTest::newRow("under a modal pop-up")
        << button + "Popup { objectName: 'dialog'; x: 40; y: 100; width: 400; height: 100; modal: true; "
                    "visible: true; contentItem: Item {} }"
        << "subject is covered by a pop-up's dimming";
    // The non-modal menu spans y 250..450 and overlaps the button's 300..380, so it is named in
    // the fault by its objectName.
    QTest::newRow("under a menu")
        << button + "Popup { objectName: 'menu'; x: 40; y: 250; width: 400; height: 200; visible: true; "
                    "contentItem: Item {} }"
        << "subject is covered by menu";
    // A button inside the modal pop-up itself is above the dimming and counts as free.
    QTest::newRow("in a modal pop-up")
        << QByteArray("Popup { x: 40; y: 100; width: 400; height: 400; modal: true; visible: true; "
                      "contentItem: Item { Button { objectName: 'subject'; width: 200; height: 80 } } }")
        << "";
    // An item named keyboard spanning y 250..500 covers the button and is reported as the keyboard
    // rather than by its name.
    QTest::newRow("under the keyboard")
        << button + "Rectangle { objectName: 'keyboard'; y: 250; width: 480; height: 250 }"
        << "subject is covered by the keyboard";
}

// qobject_cast gives null for a subject that is no item, so every tap row names an item.
void GalleryChecks::tap()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, fault);
    const std::unique_ptr<QQuickWindow> window = load(body);
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTRY_VERIFY(settled(window.get()));
    auto* item = qobject_cast<QQuickItem*>(subject(window.get()));
    QVERIFY(item);
    const QStringList faults = gallery::tapFaults(item, window.get());
    if (fault.isEmpty())
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    else
        QVERIFY2(faults == QStringList{fault}, qPrintable(faults.join('\n')));
}

// Each row places a focused 40 px high field and a 250 px high rectangle named keyboard at the
// given heights.
void GalleryChecks::typing_data()
{
    QTest::addColumn<int>("keyboardY");
    QTest::addColumn<bool>("keyboardVisible");
    QTest::addColumn<int>("fieldY");
    QTest::addColumn<QString>("fault");

    // The field ends at 340, well above the keyboard's top at 550.
    QTest::newRow("field above the keyboard") << 550 << true << 300 << "";
    // The field spans 530..570 and reaches 20 px into the keyboard, which starts at 550.
    QTest::newRow("field under the keyboard") << 550 << true << 530 << "covered by the keyboard";
    // 550 is 800 minus the keyboard's 250 height; at 620 it is between that rest place and the
    // bottom, so it is expected to be taken as still moving.
    QTest::newRow("keyboard on its way up") << 620 << true << 300 << "not at rest";
    // At 800 the keyboard starts at the window's bottom and is not drawn.
    QTest::newRow("keyboard down") << 800 << false << 300 << "the keyboard is down";
    // In place, but not drawn.
    QTest::newRow("keyboard hidden") << 550 << false << 300 << "the keyboard is down";
}

void GalleryChecks::typing()
{
    QFETCH(int, keyboardY);
    QFETCH(bool, keyboardVisible);
    QFETCH(int, fieldY);
    QFETCH(QString, fault);
    // The arg calls fill %1, %2 and %3 in order: the field's y, the keyboard's visibility and the
    // keyboard's y.
    const std::unique_ptr<QQuickWindow> window =
        load(QString("TextField { objectName: 'field'; y: %1; width: 200; height: 40; focus: true }\n"
                     "Rectangle { objectName: 'keyboard'; visible: %2; y: %3; width: 480; height: 250 }")
                 .arg(fieldY)
                 .arg(keyboardVisible ? "true" : "false")
                 .arg(keyboardY)
                 .toUtf8());
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // Waits until the field holds active focus, so the check sees something being typed.
    QTRY_VERIFY(window->activeFocusItem() && window->activeFocusItem()->objectName() == "field");
    const QStringList faults = gallery::typingFaults(window.get());
    if (fault.isEmpty())
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    else
        QVERIFY2(faults.join('\n').contains(fault), qPrintable(faults.join('\n')));
}

void GalleryChecks::idleKeyboard_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("fault"); // a part of the one expected, or empty for none

    // As the window has it: a slot that slides, holding the panel its loader makes.
    const QByteArray slot =
        "Item { objectName: 'keyboard'; y: %1; visible: y < 800; width: 480; height: 250\n"
        "Loader { objectName: 'keyboardPanel'; anchors.fill: parent\n"
        "sourceComponent: Rectangle { visible: %2; color: 'black' }\n%3 } }";
    // Qt Virtual Keyboard lifts its panel out of the slot, above the pop-ups, while one has the focus.
    const QByteArray lifted = "onLoaded: { item.parent = Window.contentItem.parent; item.y = 550; "
                              "item.width = 480; item.height = 250 }";
    // arg(800) fills %1 first, then arg("true", "") fills %2 and %3 in one call; at 800 the slot
    // is hidden, so nothing is up.
    QTest::newRow("down") << QString(slot).arg(800).arg("true", "").toUtf8() << "";
    QTest::newRow("up") << QString(slot).arg(550).arg("true", "").toUtf8()
                        << "the keyboard is up with nothing being typed (at 0,550 480x250)";
    // At 700 only 100 px show, which still counts as up, and the fault quotes the slot's geometry.
    QTest::newRow("partly up") << QString(slot).arg(700).arg("true", "").toUtf8()
                               << "the keyboard is up with nothing being typed (at 0,700 480x250)";
    // The slot is down at 800, but the lifted panel is drawn at 550, so the fault gives the
    // panel's place.
    QTest::newRow("lifted out of its slot, drawn")
        << QString(slot).arg(800).arg("true", lifted).toUtf8()
        << "the keyboard is up with nothing being typed (at 0,550 480x250)";
    // A lifted panel that is not visible shows nothing, so no fault is expected.
    QTest::newRow("lifted out of its slot, hidden")
        << QString(slot).arg(800).arg("false", lifted).toUtf8() << "";
    // With no Loader inside, the item named keyboard is judged on its own, and the expected text
    // leaves out the geometry.
    QTest::newRow("a keyboard without a panel")
        << QByteArray("Rectangle { objectName: 'keyboard'; y: 550; width: 480; height: 250 }")
        << "the keyboard is up with nothing being typed";
}

void GalleryChecks::idleKeyboard()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, fault);
    const std::unique_ptr<QQuickWindow> window = load(body);
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // Every row must yield a keyboard item from drawnKeyboard, including the rows that expect no
    // fault.
    QQuickItem* keyboard = gallery::drawnKeyboard(window.get());
    QVERIFY(keyboard);
    const QStringList faults = gallery::idleKeyboardFaults(window.get());
    // When a fault is expected, it must be the only line and hold the expected text.
    if (fault.isEmpty())
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    else
        QVERIFY2(faults.size() == 1 && faults.first().contains(fault), qPrintable(faults.join('\n')));
}

void GalleryChecks::sameCaptures_data()
{
    // Two captures in turn; the second is judged against the first.
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QImage>("firstImage");
    QTest::addColumn<QImage>("secondImage");
    QTest::addColumn<QStringList>("faults");
    // A small flat image is enough, as these rows only compare pixels.
    QImage page(48, 80, QImage::Format_RGB32);
    page.fill(QColor("#303030"));
    // other differs from page in a single pixel, which must be enough for the two to count as
    // different.
    QImage other = page;
    other.setPixelColor(10, 10, QColor("#00add7"));
    QTest::newRow("same pixels, another name")
        << "en-Settings-menu"
        << "el-Settings-menu" << page << page << QStringList{"has the very pixels of en-Settings-menu"};
    // The pair is allowed by the list built in sameCaptures, so equal pixels pass, even though the
    // names arrive in the reverse of the listed order.
    QTest::newRow("a pair the list allows") << "el-ScreenSaver"
                                            << "en-ScreenSaver" << page << page << QStringList();
    // The conversion changes only the format; equal pixels must still be caught.
    QTest::newRow("same pixels in another format")
        << "en-Login"
        << "el-Login" << page << page.convertToFormat(QImage::Format_ARGB32_Premultiplied)
        << QStringList{"has the very pixels of en-Login"};
    // One pixel apart is enough for no fault.
    QTest::newRow("one pixel apart") << "en-Login"
                                     << "el-Login" << page << other << QStringList();
}

void GalleryChecks::sameCaptures()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QImage, firstImage);
    QFETCH(QImage, secondImage);
    QFETCH(QStringList, faults);
    // Each entry gives two names and the reason they may share identical pixels.
    gallery::SameCaptures same({{"en-ScreenSaver", "el-ScreenSaver", "a logo, no words"}});
    // The first capture has nothing to be compared with, so it must give no fault.
    QCOMPARE(same.add(first, firstImage), QStringList());
    QCOMPARE(same.add(second, secondImage), faults);
}

QTEST_MAIN(GalleryChecks)
#include "tst_gallerychecks.moc"
