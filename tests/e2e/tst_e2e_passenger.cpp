// The passenger's side of the real program on a real X server: start-up, results and the
// language button, watched through its log lines and the pixels of its window.
#include "support/E2eDevice.h"
#include "support/ScreenPixels.h"

#include <QtTest>

namespace {

// The result's details: fare product, remaining trips or time, or the deny reason.
const QRect kDetails(30, 480, 420, 180);
// The labels of a period pass's details ("Remaining", "Expires"), whatever the values.
const QRect kDetailLabels(15, 585, 450, 20);
// The result's title ("VALID", "ΕΓΚΥΡΟ").
const QRect kTitle(0, 380, 480, 70);
// The language button: it shows the flag of the other language.
const QRect kFlag(40, 35, 50, 50);
const QColor kGreekBlue(0, 97, 243);

} // namespace

class TestE2ePassenger : public QObject
{
    Q_OBJECT
private slots:
    void resultsAndReturnToIdle();
    void languageButtonSwitchesEveryText();
};

void TestE2ePassenger::resultsAndReturnToIdle()
{
    E2eDevice device("passenger-results", KESTREL_APP, KESTREL_SIM);
    QVERIFY2(device.start(), qPrintable(device.errorString()));
    KestrelWindow& window = device.window();
    QVERIFY2(window.waitForScreen("ScanScreens", 0, 60000), qPrintable(window.errorString()));
    // The idle screen may show before the reader's enable request has reached the service.
    QVERIFY2(device.sim().waitForOutput("[Sim] Card reader enabled"),
             qPrintable(device.sim().output().right(2000)));

    struct Tap
    {
        const char* command;
        const char* screen;
        const char* contents; // in the program's "Contents : " line; none for a retry
    };
    const Tap taps[] = {
        {"valid pass", "Valid", "(valid, true)"},
        {"invalid 207", "AlreadyValid", "(denyReasonId, 207)"},
        {"invalid 103", "AlreadyValid", "(denyReasonId, 103)"},
        {"invalid 101", "Invalid", "(denyReasonId, 101)"},
        {"retry", "Retry", nullptr},
        {"valid journeys", "Valid", "(valid, true)"},
    };
    for (const Tap& tap : taps) {
        const QString row = QString(" [%1]").arg(tap.command);
        const int from = window.mark();
        device.sim().command(tap.command);
        if (tap.contents) {
            const int contents = window.waitForLine("Contents : ", from);
            QVERIFY2(contents >= 0, qPrintable("no transaction logged" + row));
            QVERIFY2(window.lines().at(contents).contains(tap.contents),
                     qPrintable(window.lines().at(contents) + row));
        }
        QVERIFY2(window.waitForScreen(tap.screen, from), qPrintable(window.errorString() + row));
        if (tap.contents && ScreenPixels::lightShare(window.lastCapture(), kDetails) < 0.004)
            QFAIL(qPrintable("no details under the symbol" + row + ": " +
                             window.save(window.lastCapture(), "details")));
        const int shown = window.waitForLine("[QML] Screen changed : " + QString(tap.screen), from);

        // Back to idle by itself after 3000 ms.
        QVERIFY2(window.waitForScreen("ScanScreens", shown + 1, 10000),
                 qPrintable(window.errorString() + row));
        const int idle = window.waitForLine("[QML] Screen changed : ScanScreens", shown + 1);
        const double held = window.stamp(idle) - window.stamp(shown);
        // A coarse timer may fire up to 5 % early; a loaded machine, late.
        QVERIFY2(held >= 2.85 && held < 4.5, qPrintable(QString("held %1 s").arg(held) + row));
    }
}

void TestE2ePassenger::languageButtonSwitchesEveryText()
{
    E2eDevice device("passenger-language", KESTREL_APP, KESTREL_SIM);
    QVERIFY2(device.start(), qPrintable(device.errorString()));
    KestrelWindow& window = device.window();
    QVERIFY2(window.waitForScreen("ScanScreens", 0, 60000), qPrintable(window.errorString()));
    QVERIFY2(ScreenPixels::share(window.lastCapture(), kFlag, kGreekBlue) > 0.3,
             "English shows the Greek flag");

    // One result screen in each language: its texts are what the passenger reads.
    auto showValid = [&](const QString& name) {
        const int from = window.mark();
        device.sim().command("valid pass");
        if (!window.waitForScreen("Valid", from))
            return QImage();
        const QImage capture = window.lastCapture();
        window.save(capture, name);
        return window.waitForScreen("ScanScreens", from + 1, 10000) ? capture : QImage();
    };
    auto switchLanguage = [&](const QString& language) {
        const int from = window.mark();
        window.tap(65, 60);
        return window.waitForLine("Language changed : " + language, from) >= 0;
    };

    // The idle screen may show before the reader's enable request has reached the service.
    QVERIFY2(device.sim().waitForOutput("[Sim] Card reader enabled"),
             qPrintable(device.sim().output().right(2000)));
    const QImage english = showValid("valid-en");
    QVERIFY2(!english.isNull(), qPrintable(window.errorString()));

    QVERIFY2(switchLanguage("el_GR"), qPrintable(window.lines().join('\n').right(2000)));
    QVERIFY2(
        window.waitForPixels(
            "british-flag", [](const QImage& c) { return ScreenPixels::share(c, kFlag, kGreekBlue) < 0.05; }),
        "Greek shows the British flag");
    const QImage greek = showValid("valid-el");
    QVERIFY2(!greek.isNull(), qPrintable(window.errorString()));
    QVERIFY2(ScreenPixels::difference(english, greek, kTitle) > 3, "the title stayed in English");
    QVERIFY2(ScreenPixels::difference(english, greek, kDetailLabels) > 2, "the details stayed in English");

    QVERIFY2(switchLanguage("en_IE"), qPrintable(window.lines().join('\n').right(2000)));
    QVERIFY2(
        window.waitForPixels("greek-flag",
                             [](const QImage& c) { return ScreenPixels::share(c, kFlag, kGreekBlue) > 0.3; }),
        "English again shows the Greek flag");
    const QImage back = showValid("valid-en-again");
    QVERIFY2(!back.isNull(), qPrintable(window.errorString()));
    QVERIFY2(ScreenPixels::difference(english, back, kTitle) < 1, "the title did not come back to English");
    QVERIFY2(ScreenPixels::difference(english, back, kDetailLabels) < 1,
             "the details did not come back to English");
}

QTEST_GUILESS_MAIN(TestE2ePassenger)
#include "tst_e2e_passenger.moc"
