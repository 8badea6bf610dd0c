// The readers' rule, case by case: who is served outside a visit, what a technician's pop-up gets
// during one, and what never counts.
#include "ReaderRule.h"

#include <QtTest>

// Registers the struct with the meta-type system so that QTest::addColumn and QFETCH can carry it
// through a QVariant; without it the data columns below do not compile.
Q_DECLARE_METATYPE(ReaderRule::Situation)

class TestReaderRule : public QObject
{
    Q_OBJECT
private slots:
    void wanted_data();
    void wanted();
    void popupNamed_data();
    void popupNamed();
};

namespace {

// Defaults are no visit, no pop-up and the ignition on, so each row below states only what it
// changes from a plain served or unserved case.
ReaderRule::Situation situation(const QString& screen, const QString& status, bool session = false,
                                int popups = ReaderRule::NoPopup, bool ignition = true)
{
    ReaderRule::Situation s;
    s.sessionActive = session;
    s.ignition = ignition;
    s.screen = screen;
    s.status = status;
    s.popups = popups;
    return s;
}

} // namespace

void TestReaderRule::wanted_data()
{
    QTest::addColumn<ReaderRule::Situation>("situation");
    QTest::addColumn<bool>("rfid");
    QTest::addColumn<bool>("barcode");

    // Every screen of the window with a validator that serves.
    const QStringList passengers{"ScanScreens", "ScanCard",     "ScanBarcode", "Valid",
                                 "Invalid",     "AlreadyValid", "Retry",       "Login"};
    // The empty name stands for a screen the rule does not know; like the named ones, it gets
    // neither reader even with the validator online.
    const QStringList others{"OutOfOrder", "OutOfService", "ScreenSaver", "InitPage", "Busy", "Settings", ""};
    for (const QString& screen : passengers) {
        // "online" and "degraded" are the two statuses that serve on these screens; every status
        // tried below turns both readers off on the same screens.
        QTest::addRow("%s, online", qPrintable(screen)) << situation(screen, "online") << true << true;
        QTest::addRow("%s, degraded", qPrintable(screen)) << situation(screen, "degraded") << true << true;
    }
    for (const QString& screen : others)
        QTest::addRow("%s, online", qPrintable(screen)) << situation(screen, "online") << false << false;

    // A validator that serves nobody, whatever the screen still shows.
    for (const char* status : {"init", "out-of-service", "offline", "", "unknown"}) {
        // Login is tried beside ScanScreens because it is a passenger screen the window may still
        // show while the validator has stopped serving.
        QTest::addRow("ScanScreens, %s", status) << situation("ScanScreens", status) << false << false;
        QTest::addRow("Login, %s", status) << situation("Login", status) << false << false;
    }

    // The vehicle off: nobody is served, not even on the PIN page.
    QTest::newRow("ScanScreens, online, ignition off")
        << situation("ScanScreens", "online", false, 0, false) << false << false;
    // The ignition outranks the screen: even the PIN page gets no reader with the vehicle off.
    QTest::newRow("Login, online, ignition off")
        << situation("Login", "online", false, 0, false) << false << false;

    // Pop-ups count only for a technician.
    QTest::newRow("no session, card test")
        << situation("OutOfOrder", "offline", false, ReaderRule::RfidTest) << false << false;
    QTest::newRow("no session, configuration barcode")
        << situation("OutOfService", "online", false, ReaderRule::ConfigQr) << false << false;
    // Both readers are on here only because ScanScreens online is served anyway. With no visit,
    // all three pop-ups together neither add a reader nor take one away.
    QTest::newRow("no session, every pop-up, online")
        << situation("ScanScreens", "online", false,
                     ReaderRule::RfidTest | ReaderRule::BarcodeTest | ReaderRule::ConfigQr)
        << true << true;

    // During a visit only the pop-ups decide, whatever the validator's status and the screen.
    for (const char* status : {"online", "offline"}) {
        // Each row is run with the validator online and offline and must give the same answer, so
        // the status is shown not to matter during a visit.
        QTest::addRow("session, %s, nothing open", status)
            << situation("Settings", status, true) << false << false;
        QTest::addRow("session, %s, card test", status)
            << situation("Settings", status, true, ReaderRule::RfidTest) << true << false;
        QTest::addRow("session, %s, barcode test", status)
            << situation("Settings", status, true, ReaderRule::BarcodeTest) << false << true;
        // The configuration barcode is read through the barcode reader, so it turns on the same
        // reader as the barcode test.
        QTest::addRow("session, %s, configuration barcode", status)
            << situation("Settings", status, true, ReaderRule::ConfigQr) << false << true;
    }
    // During a visit a passenger screen no longer earns a reader by itself, although the same
    // screen and status serve outside one.
    QTest::newRow("session, passenger screen, nothing open")
        << situation("ScanScreens", "online", true) << false << false;
    // Pop-ups are bit flags ORed together; each open pop-up adds its own reader.
    QTest::newRow("session, card test and configuration barcode")
        << situation("Settings", "online", true, ReaderRule::RfidTest | ReaderRule::ConfigQr) << true << true;
    // The ignition outranks a technician's pop-up as well.
    QTest::newRow("session, card test, ignition off")
        << situation("Settings", "online", true, ReaderRule::RfidTest, false) << false << false;
}

void TestReaderRule::wanted()
{
    QFETCH(ReaderRule::Situation, situation);
    QFETCH(bool, rfid);
    QFETCH(bool, barcode);
    // One call answers for both readers, so each field is checked on its own.
    const ReaderRule::Readers readers = ReaderRule::wanted(situation);
    QCOMPARE(readers.rfid, rfid);
    QCOMPARE(readers.barcode, barcode);
}

void TestReaderRule::popupNamed_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("popup");
    QTest::newRow("card test") << "rfidTest" << int(ReaderRule::RfidTest);
    QTest::newRow("barcode test") << "barcodeTest" << int(ReaderRule::BarcodeTest);
    QTest::newRow("configuration barcode") << "configQr" << int(ReaderRule::ConfigQr);
    // Names are matched exactly, case included: a different case, like the empty name, gives
    // NoPopup.
    QTest::newRow("other case") << "RfidTest" << int(ReaderRule::NoPopup);
    QTest::newRow("empty") << "" << int(ReaderRule::NoPopup);
}

void TestReaderRule::popupNamed()
{
    QFETCH(QString, name);
    QFETCH(int, popup);
    // The result is cast to int to match the int column the rows store.
    QCOMPARE(int(ReaderRule::popupNamed(name)), popup);
}

// Runs the test slots without constructing an application object.
QTEST_APPLESS_MAIN(TestReaderRule)
#include "tst_readerrule.moc"
