// A new device without a serial number, on the real program and a real X server: the number is
// typed on the on-screen keyboard, checked as it is typed, confirmed and written to its file, or,
// where that file cannot be written, kept in the program's data directory, and read from there
// while the file is missing or the program may not read it.
#include "support/E2eDevice.h"
#include "support/FirstStartPage.h"
#include "support/ScreenPixels.h"

#include <QFile>
#include <QtTest>

#include <unistd.h>

namespace {

using namespace FirstStartPage;

// On the first-start page: types "K12345678" on the on-screen keyboard, checking the hint and SAVE
// on the way, saves and confirms. from: the log's mark before the confirmation.
void typeAndConfirm(KestrelWindow& window, int* from)
{
    // A first touch beside the field gives the window the X server's focus (a device's panel has
    // it from the start); the touch on the field then raises the keyboard.
    QVERIFY(window.tap(kBeside.x(), kBeside.y()));
    QVERIFY2(window.waitForStill(QRect(0, 130, 480, 670)), qPrintable(window.errorString()));
    QVERIFY(window.tap(kField.x(), kField.y()));
    QVERIFY2(window.waitForPixels("keyboard", [](const QImage& c) { return keyboardTop(c) >= 0; }),
             qPrintable(window.errorString()));
    // It slides in: keys are where they belong once it stands still.
    QVERIFY2(window.waitForStill(QRect(0, 450, 480, 350)), qPrintable(window.errorString()));
    const QImage still = window.capture();
    const int top = keyboardTop(still);
    if (top < 0)
        QFAIL(qPrintable("the keyboard went down: " + window.save(still, "keyboard-gone")));

    // "K1234567": one digit short, the hint in red and SAVE disabled.
    const QPoint letterK = key(top, 1, 335);
    const QPoint symbols = key(top, 3, 54);
    QVERIFY(window.tap(letterK.x(), letterK.y()));
    QVERIFY(window.tap(symbols.x(), symbols.y()));
    QVERIFY2(window.waitForStill(QRect(0, top, 480, 800 - top)), qPrintable(window.errorString()));
    for (int digit = 1; digit <= 7; ++digit)
        QVERIFY(window.tap(digitKey(top, digit).x(), digitKey(top, digit).y()));
    QVERIFY2(window.waitForPixels("hint-and-save-disabled",
                                  [](const QImage& c) {
                                      return ScreenPixels::share(c, kHint, kError) > 0.01 &&
                                             ScreenPixels::share(c, kSaveWhileInvalid, kDisabled, 12) > 0.5;
                                  }),
             qPrintable(window.errorString()));

    // The eighth digit: the hint goes, SAVE is enabled.
    QVERIFY(window.tap(digitKey(top, 8).x(), digitKey(top, 8).y()));
    QVERIFY2(window.waitForPixels(
                 "save-enabled",
                 [](const QImage& c) { return ScreenPixels::share(c, kSaveWhenValid, kAccent, 12) > 0.6; }),
             qPrintable(window.errorString()));
    QVERIFY(ScreenPixels::share(window.lastCapture(), QRect(0, 330, 480, 120), kError) < 0.001);

    // SAVE asks for confirmation; Yes writes the file and the device goes to work. The pop-up grows in
    // while the keyboard goes down: the button is read once both stand still.
    QVERIFY(window.tap(kSave.x(), kSave.y()));
    QVERIFY2(window.waitForPixels("yes-button", [](const QImage& c) { return yesButtonTop(c) >= 0; }),
             qPrintable(window.errorString()));
    QVERIFY2(window.waitForStill(QRect(0, 250, 480, 310)), qPrintable(window.errorString()));
    *from = window.mark();
    QVERIFY(window.tap(160, yesButtonTop(window.capture()) + 18));
}

// Starts the program on a device without a serial number, where it shows the first-start page,
// and types, saves and confirms one there. from: the log's mark before the confirmation.
void startTypeAndConfirm(E2eDevice& device, bool unprivileged, int* from)
{
    E2eDevice::Options options;
    options.serialNumber.clear();
    options.unprivileged = unprivileged;
    QVERIFY2(device.start(options), qPrintable(device.errorString()));
    KestrelWindow& window = device.window();
    QVERIFY2(window.waitForScreen("InitPage", 0, 60000), qPrintable(window.errorString()));
    typeAndConfirm(window, from);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(window.waitForLine("Saving device id to : " + device.path("serialnumber"), *from) >= 0);
}

} // namespace

class TestE2eSerialNumber : public QObject
{
    Q_OBJECT
private slots:
    void typedConfirmedAndWritten();
    void keptWhereTheFileCannotBeWritten();
};

void TestE2eSerialNumber::typedConfirmedAndWritten()
{
    E2eDevice device("serial-number", KESTREL_APP, KESTREL_SIM);
    int from = 0;
    startTypeAndConfirm(device, false, &from);
    if (QTest::currentTestFailed())
        return;
    KestrelWindow& window = device.window();
    QVERIFY2(window.waitForScreen("ScanScreens", from), qPrintable(window.errorString()));
    QFile serial(device.path("serialnumber"));
    QVERIFY(serial.open(QIODevice::ReadOnly));
    QCOMPARE(serial.readAll().trimmed(), QByteArray("K12345678"));
}

void TestE2eSerialNumber::keptWhereTheFileCannotBeWritten()
{
    // As on a device, where the service may write its data directory only: the named file's folder
    // is root's.
    if (::geteuid() != 0)
        QSKIP("only root may start the program as another user");
    E2eDevice device("serial-number-kept", KESTREL_APP, KESTREL_SIM);
    int from = 0;
    startTypeAndConfirm(device, true, &from);
    if (QTest::currentTestFailed())
        return;
    KestrelWindow& window = device.window();
    QVERIFY(window.waitForLine("Device id kept in : " + device.dataPath("deviceid"), from) >= 0);
    QVERIFY2(window.waitForScreen("ScanScreens", from), qPrintable(window.errorString()));
    QVERIFY(!QFile::exists(device.path("serialnumber")));

    // The next start has the number: the passenger's screen, not the first-start page.
    QVERIFY2(device.restart(), qPrintable(device.errorString()));
    QVERIFY(window.waitForLine("Loading device id from : " + device.dataPath("deviceid")) >= 0);
    QVERIFY2(window.waitForScreen("ScanScreens", 0, 60000), qPrintable(window.errorString()));
    QVERIFY(!QFile::exists(device.path("serialnumber")));

    // A provisioning file of root's (mode 0600) appears where the setting points: the service may
    // not read it, and the number it kept stays in force.
    QFile provisioned(device.path("serialnumber"));
    QVERIFY(provisioned.open(QIODevice::WriteOnly));
    QVERIFY(provisioned.write("K87654321\n") == 10);
    provisioned.close();
    QVERIFY(provisioned.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QVERIFY2(device.restart(), qPrintable(device.errorString()));
    QVERIFY(window.waitForLine("Loading device id from : " + device.dataPath("deviceid")) >= 0);
    QVERIFY2(window.waitForScreen("ScanScreens", 0, 60000), qPrintable(window.errorString()));
}

QTEST_GUILESS_MAIN(TestE2eSerialNumber)
#include "tst_e2e_serialnumber.moc"
