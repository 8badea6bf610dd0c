// The technician's whole visit on the real program and a real X server: the hidden way in, a
// wrong and a right PIN, a validator setting changed and saved, the event log, the diagnostics
// with its report's QR code read back from the screen, the way out from an open page and in again.
#include "support/E2eDevice.h"
#include "support/PinPad.h"
#include "support/ScreenPixels.h"
#include "support/SettingsMenu.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

namespace {

const QColor kAccent(0x00, 0xad, 0xd7);
// A button that cannot act is flat grey.
const QColor kDisabled(0x3d, 0x3d, 0x3d);
const QColor kLevelOk(0x4c, 0xaf, 0x50);

// Window coordinates, from the 480 x 800 layout.
const QPoint kClock(380, 60);
const PinPad kPad(349);
const QRect kLoginButton = kPad.loginButton();
const QPoint kLogin = kPad.login();
const QPoint kBack(30, 35);
const QPoint kOptions(450, 35);
const QPoint kLogout(300, 363);
const QRect kOptionsMenu(190, 70, 280, 330);
const QPoint kMenuValidator = SettingsMenu::row(0);
const QPoint kMenuDiagnostics = SettingsMenu::row(1);
const QPoint kMenuEventLog = SettingsMenu::row(7);
const QRect kConfigureButton(60, 705, 360, 45);
const QPoint kConfigure(240, 730);
const QRect kBackButton(75, 700, 140, 40);
const QPoint kPassbackPlus(358, 257);
const QRect kSaveButton(265, 700, 140, 40);
const QPoint kSave(335, 720);
const QRect kFinishButton(330, 715, 130, 50);
const QPoint kFinish(396, 740);
const QRect kResultColumn(330, 90, 100, 450);
const QRect kQrCode(140, 305, 200, 200);
// The other button of a pair (Back), beside the main action.
const QColor kSecondary(0x54, 0x6e, 0x7a);
// The coloured mark at the left of each event row, one row below the other.
QRect eventMark(int row)
{
    return QRect(10, 240 + row * 57, 8, 20);
}

} // namespace

class TestE2eTechnician : public QObject
{
    Q_OBJECT
private slots:
    void visitFromLoginToLogout();

private:
    bool typePin(KestrelWindow& window, const QString& pin);
    // Options menu, Logout, and the idle screen.
    bool logout(KestrelWindow& window);
};

bool TestE2eTechnician::typePin(KestrelWindow& window, const QString& pin)
{
    return kPad.type(window, pin);
}

void TestE2eTechnician::visitFromLoginToLogout()
{
    E2eDevice device("technician", KESTREL_APP, KESTREL_SIM);
    QVERIFY2(device.start(), qPrintable(device.errorString()));
    KestrelWindow& window = device.window();
    QVERIFY2(window.waitForScreen("ScanScreens", 0, 60000), qPrintable(window.errorString()));
    BrokerSubscriber configSet(device.broker(), "tessel/zuv/config/set");
    QVERIFY(configSet.start());

    // Three quick taps on the clock open the PIN pad.
    int from = window.mark();
    QVERIFY(window.tap(kClock.x(), kClock.y(), 3, 150));
    QVERIFY2(window.waitForScreen("Login", from), qPrintable(window.errorString()));

    // A wrong PIN: refused (the form shakes), the digits cleared and LOGIN disabled again.
    QVERIFY(typePin(window, "1111"));
    QVERIFY2(window.waitForPixels(
                 "login-enabled",
                 [](const QImage& c) { return ScreenPixels::share(c, kLoginButton, kAccent) > 0.5; }),
             qPrintable(window.errorString()));
    from = window.mark();
    QVERIFY(window.tap(kLogin.x(), kLogin.y()));
    QVERIFY(window.waitForLine("[QML] Settings access denied", from) >= 0);
    QVERIFY2(window.waitForPixels(
                 "login-cleared",
                 [](const QImage& c) { return ScreenPixels::share(c, kLoginButton, kDisabled, 8) > 0.5; }),
             qPrintable(window.errorString()));

    // The right one (the default PIN) opens the settings menu.
    QVERIFY(typePin(window, "4826"));
    QVERIFY2(window.waitForPixels(
                 "login-enabled",
                 [](const QImage& c) { return ScreenPixels::share(c, kLoginButton, kAccent) > 0.5; }),
             qPrintable(window.errorString()));
    from = window.mark();
    QVERIFY(window.tap(kLogin.x(), kLogin.y()));
    QVERIFY2(window.waitForScreen("Settings", from), qPrintable(window.errorString()));
    QVERIFY(window.waitForLine("[SessionManager] User logged-in", from) >= 0);

    // Validator, Configure: one more second of passback, saved; the request reaches the broker
    // and the validator's answer comes back.
    QVERIFY(window.tap(kMenuValidator.x(), kMenuValidator.y()));
    QVERIFY2(window.waitForPixels(
                 "validator-page",
                 [](const QImage& c) { return ScreenPixels::share(c, kConfigureButton, kAccent) > 0.8; }),
             qPrintable(window.errorString()));
    QVERIFY2(window.waitForStill(), qPrintable(window.errorString()));
    QVERIFY(window.tap(kConfigure.x(), kConfigure.y()));
    QVERIFY2(window.waitForPixels(
                 "configuration-form",
                 [](const QImage& c) { return ScreenPixels::share(c, kBackButton, kSecondary) > 0.8; }),
             qPrintable(window.errorString()));
    QVERIFY2(window.waitForStill(), qPrintable(window.errorString()));
    QVERIFY2(ScreenPixels::share(window.capture(), kSaveButton, kAccent) < 0.2,
             "Save lit with nothing changed");
    QVERIFY(window.tap(kPassbackPlus.x(), kPassbackPlus.y()));
    QVERIFY2(
        window.waitForPixels(
            "save-lit", [](const QImage& c) { return ScreenPixels::share(c, kSaveButton, kAccent) > 0.8; }),
        qPrintable(window.errorString()));
    from = window.mark();
    QVERIFY(window.tap(kSave.x(), kSave.y()));
    QVERIFY2(configSet.waitForCount(1, 10000), "no configuration request on the broker");
    const QJsonObject request = QJsonDocument::fromJson(configSet.messages().first().payload).object();
    QCOMPARE(request.value("validator").toObject().value("passbackTime").toInt(), 61);
    QVERIFY(window.waitForLine("[Validator] Passback Time   : 61 sec(s)", from) >= 0);
    QVERIFY2(window.waitForPixels(
                 "validator-page",
                 [](const QImage& c) { return ScreenPixels::share(c, kConfigureButton, kAccent) > 0.8; }),
             qPrintable(window.errorString()));

    // The event log lists the login above the start-up, and nothing else.
    QVERIFY(window.tap(kBack.x(), kBack.y()));
    QVERIFY2(
        window.waitForPixels(
            "menu", [](const QImage& c) { return ScreenPixels::share(c, kConfigureButton, kAccent) < 0.2; }),
        qPrintable(window.errorString()));
    QVERIFY2(window.waitForStill(), qPrintable(window.errorString()));
    QVERIFY(window.tap(kMenuEventLog.x(), kMenuEventLog.y()));
    QVERIFY2(window.waitForPixels(
                 "event-rows",
                 [](const QImage& c) { return ScreenPixels::share(c, eventMark(1), kAccent) > 0.8; }),
             qPrintable(window.errorString()));
    QVERIFY2(window.waitForStill(), qPrintable(window.errorString()));
    const QImage events = window.capture();
    window.save(events, "event-log");
    QVERIFY(ScreenPixels::share(events, eventMark(0), kAccent) > 0.8);
    QVERIFY2(ScreenPixels::share(events, eventMark(2), kAccent) < 0.2,
             "more events than the start-up and login");
    QFile eventFile(device.path("events.ini"));
    QVERIFY(eventFile.open(QIODevice::ReadOnly));
    const QByteArray eventText = eventFile.readAll();
    QVERIFY2(eventText.contains("Maintenance login") && eventText.contains("Application started"), eventText);

    // Diagnostics: the checks run, FINISH saves the report and shows its QR code.
    QVERIFY(window.tap(kBack.x(), kBack.y()));
    QVERIFY2(window.waitForPixels(
                 "menu", [](const QImage& c) { return ScreenPixels::share(c, eventMark(0), kAccent) < 0.2; }),
             qPrintable(window.errorString()));
    QVERIFY2(window.waitForStill(), qPrintable(window.errorString()));
    from = window.mark();
    QVERIFY(window.tap(kMenuDiagnostics.x(), kMenuDiagnostics.y()));
    QVERIFY(window.waitForLine("[Diagnostics] Starting Diagnostic check", from) >= 0);
    QVERIFY2(window.waitForPixels("diagnostics-done",
                                  [](const QImage& c) {
                                      return ScreenPixels::share(c, kFinishButton, kAccent) > 0.6 &&
                                             ScreenPixels::share(c, kResultColumn, kLevelOk) > 0.01;
                                  }),
             qPrintable(window.errorString()));
    QVERIFY2(window.waitForStill(), qPrintable(window.errorString()));
    from = window.mark();
    QVERIFY(window.tap(kFinish.x(), kFinish.y()));
    QVERIFY(window.waitForLine("[Diagnostics] Saving Diagnostics report to : ./TestReport_", from) >= 0);
    QVERIFY2(window.waitForPixels("report-qr-code",
                                  [](const QImage& c) { return ScreenPixels::lightShare(c, kQrCode) > 0.3; }),
             qPrintable(window.errorString()));
    const QString qrCapture = window.save(window.capture(), "report");
    QProcess zbar;
    zbar.start("zbarimg", {"-q", "--raw", qrCapture});
    QVERIFY(zbar.waitForFinished(30000));
    const QString payload = QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
    QVERIFY2(payload.startsWith("K12345678;"), qPrintable("QR code read as: " + payload));
    const QStringList reports = QDir(device.path(".")).entryList({"TestReport_*.txt"});
    QCOMPARE(reports.size(), 1);

    // The popup closes, the diagnostics end; logout from the options menu, with the event log
    // open, returns to idle.
    QVERIFY(window.tap(240, 400));
    QVERIFY2(
        window.waitForPixels(
            "menu", [](const QImage& c) { return ScreenPixels::share(c, kFinishButton, kAccent) < 0.2; }),
        qPrintable(window.errorString()));
    QVERIFY2(window.waitForStill(), qPrintable(window.errorString()));
    QVERIFY(window.tap(kMenuEventLog.x(), kMenuEventLog.y()));
    QVERIFY2(
        window.waitForPixels(
            "event-log", [](const QImage& c) { return ScreenPixels::share(c, eventMark(0), kAccent) > 0.8; }),
        qPrintable(window.errorString()));
    QVERIFY2(window.waitForStill(), qPrintable(window.errorString()));
    QVERIFY(logout(window));

    // Back in: the menu is there to be seen and used, not left behind by the page that was open.
    from = window.mark();
    QVERIFY(window.tap(kClock.x(), kClock.y(), 3, 150));
    QVERIFY2(window.waitForScreen("Login", from), qPrintable(window.errorString()));
    QVERIFY(typePin(window, "4826"));
    QVERIFY2(
        window.waitForPixels(
            "login-lit", [](const QImage& c) { return ScreenPixels::share(c, kLoginButton, kAccent) > 0.5; }),
        qPrintable(window.errorString()));
    from = window.mark();
    QVERIFY(window.tap(kLogin.x(), kLogin.y()));
    QVERIFY2(window.waitForScreen("Settings", from), qPrintable(window.errorString()));
    QVERIFY2(window.waitForStill(), qPrintable(window.errorString()));
    const QImage again = window.capture();
    for (int row = 0; row < 8; ++row) {
        QVERIFY2(ScreenPixels::lightShare(again, SettingsMenu::text(row)) > 0.005,
                 qPrintable(QString("menu row %1 not shown: ").arg(row) + window.save(again, "menu-again")));
    }
    QVERIFY(window.tap(kMenuValidator.x(), kMenuValidator.y()));
    QVERIFY2(window.waitForPixels(
                 "validator-page-again",
                 [](const QImage& c) { return ScreenPixels::share(c, kConfigureButton, kAccent) > 0.8; }),
             qPrintable(window.errorString()));
    QVERIFY2(window.waitForStill(), qPrintable(window.errorString()));
    QVERIFY(logout(window));
}

bool TestE2eTechnician::logout(KestrelWindow& window)
{
    const QImage before = window.capture();
    if (!window.tap(kOptions.x(), kOptions.y()))
        return false;
    if (!window.waitForPixels(
            "options-menu",
            [&](const QImage& c) { return ScreenPixels::difference(before, c, kOptionsMenu) > 10; }) ||
        !window.waitForStill())
        return false;
    const int from = window.mark();
    if (!window.tap(kLogout.x(), kLogout.y()) || !window.waitForScreen("ScanScreens", from))
        return false;
    return window.waitForLine("[SessionManager] User logged-out", from) >= 0;
}

QTEST_GUILESS_MAIN(TestE2eTechnician)
#include "tst_e2e_technician.moc"
