// The application core against a real broker: mosquitto_pub plays the device services,
// mosquitto_sub reads what the program asks of them and what it publishes about itself.
#include "Common/Config.h"
#include "Common/ImageCache.h"
#include "DeviceId.h"
#include "GUIManager.h"
#include "Model/Event.h"
#include "support/BrokerFixture.h"
#include "support/LogCapture.h"
#include "support/SignalRecorder.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QProcess>
#include <QQmlContext>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <linux/capability.h>
#include <memory>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

const QByteArray kOnline =
    R"({"service": true, "state": {"init": false, "hasRfid": true, "hasRoute": true, "hasQr": true, "hasObu": true}})";

QByteArray statusMessage(const QString& which)
{
    if (which == "online")
        return kOnline;
    if (which == "init")
        return R"({"service": true, "state": {"init": true}})";
    if (which == "out-of-service")
        return R"({"service": true, "state": {"hasRfid": true, "hasRoute": false}})";
    if (which == "degraded")
        return R"({"service": true, "state": {"hasRfid": true, "hasRoute": true, "hasQr": true, "hasObu": false}})";
    return R"({"service": false})"; // offline, "#0002"
}

// The same status with both readers reported reading or idle: the proxy asks a reader to change
// only when it reports the other state.
QByteArray statusMessage(const QString& which, bool readersEnabled)
{
    QJsonObject message = QJsonDocument::fromJson(statusMessage(which)).object();
    message.insert("device",
                   QJsonObject{{"rfid", QJsonObject{{"active", true}, {"state", readersEnabled ? 2 : 1}}},
                               {"barcode", QJsonObject{{"active", true}, {"enabled", readersEnabled}}}});
    return QJsonDocument(message).toJson();
}

// Root's override of file modes (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH) on or off for the calling
// thread alone: without it a file of mode 0 is as unreadable to a test run as root as a file of
// root's is to the service.
bool setFileModeOverride(bool on)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    const quint32 override = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
    data[0].effective =
        on ? data[0].effective | (data[0].permitted & override) : data[0].effective & ~override;
    return ::syscall(SYS_capset, &header, data) == 0;
}

QByteArray result(bool valid, int type, int denyReason)
{
    const QJsonObject transaction{{"result", valid},
                                  {"type", type},
                                  {"denyReason", QJsonObject{{"id", denyReason}}},
                                  {"fareProductName", "10 Trips"},
                                  {"card", QJsonObject{{"storedJourneys", QJsonObject{{"after", 7}}}}}};
    return QJsonDocument(QJsonObject{{"transaction", transaction}}).toJson();
}

QJsonObject json(const QByteArray& payload)
{
    return QJsonDocument::fromJson(payload).object();
}

// The program's status on "tessel/ui/status", with the shipped PIN and no lock-out unless told.
QJsonObject statusOf(bool technician, const QJsonObject& pin = {})
{
    QJsonObject status{{"technician", technician},
                       {"service", true},
                       {"defaultPin", true},
                       {"lockouts", 0},
                       {"locked", false}};
    for (auto it = pin.begin(); it != pin.end(); ++it)
        status.insert(it.key(), it.value());
    return status;
}

QStringList topics(const QList<BrokerSubscriber::Message>& messages, const QString& except = QString())
{
    QStringList result;
    for (const BrokerSubscriber::Message& m : messages)
        if (m.topic != except)
            result << m.topic;
    return result;
}

// A FIFO and a picture, made once, for the screen-saver picture's rules.
const QTemporaryDir& pictureFiles()
{
    static QTemporaryDir dir;
    static const bool made = [] {
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        return ::mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600) == 0 &&
               picture.save(dir.filePath("logo.png"));
    }();
    Q_UNUSED(made);
    return dir;
}

// Another process edits the configuration file.
void editFile(const QString& path, const QVariantMap& values)
{
    QSettings file(path, QSettings::IniFormat);
    for (auto it = values.begin(); it != values.end(); ++it)
        file.setValue(it.key(), it.value());
}

// The same change as a remote "/config/set" payload.
QByteArray configSet(const QVariantMap& values)
{
    QJsonObject doc;
    for (auto it = values.begin(); it != values.end(); ++it) {
        const QString section = it.key().section('/', 0, 0);
        QJsonObject entries = doc.value(section).toObject();
        entries.insert(it.key().section('/', 1), QJsonValue::fromVariant(it.value()));
        doc.insert(section, entries);
    }
    return QJsonDocument(doc).toJson();
}

} // namespace

class TestGUIManager : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startsBusyThenIdleFromValidatorStatus_data();
    void startsBusyThenIdleFromValidatorStatus();
    void cardTap_data();
    void cardTap();
    void cardRetry_data();
    void cardRetry();
    void sameResultTwiceGetsFreshTimeout();
    void screenTimeoutRules();
    void sessionHoldsTheScreen();
    void readersOffForTheVisit_data();
    void readersOffForTheVisit();
    void wrongPinLockout();
    void lockoutsReachTheStatus();
    void shippedPinReported_data();
    void shippedPinReported();
    void brokerLossShowsOutOfOrderOnlyWhenAllowed_data();
    void brokerLossShowsOutOfOrderOnlyWhenAllowed();
    void remoteRequestsAnswered();
    void remoteConfigSet();
    void remoteConfigSetChecksEveryKey_data();
    void remoteConfigSetChecksEveryKey();
    void configChangeActsOnEveryKey_data();
    void configChangeActsOnEveryKey();
    void mqttReconfigurationKeepsOneHandlerEach();
    void brokerSettingChangeReconnectsAtOnce_data();
    void brokerSettingChangeReconnectsAtOnce();
    void invalidPortRefused_data();
    void invalidPortRefused();
    void outsideValuesCutInLog_data();
    void outsideValuesCutInLog();
    void secretsStayOutOfDebugLog_data();
    void secretsStayOutOfDebugLog();
    void ownSubscriptionsOncePerConnection();
    void statusRetainedOverTheWill_data();
    void statusRetainedOverTheWill();
    void lastWillAfterSigkill();
    void ignitionOffSchedulesShutdown();
    void ignitionOnReturnsToIdle();
    void statusToScreenAndReaders_data();
    void statusToScreenAndReaders();
    void resultsWhileIgnitionOff_data();
    void resultsWhileIgnitionOff();
    void timersArePrecise();
    void boardShutdownDelayHeldAtSettingPlus60();
    void displaySwitchOff();
    void deviceIdFile();
    void deviceIdLoadedFrom_data();
    void deviceIdLoadedFrom();
    void deviceIdSave_data();
    void deviceIdSave();
    void deviceIdStaleSaveFileRemovedAtStart();
    void deviceIdFileRefused_data();
    void deviceIdFileRefused();
    void deviceIdNamedFileUnreadable_data();
    void deviceIdNamedFileUnreadable();
    void languageSwitching();
    void textsMadeHereFollowTheLanguage();
    void rebootShutdownAndExit();
    void configurationBarcodes();
    void loadsWindowAndRecordsStart();
    void firstFramePicturesWarmed_data();
    void firstFramePicturesWarmed();

private:
    std::unique_ptr<GUIManager> makeManager(const QVariantMap& settings = {});
    bool waitConnected(GUIManager& gm);
    // Every earlier publication of the program has reached sub (which must see "tessel/ui/info").
    bool settle(BrokerSubscriber& sub);
    // Whether the status a late subscriber is told first becomes this one within 10 s.
    bool retainedStatusBecomes(const QJsonObject& expected);
    void publish(const QString& topic, const QByteArray& payload)
    {
        QVERIFY(m_broker.publish(topic, payload));
    }

    BrokerFixture m_broker;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Config> m_config;
};

void TestGUIManager::initTestCase()
{
    QCoreApplication::setApplicationName("Kestrel");
    QCoreApplication::setApplicationVersion(KESTREL_VERSION);
    QVERIFY2(m_broker.start(), qPrintable(m_broker.errorString()));
}

void TestGUIManager::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QFile serial(m_dir->filePath("serialnumber"));
    QVERIFY(serial.open(QIODevice::WriteOnly));
    serial.write("\n  KST-0042  \nsecond line\n");
}

void TestGUIManager::cleanup()
{
    if (!m_broker.isRunning())
        QVERIFY(m_broker.restart());
    // The program's status is retained: the next test starts without it.
    QVERIFY(m_broker.publish("tessel/ui/status", "", true));
    m_config.reset();
    m_dir.reset();
}

std::unique_ptr<GUIManager> TestGUIManager::makeManager(const QVariantMap& settings)
{
    QVariantMap values{{"mqtt/host", m_broker.host()},
                       {"mqtt/port", int(m_broker.port())},
                       {"gui/deviceId", m_dir->filePath("serialnumber")},
                       {"gui/locale", "en_US"},
                       {"log/stderr", false},
                       {"log/syslog", false}};
    for (auto it = settings.begin(); it != settings.end(); ++it)
        values.insert(it.key(), it.value());
    {
        QSettings file(m_dir->filePath("gui.conf"), QSettings::IniFormat);
        for (auto it = values.begin(); it != values.end(); ++it)
            file.setValue(it.key(), it.value());
    }
    m_config = std::make_unique<Config>(m_dir->filePath("gui.conf"), GUIManager::Defaults);
    return std::make_unique<GUIManager>(*m_config, m_dir->filePath("events.ini"));
}

bool TestGUIManager::waitConnected(GUIManager& gm)
{
    // The own topics are subscribed in the connected reaction; a request answered proves it.
    if (!QTest::qWaitFor([&] { return gm.mqtt().isConnected(); }, 5000))
        return false;
    BrokerSubscriber sub(m_broker, "tessel/ui/info");
    if (!sub.start())
        return false;
    for (int i = 0; i < 50; ++i) {
        m_broker.publish("tessel/ui/info/get", "{}");
        if (sub.waitForTopic("tessel/ui/info", 200))
            return true;
    }
    return false;
}

bool TestGUIManager::settle(BrokerSubscriber& sub)
{
    // The answer goes out after everything the program published before it.
    const int before = sub.messages("tessel/ui/info").size();
    if (!m_broker.publish("tessel/ui/info/get", "{}"))
        return false;
    return QTest::qWaitFor([&] { return sub.messages("tessel/ui/info").size() > before; }, 5000);
}

void TestGUIManager::startsBusyThenIdleFromValidatorStatus_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("message");
    QTest::newRow("online") << "online"
                            << "ScanScreens"
                            << "";
    QTest::newRow("init") << "init"
                          << "Busy"
                          << "Please Wait";
    QTest::newRow("out-of-service") << "out-of-service"
                                    << "OutOfService"
                                    << "";
    QTest::newRow("offline") << "offline"
                             << "OutOfOrder"
                             << "#0002";
}

void TestGUIManager::startsBusyThenIdleFromValidatorStatus()
{
    QFETCH(QString, status);
    QFETCH(QString, screen);
    QFETCH(QString, message);
    auto gm = makeManager();
    QCOMPARE(gm->screen(), QString("Busy"));
    QCOMPARE(gm->screenTimer().remainingTime() > 9000, true);
    QCOMPARE(gm->deviceId(), QString("KST-0042"));
    QVERIFY(waitConnected(*gm));

    BrokerSubscriber readers(m_broker, QStringList{"tessel/rfid/#", "tessel/barcode/#"});
    QVERIFY(readers.start());
    publish("tessel/zuv/status", statusMessage(status));
    QTRY_COMPARE(gm->screen(), screen);
    if (!message.isEmpty())
        QTRY_COMPARE(gm->message(), message);
    if (status == "online") {
        // Both readers are asked to start: the card reader in auto-read mode.
        QVERIFY(readers.waitForTopic("tessel/rfid/enable"));
        QCOMPARE(json(readers.messages("tessel/rfid/enable").first().payload),
                 (QJsonObject{{"autoread", true}}));
        QVERIFY(readers.waitForTopic("tessel/barcode/enable"));
    }
}

void TestGUIManager::cardTap_data()
{
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("denyReason");
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("sound");
    QTest::newRow("valid") << true << 0 << "Valid"
                           << "/opt/tessel/kestrel/Valid.wav";
    QTest::newRow("already validated 103") << false << 103 << "AlreadyValid"
                                           << "/opt/tessel/kestrel/Invalid.wav";
    QTest::newRow("already validated 207") << false << 207 << "AlreadyValid"
                                           << "/opt/tessel/kestrel/Invalid.wav";
    QTest::newRow("expired 101") << false << 101 << "Invalid"
                                 << "/opt/tessel/kestrel/Invalid.wav";
    QTest::newRow("card invalid 200") << false << 200 << "Invalid"
                                      << "/opt/tessel/kestrel/Invalid.wav";
}

void TestGUIManager::cardTap()
{
    QFETCH(bool, valid);
    QFETCH(int, denyReason);
    QFETCH(QString, screen);
    QFETCH(QString, sound);
    auto gm = makeManager();
    QVERIFY(waitConnected(*gm));
    publish("tessel/zuv/status", kOnline);
    QTRY_COMPARE(gm->screen(), QString("ScanScreens"));

    BrokerSubscriber audio(m_broker, "tessel/inspector/audio/play");
    QVERIFY(audio.start());
    QStringList screens;
    connect(gm.get(), &GUIManager::screenChanged, this, [&] { screens << gm->screen(); });
    publish("tessel/zuv/rfid/scanned", result(valid, 5, denyReason));
    QTRY_COMPARE(gm->screen(), screen);
    QVERIFY(gm->screenTimer().isActive());
    QCOMPARE(gm->screenTimer().interval(), 3000);
    const QVariantMap shown = gm->engine().rootContext()->contextProperty("transaction").toMap();
    QCOMPARE(shown.value("valid").toBool(), valid);
    QCOMPARE(shown.value("fareProduct").toString(), QString("10 Trips"));
    QVERIFY(audio.waitForTopic("tessel/inspector/audio/play"));
    QCOMPARE(json(audio.messages().first().payload).value("filepath").toString(), sound);

    // Back to the idle screen when the time-out runs out.
    QTRY_COMPARE_WITH_TIMEOUT(gm->screen(), QString("ScanScreens"), 5000);
    QCOMPARE(screens, (QStringList{screen, "ScanScreens"}));
}

void TestGUIManager::cardRetry_data()
{
    QTest::addColumn<bool>("technician");
    QTest::newRow("passenger") << false;
    QTest::newRow("technician session") << true;
}

void TestGUIManager::cardRetry()
{
    QFETCH(bool, technician);
    auto gm = makeManager();
    QVERIFY(waitConnected(*gm));
    publish("tessel/board/status", R"({"service": true, "device": {"active": true, "ignition": true}})");
    publish("tessel/zuv/status", kOnline);
    QTRY_COMPARE(gm->screen(), QString("ScanScreens"));
    QVERIFY(gm->board().ignition());
    if (technician) {
        gm->settingsLoginRequest(m_config->get("gui/settingsPin").toString());
        gm->setMaintenanceScreen();
        QCOMPARE(gm->screen(), QString("Settings"));
    }

    BrokerSubscriber audio(m_broker, QStringList{"tessel/inspector/audio/play", "tessel/ui/info"});
    QVERIFY(audio.start());
    QStringList screens;
    connect(gm.get(), &GUIManager::screenChanged, this, [&] { screens << gm->screen(); });
    publish("tessel/zuv/rfid/retry", QByteArray());
    if (technician) {
        // Left alone: no screen, no sound, no time-out.
        QVERIFY(settle(audio));
        QCOMPARE(gm->screen(), QString("Settings"));
        QCOMPARE(topics(audio.messages(), "tessel/ui/info"), QStringList());
        QVERIFY(!gm->screenTimer().isActive());
        QCOMPARE(screens, QStringList());
        return;
    }
    QTRY_COMPARE(gm->screen(), QString("Retry"));
    QVERIFY(gm->screenTimer().isActive());
    QCOMPARE(gm->screenTimer().interval(), 3000);
    QVERIFY(audio.waitForTopic("tessel/inspector/audio/play"));
    QCOMPARE(json(audio.messages("tessel/inspector/audio/play").first().payload).value("filepath").toString(),
             QString("/opt/tessel/kestrel/Invalid.wav"));
    QTRY_COMPARE_WITH_TIMEOUT(gm->screen(), QString("ScanScreens"), 5000);
    QCOMPARE(screens, (QStringList{"Retry", "ScanScreens"}));
}

void TestGUIManager::sameResultTwiceGetsFreshTimeout()
{
    auto gm = makeManager();
    gm->setScreen("Valid", 3000);
    QTest::qWait(300);
    QSignalSpy changed(gm.get(), &GUIManager::screenChanged);
    gm->setScreen("Valid", 3000);
    QCOMPARE(changed.count(), 1);
    QVERIFY(gm->screenTimer().remainingTime() > 2900);
}

void TestGUIManager::screenTimeoutRules()
{
    auto gm = makeManager();
    gm->setScreen("Retry", 3000);
    QSignalSpy changed(gm.get(), &GUIManager::screenChanged);
    // The same name without a time-out neither signals nor stops the running time-out.
    gm->setScreen("Retry");
    QCOMPARE(changed.count(), 0);
    QVERIFY(gm->screenTimer().isActive());
    // Another name without a time-out stops it.
    gm->setScreen("Settings");
    QVERIFY(!gm->screenTimer().isActive());

    // The hidden maintenance button: login for 15 s, again to leave it.
    gm->setScreen("ScanScreens");
    gm->setMaintenanceScreen();
    QCOMPARE(gm->screen(), QString("Login"));
    QCOMPARE(gm->screenTimer().interval(), 15000);
    // Leaving the login works whatever the validator reports, an unknown status included.
    gm->setMaintenanceScreen();
    QCOMPARE(gm->screen(), QString("OutOfOrder"));
    gm->setMaintenanceScreen();
    QCOMPARE(gm->screen(), QString("Login"));
    gm->screenTimer().start(1);
    QTRY_COMPARE(gm->screen(), QString("OutOfOrder"));
}

void TestGUIManager::sessionHoldsTheScreen()
{
    auto gm = makeManager();
    QVERIFY(waitConnected(*gm));
    publish("tessel/zuv/status", kOnline);
    QTRY_COMPARE(gm->screen(), QString("ScanScreens"));

    BrokerSubscriber status(m_broker, "tessel/ui/status");
    QVERIFY(status.start());
    QSignalSpy denied(gm.get(), &GUIManager::settingsAccessDenied);
    LogCapture log;
    gm->settingsLoginRequest("0000");
    QCOMPARE(denied.count(), 1);
    QSignalSpy granted(gm.get(), &GUIManager::settingsAccessGranted);
    gm->settingsLoginRequest("4826");
    QCOMPARE(granted.count(), 1);
    QVERIFY(!log.contains("4826"));
    QVERIFY(!log.contains("0000"));
    gm->setMaintenanceScreen();
    QCOMPARE(gm->screen(), QString("Settings"));
    // The status retained at connection comes first.
    QTRY_VERIFY(!status.messages().isEmpty() && json(status.messages().last().payload) == statusOf(true));

    // Results and status changes leave the technician alone.
    publish("tessel/zuv/rfid/scanned", result(true, 5, 0));
    publish("tessel/zuv/status", statusMessage("offline"));
    QTest::qWait(300);
    QCOMPARE(gm->screen(), QString("Settings"));
    QCOMPARE(gm->engine().rootContext()->contextProperty("transaction").toMap().value("valid").toBool(),
             true);

    status.clear();
    gm->settingsLogoutRequest();
    QCOMPARE(gm->screen(), QString("OutOfOrder"));
    QVERIFY(status.waitForTopic("tessel/ui/status"));
    QCOMPARE(json(status.messages().last().payload).value("technician").toBool(), false);

    QStringList titles;
    for (Event* e : gm->eventLog().events())
        titles << e->name();
    QCOMPARE(titles, (QStringList{"Maintenance login", "Maintenance logout"}));
    QVERIFY(gm->eventLog().events().first()->description().startsWith(
        "User ID : 0\nFirst name : TESSEL\nLast name : Admin\nDate : "));
}

void TestGUIManager::readersOffForTheVisit_data()
{
    QTest::addColumn<bool>("reportedOn");      // the readers' state reported before the login
    QTest::addColumn<bool>("reportedOff");     // the service reports them off during the visit
    QTest::addColumn<QString>("status");       // the validator's status at the logout
    QTest::addColumn<QStringList>("atLogout"); // requests to the readers, in order
    QTest::addColumn<QString>("screen");

    const QStringList enable{"tessel/rfid/enable", "tessel/barcode/enable"};
    QTest::newRow("online") << true << true << "online" << enable << "ScanScreens";
    // The idle screen's enable is still on its way at the login: without the disable the readers
    // would come on and take fares for the whole visit.
    QTest::newRow("login before the readers reported on")
        << false << true << "online" << enable << "ScanScreens";
    QTest::newRow("logout before the readers reported off")
        << true << false << "online" << enable << "ScanScreens";
    QTest::newRow("degraded") << true << true << "degraded" << enable << "ScanScreens";
    QTest::newRow("out of service") << true << true << "out-of-service" << QStringList() << "OutOfService";
    QTest::newRow("offline") << true << true << "offline" << QStringList() << "OutOfOrder";
    QTest::newRow("init") << true << true << "init" << QStringList() << "Busy";
}

// No passenger is charged unseen: the readers refuse fares while a technician is logged in, and
// the idle screen takes them back afterwards according to the validator's status.
void TestGUIManager::readersOffForTheVisit()
{
    QFETCH(bool, reportedOn);
    QFETCH(bool, reportedOff);
    QFETCH(QString, status);
    QFETCH(QStringList, atLogout);
    QFETCH(QString, screen);
    auto gm = makeManager();
    QVERIFY(waitConnected(*gm));
    BrokerSubscriber sub(m_broker, QStringList{"tessel/rfid/#", "tessel/barcode/#",
                                               "tessel/inspector/audio/play", "tessel/ui/info"});
    QVERIFY(sub.start());
    publish("tessel/zuv/status", statusMessage("online", reportedOn));
    QTRY_COMPARE(gm->screen(), QString("ScanScreens"));
    QTRY_COMPARE(gm->validator().rfid()->enabled(), reportedOn);
    QVERIFY(settle(sub));
    sub.clear();

    gm->settingsLoginRequest("4826");
    gm->setMaintenanceScreen();
    QCOMPARE(gm->screen(), QString("Settings"));
    QVERIFY(settle(sub));
    QCOMPARE(topics(sub.messages(), "tessel/ui/info"),
             (QStringList{"tessel/rfid/disable", "tessel/barcode/disable"}));
    sub.clear();

    // What arrives during the visit (a fare already on its way) neither sounds nor leaves the
    // settings; readers still reported reading are told again to stop.
    publish("tessel/zuv/status", statusMessage(status, !reportedOff));
    QTRY_COMPARE(gm->validator().status(), status);
    publish("tessel/zuv/rfid/scanned", result(true, 5, 0));
    publish("tessel/zuv/barcode/scanned", result(false, 0, 101));
    // Just after the login's requests, a report against them may predate them: they go again once
    // the wait for an answer is over.
    const QStringList duringVisit =
        reportedOff ? QStringList() : QStringList{"tessel/rfid/disable", "tessel/barcode/disable"};
    QTRY_COMPARE(topics(sub.messages(), "tessel/ui/info"), duringVisit);
    QVERIFY(settle(sub));
    QCOMPARE(gm->screen(), QString("Settings"));
    QCOMPARE(topics(sub.messages(), "tessel/ui/info"), duringVisit);
    sub.clear();

    gm->settingsLogoutRequest();
    QVERIFY(settle(sub));
    QCOMPARE(gm->screen(), screen);
    QCOMPARE(topics(sub.messages(), "tessel/ui/info"), atLogout);
}

// Five wrong PINs lock the entry: one event in the log, the wait on the manager for the login
// screen, and the lock-out still there for the next run of the program.
void TestGUIManager::wrongPinLockout()
{
    auto gm = makeManager();
    QSignalSpy denied(gm.get(), &GUIManager::settingsAccessDenied);
    QSignalSpy wait(gm.get(), &GUIManager::loginWaitSecsChanged);
    for (int i = 0; i < 8; ++i)
        gm->settingsLoginRequest("0000");
    QCOMPARE(denied.count(), 8);
    QVERIFY(wait.count() >= 1);
    QVERIFY(gm->property("loginWaitSecs").toInt() > 25);
    gm->settingsLoginRequest("4826");
    QVERIFY(!gm->session().sessionActive());

    QList<Event*> lockouts;
    for (Event* e : gm->eventLog().events())
        if (e->name() == "Maintenance lock-out")
            lockouts << e;
    QCOMPARE(lockouts.size(), 1);
    QCOMPARE(lockouts.first()->category(), QString("General"));
    QVERIFY2(lockouts.first()->description().startsWith("Wrong PINs : 5\nLocked for : 30 s\nDate : "),
             qPrintable(lockouts.first()->description()));

    // Kept beside the event log, not beside the program.
    QVERIFY(QFile::exists(m_dir->filePath("login.ini")));
    gm.reset();
    gm = std::make_unique<GUIManager>(*m_config, m_dir->filePath("events.ini"));
    QVERIFY(gm->loginWaitSecs() > 25);
    gm->settingsLoginRequest("4826");
    QVERIFY(!gm->session().sessionActive());
}

// The depot hears of every lock-out on the retained status: as it starts, as it ends, and that the
// count starts again at a good login.
void TestGUIManager::lockoutsReachTheStatus()
{
    auto gm = makeManager();
    QVERIFY(waitConnected(*gm));
    for (int i = 0; i < 5; ++i)
        gm->settingsLoginRequest("0000");
    QVERIFY(retainedStatusBecomes(statusOf(false, {{"lockouts", 1}, {"locked", true}})));

    // Its end without the half minute: the program starts again with 1.5 s of it left.
    gm.reset();
    {
        QSettings state(m_dir->filePath("login.ini"), QSettings::IniFormat);
        QCOMPARE(state.value("lockout/lockouts").toInt(), 1);
        QVERIFY(state.value("lockout/leftMsecs").toInt() > 25000);
        state.setValue("lockout/leftMsecs", 1500);
    }
    BrokerSubscriber status(m_broker, "tessel/ui/status");
    QVERIFY(status.start());
    status.clear(); // the retained one
    gm = std::make_unique<GUIManager>(*m_config, m_dir->filePath("events.ini"));
    const auto seen = [&status](const QJsonObject& expected) {
        return QTest::qWaitFor(
            [&] {
                for (const BrokerSubscriber::Message& m : status.messages())
                    if (json(m.payload) == expected)
                        return true;
                return false;
            },
            5000);
    };
    QVERIFY(seen(statusOf(false, {{"lockouts", 1}, {"locked", true}})));
    QVERIFY(seen(statusOf(false, {{"lockouts", 1}, {"locked", false}})));
    QVERIFY(retainedStatusBecomes(statusOf(false, {{"lockouts", 1}, {"locked", false}})));
    gm->settingsLoginRequest("4826");
    QVERIFY(retainedStatusBecomes(statusOf(true)));
}

void TestGUIManager::shippedPinReported_data()
{
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<bool>("shipped");
    QTest::newRow("shipped PIN") << QVariantMap() << true;
    QTest::newRow("own PIN") << QVariantMap{{"gui/settingsPin", "739150"}} << false;
}

// One warning at start while the PIN is the shipped one, and the status says so until the depot
// sets its own (or puts the shipped one back); never the PIN itself.
void TestGUIManager::shippedPinReported()
{
    QFETCH(QVariantMap, settings);
    QFETCH(bool, shipped);
    const QString warning =
        "[GUIManager] WARN: The settings PIN is the shipped default: set your own (gui/settingsPin)";
    LogCapture log;
    auto gm = makeManager(settings);
    QVERIFY(waitConnected(*gm));
    QCOMPARE(log.count(QtWarningMsg, warning), shipped ? 1 : 0);
    QCOMPARE(gm->property("defaultPin").toBool(), shipped);
    QVERIFY(retainedStatusBecomes(statusOf(false, {{"defaultPin", shipped}})));

    QSignalSpy changed(gm.get(), &GUIManager::defaultPinChanged);
    publish("tessel/ui/config/set", configSet({{"gui/settingsPin", shipped ? "739150" : "4826"}}));
    QTRY_COMPARE(changed.count(), 1);
    QCOMPARE(gm->defaultPin(), !shipped);
    QVERIFY(retainedStatusBecomes(statusOf(false, {{"defaultPin", !shipped}})));
    QCOMPARE(log.count(QtWarningMsg, warning), shipped ? 1 : 0);
    QVERIFY(!log.contains("4826"));
    QVERIFY(!log.contains("739150"));
}

void TestGUIManager::brokerLossShowsOutOfOrderOnlyWhenAllowed_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("screen");
    QTest::newRow("idle") << "idle"
                          << "OutOfOrder";
    QTest::newRow("login screen") << "login"
                                  << "Login";
    QTest::newRow("session") << "session"
                             << "ScanScreens";
    QTest::newRow("ignition off") << "ignition-off"
                                  << "ScreenSaver";
    QTest::newRow("no device id yet") << "no-id"
                                      << "InitPage";
}

void TestGUIManager::brokerLossShowsOutOfOrderOnlyWhenAllowed()
{
    QFETCH(QString, situation);
    QFETCH(QString, screen);
    if (situation == "no-id")
        QFile::remove(m_dir->filePath("serialnumber"));
    auto gm = makeManager();
    QVERIFY(waitConnected(*gm));
    publish("tessel/zuv/status", kOnline);
    QTRY_COMPARE(gm->screen(), QString(situation == "no-id" ? "InitPage" : "ScanScreens"));
    if (situation == "login") {
        gm->setMaintenanceScreen();
    } else if (situation == "session") {
        gm->settingsLoginRequest("4826");
    } else if (situation == "ignition-off") {
        publish("tessel/board/event", R"({"name": "IgnitionChanged", "data": 0})");
        QTRY_COMPARE(gm->screen(), QString("ScreenSaver"));
    }

    m_broker.stop();
    QTRY_VERIFY(!gm->mqtt().isConnected());
    QTest::qWait(100);
    QCOMPARE(gm->screen(), screen);
    if (situation == "idle")
        QCOMPARE(gm->message(), QString("Disconnected"));
    QVERIFY(m_broker.restart());
    QVERIFY(waitConnected(*gm));
    if (situation == "no-id")
        QCOMPARE(gm->screen(), screen);
}

void TestGUIManager::remoteRequestsAnswered()
{
    auto gm = makeManager({{"mqtt/password", "pw-secret"}});
    QVERIFY(waitConnected(*gm));
    BrokerSubscriber sub(m_broker, "tessel/ui/#");
    QVERIFY(sub.start());

    publish("tessel/ui/status/get", "");
    QVERIFY(sub.waitForTopic("tessel/ui/status"));
    QCOMPARE(json(sub.messages("tessel/ui/status").last().payload), statusOf(false));

    publish("tessel/ui/info/get", "{}");
    QVERIFY(sub.waitForTopic("tessel/ui/info"));
    QCOMPARE(json(sub.messages("tessel/ui/info").last().payload),
             (QJsonObject{{"version", KESTREL_VERSION}}));

    publish("tessel/ui/config/get", "anything");
    QVERIFY(sub.waitForTopic("tessel/ui/config"));
    const QByteArray config = sub.messages("tessel/ui/config").last().payload;
    QCOMPARE(sub.messages("tessel/ui/config").size(), 1);
    QVERIFY(config.contains("\n    ")); // indented
    const QJsonObject doc = json(config);
    QCOMPARE(doc.keys(), (QStringList{"gui", "log", "mqtt", "topics"}));
    QCOMPARE(doc["mqtt"].toObject()["password"].toString(), QString("********"));
    QCOMPARE(doc["gui"].toObject()["settingsPin"].toString(), QString("********"));
    QVERIFY(!config.contains("pw-secret"));

    // A topic outside the base is not answered and not logged.
    LogCapture log;
    publish("tessel/other/config/get", "{}");
    QTest::qWait(200);
    QVERIFY(!log.contains("Message received : tessel/other"));
}

void TestGUIManager::remoteConfigSet()
{
    auto gm = makeManager({{"mqtt/password", "pw-secret"}});
    QVERIFY(waitConnected(*gm));
    BrokerSubscriber sub(m_broker, "tessel/ui/config");
    QVERIFY(sub.start());
    QSignalSpy displayOff(gm.get(), &GUIManager::displayOffMinChanged);

    // A remote tool edits one key and sends the whole published document back.
    publish("tessel/ui/config/get", "{}");
    QVERIFY(sub.waitForTopic("tessel/ui/config"));
    QJsonObject doc = json(sub.messages().last().payload);
    QJsonObject gui = doc["gui"].toObject();
    gui["displayOffMin"] = 5;
    doc["gui"] = gui;
    sub.clear();
    publish("tessel/ui/config/set", QJsonDocument(doc).toJson());
    QTRY_COMPARE(displayOff.count(), 1);
    QCOMPARE(gm->displayOffMin(), 5);
    QVERIFY(sub.waitForTopic("tessel/ui/config"));
    QCOMPARE(json(sub.messages().last().payload)["gui"].toObject()["displayOffMin"].toInt(), 5);
    QCOMPARE(QSettings(m_config->filename(), QSettings::IniFormat).value("gui/displayOffMin").toInt(), 5);
    // The masked secrets did not overwrite the real ones.
    QCOMPARE(m_config->get("mqtt/password").toString(), QString("pw-secret"));
    QCOMPARE(m_config->get("gui/settingsPin").toString(), QString("4826"));

    // Malformed payload: nothing changes, nothing is republished.
    sub.clear();
    publish("tessel/ui/config/set", "{not json");
    QTest::qWait(300);
    QCOMPARE(sub.count(), 0);
}

void TestGUIManager::remoteConfigSetChecksEveryKey_data()
{
    // Each change also carries a valid key: a refused change stores neither.
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("refused"); // what the one warning names; empty when the change is taken
    const auto set = [](const QString& key, const QJsonValue& value) {
        QJsonObject doc{{"log", QJsonObject{{"color", true}}}};
        QJsonObject section = doc.value(key.section('/', 0, 0)).toObject();
        section.insert(key.section('/', 1), value);
        doc.insert(key.section('/', 0, 0), section);
        return QJsonDocument(doc).toJson();
    };
    const QString tooLong(1025, 'x');
    QTest::newRow("port 0") << set("mqtt/port", 0) << "'0' for mqtt/port : expected 1..65535";
    QTest::newRow("port 70000") << set("mqtt/port", 70000) << "'70000' for mqtt/port : expected 1..65535";
    QTest::newRow("port 65536") << set("mqtt/port", 65536) << "'65536' for mqtt/port : expected 1..65535";
    QTest::newRow("base #") << set("mqtt/base", "#")
                            << "'#' for mqtt/base : expected a topic without '#', '+' or NUL";
    QTest::newRow("base tessel/+") << set("mqtt/base", "tessel/+")
                                   << "'tessel/+' for mqtt/base : expected a topic without '#', '+' or NUL";
    QTest::newRow("base empty") << set("mqtt/base", "") << "'' for mqtt/base : expected a topic, not empty";
    QTest::newRow("service topic #")
        << set("topics/zuv", "tessel/#")
        << "'tessel/#' for topics/zuv : expected a topic without '#', '+' or NUL";
    QTest::newRow("service topic empty")
        << set("topics/board", "") << "'' for topics/board : expected a topic, not empty";
    QTest::newRow("shutdown delay 4")
        << set("gui/shutdownDelaySec", 4) << "'4' for gui/shutdownDelaySec : expected 5..900";
    QTest::newRow("shutdown delay 5") << set("gui/shutdownDelaySec", 5) << "";
    QTest::newRow("shutdown delay 900") << set("gui/shutdownDelaySec", 900) << "";
    QTest::newRow("shutdown delay 901")
        << set("gui/shutdownDelaySec", 901) << "'901' for gui/shutdownDelaySec : expected 5..900";
    QTest::newRow("shutdown delay -100")
        << set("gui/shutdownDelaySec", -100) << "'-100' for gui/shutdownDelaySec : expected 5..900";
    QTest::newRow("shutdown delay 4294968")
        << set("gui/shutdownDelaySec", 4294968) << "'4294968' for gui/shutdownDelaySec : expected 5..900";
    QTest::newRow("shutdown delay 2147483647") << set("gui/shutdownDelaySec", 2147483647.0)
                                               << "'2147483647' for gui/shutdownDelaySec : expected 5..900";
    QTest::newRow("display off 0") << set("gui/displayOffMin", 0) << "";
    QTest::newRow("display off 86400") << set("gui/displayOffMin", 86400) << "";
    QTest::newRow("display off 71583") << set("gui/displayOffMin", 71583) << "";
    QTest::newRow("display off 86401")
        << set("gui/displayOffMin", 86401) << "'86401' for gui/displayOffMin : expected 0..86400";
    QTest::newRow("display off -1") << set("gui/displayOffMin", -1)
                                    << "'-1' for gui/displayOffMin : expected 0..86400";
    QTest::newRow("animation switch 0") << set("gui/animSwitchSec", 0) << "";
    QTest::newRow("animation switch 86400") << set("gui/animSwitchSec", 86400) << "";
    QTest::newRow("animation switch 86401")
        << set("gui/animSwitchSec", 86401) << "'86401' for gui/animSwitchSec : expected 0..86400";
    QTest::newRow("animation switch -1")
        << set("gui/animSwitchSec", -1) << "'-1' for gui/animSwitchSec : expected 0..86400";
    QTest::newRow("display off 4294967301 would wrap to 5")
        << set("gui/displayOffMin", 4294967301.0) << "'4294967301' for gui/displayOffMin : expected int";
    QTest::newRow("display off 2.5") << set("gui/displayOffMin", 2.5)
                                     << "'2.5' for gui/displayOffMin : expected int";
    QTest::newRow("null text") << set("gui/locale", QJsonValue::Null)
                               << "'null' for gui/locale : expected QString";
    QTest::newRow("null number") << set("gui/displayOffMin", QJsonValue::Null)
                                 << "'null' for gui/displayOffMin : expected int";
    QTest::newRow("text of 1025 characters")
        << set("gui/screenSaverBg", tooLong)
        << "'" + tooLong.left(300) +
               "... (1025 characters)' for gui/screenSaverBg : expected at most 1024 characters";
    // A refused secret is masked too: it may be the PIN in force, one digit off.
    QTest::newRow("PIN of 1025 characters")
        << set("gui/settingsPin", tooLong)
        << "'********' for gui/settingsPin : expected at most 1024 characters";
    QTest::newRow("text of 1024 characters") << set("gui/screenSaverBg", tooLong.left(1024)) << "";
    QTest::newRow("array for a text")
        << set("gui/locale", QJsonArray{1}) << "'' for gui/locale : expected QString";
    QTest::newRow("log level 5") << set("log/level", 5) << "'5' for log/level : expected 0..4";
    QTest::newRow("log level -1") << set("log/level", -1) << "'-1' for log/level : expected 0..4";
    QTest::newRow("log level 0") << set("log/level", 0) << "";
    QTest::newRow("log level 4") << set("log/level", 4) << "";
    QTest::newRow("high visibility as a word")
        << set("gui/highVisibility", "yes") << "'yes' for gui/highVisibility : expected bool";
    // The broker settings: a host the client can look up, a base the program can listen on.
    const QString host = "' for mqtt/host : expected a host name or an address";
    QTest::newRow("host name") << set("mqtt/host", "localhost") << "";
    QTest::newRow("host address") << set("mqtt/host", "127.0.0.1") << "";
    QTest::newRow("host empty") << set("mqtt/host", "") << "'" + host;
    QTest::newRow("host with a scheme") << set("mqtt/host", "mqtt://localhost") << "'mqtt://localhost" + host;
    QTest::newRow("host with a blank") << set("mqtt/host", "local host") << "'local host" + host;
    QTest::newRow("host with a port") << set("mqtt/host", "localhost:1883") << "'localhost:1883" + host;
    QTest::newRow("host address out of range") << set("mqtt/host", "127.0.0.256") << "'127.0.0.256" + host;
    const QString level = "' for mqtt/base : expected a topic without an empty level";
    QTest::newRow("base leading /") << set("mqtt/base", "/tessel/ui") << "'/tessel/ui" + level;
    QTest::newRow("base trailing /") << set("mqtt/base", "tessel/ui/") << "'tessel/ui/" + level;
    QTest::newRow("base //") << set("mqtt/base", "tessel//ui") << "'tessel//ui" + level;
    const QString pin = "'********' for gui/settingsPin : expected 4 to 8 digits";
    QTest::newRow("PIN of 4 digits") << set("gui/settingsPin", "0000") << "";
    QTest::newRow("PIN of 8 digits") << set("gui/settingsPin", "12345678") << "";
    QTest::newRow("PIN of 3 digits") << set("gui/settingsPin", "123") << pin;
    QTest::newRow("PIN of 9 digits") << set("gui/settingsPin", "123456789") << pin;
    QTest::newRow("PIN with a letter") << set("gui/settingsPin", "12a4") << pin;
    // The screen-saver picture: a resource or a regular file, never what blocks whoever opens it.
    const QTemporaryDir& files = pictureFiles();
    const QString picture = "' for gui/screenSaverImg : ";
    QTest::newRow("picture resource") << set("gui/screenSaverImg", "qrc:/qml/images/Icons/warning.svg") << "";
    QTest::newRow("picture file") << set("gui/screenSaverImg", files.filePath("logo.png")) << "";
    QTest::newRow("picture FIFO") << set("gui/screenSaverImg", files.filePath("fifo"))
                                  << "'" + files.filePath("fifo") + picture + "not a regular file";
    QTest::newRow("picture FIFO URL") << set("gui/screenSaverImg", "file://" + files.filePath("fifo"))
                                      << "'file://" + files.filePath("fifo") + picture + "not a regular file";
    QTest::newRow("picture directory")
        << set("gui/screenSaverImg", files.path()) << "'" + files.path() + picture + "not a regular file";
    QTest::newRow("picture device") << set("gui/screenSaverImg", "/dev/zero")
                                    << "'/dev/zero" + picture + "not a regular file";
    QTest::newRow("picture resource missing")
        << set("gui/screenSaverImg", "qrc:/none.png")
        << "'qrc:/none.png" + picture + "expected a resource that exists";
}

void TestGUIManager::remoteConfigSetChecksEveryKey()
{
    QFETCH(QByteArray, payload);
    QFETCH(QString, refused);
    auto gm = makeManager();
    QVERIFY(waitConnected(*gm));
    BrokerSubscriber sub(m_broker, QStringList{"tessel/ui/config", "tessel/ui/info"});
    QVERIFY(sub.start());
    QSignalSpy changed(m_config.get(), &Config::configChanged);
    const QJsonObject before = m_config->toJson();
    QFile file(m_config->filename());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray fileBefore = file.readAll();
    file.close();
    LogCapture log;

    publish("tessel/ui/config/set", payload);
    QVERIFY(settle(sub));
    if (refused.isEmpty()) {
        QCOMPARE(changed.count(), 1);
        QVERIFY(m_config->get("log/color").toBool());
        QCOMPARE(log.texts(QtWarningMsg).filter("[Config]"), QStringList());
        QCOMPARE(sub.messages("tessel/ui/config").size(), 1);
        return;
    }
    QCOMPARE(log.texts(QtWarningMsg).filter("[Config]"),
             QStringList{"[Config] WARN: Refusing the whole change, nothing stored : " + refused});
    QCOMPARE(changed.count(), 0);
    QCOMPARE(m_config->toJson(), before);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), fileBefore);
    QVERIFY(sub.messages("tessel/ui/config").isEmpty());
    QVERIFY(gm->mqtt().isConnected());
}

void TestGUIManager::configChangeActsOnEveryKey_data()
{
    QTest::addColumn<bool>("remote"); // a "/config/set" on the broker, or an edit of the file
    QTest::newRow("remote set") << true;
    QTest::newRow("file edit") << false;
}

void TestGUIManager::configChangeActsOnEveryKey()
{
    QFETCH(bool, remote);
    auto gm = makeManager();
    QVERIFY(waitConnected(*gm));
    gm->setLanguage("en_US");
    publish("tessel/board/config", R"({"device": {"delayShutdownFor": 120}})");
    QTRY_COMPARE(gm->board().delayShutdownFor(), 120);
    BrokerSubscriber sub(m_broker,
                         QStringList{"tessel/ui/config", "tessel/board/config/set", "tessel/ui/info"});
    QVERIFY(sub.start());
    SignalRecorder recorder(gm.get());
    QSignalSpy connected(&gm->mqtt(), &manager::MqttClient::connected);
    LogCapture log;

    const QVariantMap changes{{"gui/locale", "el_GR"},
                              {"gui/showCursor", false},
                              {"gui/displayOffMin", 7},
                              {"gui/shutdownDelaySec", 100},
                              {"gui/showErrorDesc", true},
                              {"gui/screenSaverBg", "navy"},
                              {"gui/screenSaverImg", "qrc:/qml/images/Icons/warning.svg"},
                              {"gui/animSwitchSec", 4},
                              {"gui/highVisibility", true},
                              {"log/level", 3},
                              {"mqtt/host", "localhost"}};
    if (remote)
        publish("tessel/ui/config/set", configSet(changes));
    else
        editFile(m_config->filename(), changes);

    // The running program agrees with its configuration on every key, each acted on once.
    QTRY_COMPARE(connected.count(), 1);
    QVERIFY(sub.waitForTopic("tessel/ui/config"));
    QCOMPARE(gm->language(), QString("el_GR"));
    for (const char* signal : {"showCursorChanged", "displayOffMinChanged", "shutdownDelaySecChanged",
                               "languageChanged", "showErrorDescChanged", "screenSaverBgChanged",
                               "screenSaverImgChanged", "animSwitchSecChanged", "highVisibilityChanged"})
        QVERIFY2(recorder.count(signal) == 1, signal);
    QVERIFY(gm->highVisibility());
    QCOMPARE(log.count(QtInfoMsg, "[GUIManager] Log configuration changed. Applying."), 1);
    QCOMPARE(log.count(QtInfoMsg, "[GUIManager] MQTT configuration changed. Applying."), 1);
    QVERIFY(QLoggingCategory::defaultCategory()->isDebugEnabled());
    QCOMPARE(json(sub.messages("tessel/board/config/set").value(0).payload),
             (QJsonObject{{"device", QJsonObject{{"delayShutdownFor", 160}}}}));
    // The configuration, as it now is, is published again after the reconnection.
    const QJsonObject published = json(sub.messages("tessel/ui/config").value(0).payload);
    QCOMPARE(published["gui"].toObject()["displayOffMin"].toInt(), 7);
    QCOMPARE(published["gui"].toObject()["highVisibility"].toBool(), true);
    QCOMPARE(published["mqtt"].toObject()["host"].toString(), QString("localhost"));
}

void TestGUIManager::mqttReconfigurationKeepsOneHandlerEach()
{
    auto gm = makeManager();
    QVERIFY(waitConnected(*gm));
    BrokerSubscriber info(m_broker, "tessel/ui/info");
    QVERIFY(info.start());
    LogCapture log;
    // The same broker under another name: the client reconnects with the new setting.
    m_config->set("mqtt/host", "localhost");
    QTRY_COMPARE(log.startingWith("[GUIManager] Connected to MQTT broker").size(), 1);
    QVERIFY(info.waitForTopic("tessel/ui/info"));
    QTest::qWait(300);
    QCOMPARE(log.startingWith("[GUIManager] Connected to MQTT broker").size(), 1);
    QCOMPARE(info.count(), 1);
    info.clear();
    publish("tessel/ui/info/get", "{}");
    QVERIFY(info.waitForTopic("tessel/ui/info"));
    QTest::qWait(200);
    QCOMPARE(info.count(), 1);
}

void TestGUIManager::brokerSettingChangeReconnectsAtOnce_data()
{
    QTest::addColumn<bool>("remote");
    QTest::newRow("remote set") << true;
    QTest::newRow("file edit") << false;
}

void TestGUIManager::brokerSettingChangeReconnectsAtOnce()
{
    QFETCH(bool, remote);
    auto gm = makeManager();
    // Only a reconnection made on purpose can come within the test.
    gm->mqtt().setRetryMillis(60000);
    QVERIFY(waitConnected(*gm));
    publish("tessel/zuv/status", kOnline);
    QTRY_COMPARE(gm->screen(), QString("ScanScreens"));
    BrokerSubscriber sub(m_broker, QStringList{"tessel/ui/config", "tessel/ui/info"});
    QVERIFY(sub.start());
    QStringList screens;
    connect(gm.get(), &GUIManager::screenChanged, this, [&] { screens << gm->screen(); });
    QSignalSpy connected(&gm->mqtt(), &manager::MqttClient::connected);
    LogCapture log;

    // The same broker under another name.
    if (remote)
        publish("tessel/ui/config/set", R"({"mqtt": {"host": "localhost"}})");
    else
        editFile(m_config->filename(), {{"mqtt/host", "localhost"}});
    QTRY_COMPARE(connected.count(), 1);
    QVERIFY(m_broker.log().contains("as Kestrel_" + QString::number(QCoreApplication::applicationPid())));
    QVERIFY(settle(sub));
    // The new configuration reaches the broker; a reconnection asked for is no failure.
    QVERIFY(sub.waitForTopic("tessel/ui/config"));
    QCOMPARE(json(sub.messages("tessel/ui/config").last().payload)["mqtt"].toObject()["host"].toString(),
             QString("localhost"));
    QCOMPARE(log.texts(QtCriticalMsg), QStringList());
    QCOMPARE(screens, QStringList());
    QCOMPARE(gm->validator().status(), QString("online"));
}

void TestGUIManager::invalidPortRefused_data()
{
    QTest::addColumn<bool>("remote");
    QTest::addColumn<int>("port");
    QTest::newRow("remote set above 65535") << true << 110263;
    QTest::newRow("remote set 0") << true << 0;
    QTest::newRow("file edit above 65535") << false << 110263;
}

void TestGUIManager::invalidPortRefused()
{
    QFETCH(bool, remote);
    QFETCH(int, port);
    auto gm = makeManager();
    QVERIFY(waitConnected(*gm));
    BrokerSubscriber sub(m_broker, QStringList{"tessel/ui/config", "tessel/ui/info"});
    QVERIFY(sub.start());
    QSignalSpy connected(&gm->mqtt(), &manager::MqttClient::connected);
    QSignalSpy disconnected(&gm->mqtt(), &manager::MqttClient::disconnected);
    LogCapture log;
    if (remote)
        publish("tessel/ui/config/set", configSet({{"mqtt/port", port}}));
    else
        editFile(m_config->filename(), {{"mqtt/port", port}});

    if (remote) {
        QTRY_COMPARE(
            log.texts(QtWarningMsg),
            QStringList{QString("[Config] WARN: Refusing the whole change, nothing stored : '%1' for "
                                "mqtt/port : expected 1..65535")
                            .arg(port)});
    } else {
        QTRY_COMPARE(
            log.texts(QtCriticalMsg),
            QStringList{QString("[Config] ERROR: Refusing '%1' for mqtt/port : expected 1..65535, keeping %2")
                            .arg(port)
                            .arg(m_broker.port())});
    }
    QVERIFY(settle(sub));
    QCOMPARE(m_config->get("mqtt/port").toInt(), int(m_broker.port()));
    QCOMPARE(connected.count() + disconnected.count(), 0);
    QVERIFY(sub.messages("tessel/ui/config").isEmpty()); // nothing changed
}

void TestGUIManager::outsideValuesCutInLog_data()
{
    // A 200 KB field (under the payload limit) in every kind of message whose values are logged.
    const QString big(200 * 1024, 'x');
    const auto doc = [](const QJsonObject& o) { return QJsonDocument(o).toJson(); };
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("line"); // the start of the line that shows the value

    QTest::newRow("Ethernet type") << "tessel/network/ethernet/state"
                                   << doc({{"interface", "eth0"}, {"typeStr", big}})
                                   << "[Network][Ethernet] Type changed : x";
    QTest::newRow("Ethernet MAC") << "tessel/network/ethernet/state"
                                  << doc({{"interface", "eth0"}, {"mac", big}})
                                  << "[Network][Ethernet] MAC changed : x";
    QTest::newRow("Ethernet IPv4") << "tessel/network/ethernet/state"
                                   << doc({{"interface", "eth0"}, {"ipv4", QJsonObject{{"address", big}}}})
                                   << "[Network][Ethernet] IPv4 changed : ";
    QTest::newRow("card uid") << "tessel/rfid/card/found" << doc({{"uid", big}, {"type", 1}})
                              << "[GUIManager] Validator card detected : uid=x";
    QTest::newRow("board event") << "tessel/board/event" << doc({{"name", big}, {"data", 1}})
                                 << "[Board] Event received : x";
    QTest::newRow("validator status") << "tessel/zuv/status" << doc({{"service", true}, {"status", big}})
                                      << "[MqttClient] Received on topic";
    QTest::newRow("unparsable") << "tessel/board/status" << ("{" + big.toUtf8())
                                << "[MqttClient] Received on topic";
    QTest::newRow("screen-saver background")
        << "tessel/ui/config/set" << doc({{"gui", QJsonObject{{"screenSaverBg", big}}}})
        << "[GUIManager] Data : ";
}

void TestGUIManager::outsideValuesCutInLog()
{
    QFETCH(QString, topic);
    QFETCH(QByteArray, payload);
    QFETCH(QString, line);
    auto gm = makeManager({{"log/level", 3}});
    QVERIFY(waitConnected(*gm));
    BrokerSubscriber sub(m_broker, "tessel/ui/info");
    QVERIFY(sub.start());
    LogCapture log;
    publish(topic, payload);
    QTRY_VERIFY2(!log.startingWith(line).isEmpty(), qPrintable(log.texts().join("\n").left(3000)));
    QVERIFY(settle(sub));
    for (const QString& text : log.texts())
        QVERIFY2(text.size() < 1000, qPrintable(text.left(200) + QString("... (%1)").arg(text.size())));
}

void TestGUIManager::secretsStayOutOfDebugLog_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("remote set") << "remote";
    QTest::newRow("file edit") << "file";
    QTest::newRow("configuration QR") << "qr";
    QTest::newRow("configuration QR, broken address") << "bad qr";
}

void TestGUIManager::secretsStayOutOfDebugLog()
{
    QFETCH(QString, how);
    auto gm = makeManager({{"log/level", 3}, {"mqtt/password", "old-pass"}});
    QVERIFY(waitConnected(*gm));
    QSignalSpy connected(&gm->mqtt(), &manager::MqttClient::connected);
    LogCapture log;
    if (how.endsWith("qr")) {
        QSignalSpy applied(gm.get(), &GUIManager::barcodeConfigurationApplied);
        gm->settingsLoginRequest("4826");
        const QByteArray obc =
            how == "qr" ? "mqtt://obu:qr-s3cret@10.0.0.5:1884" : "mqtt://obu:qr-s3cret@[bad";
        publish("tessel/zuv/barcode/maintenance/scanned", R"({"validator": {"obc": ")" + obc + R"("}})");
        if (how == "qr") {
            QTRY_COMPARE(applied.count(), 1);
            const QString shown = applied.at(0).at(0).toStringList().join('\n');
            QVERIFY2(!shown.contains("qr-s3cret"), qPrintable(shown));
        } else {
            QTRY_COMPARE(log.count(QtWarningMsg, "[GUIManager] WARN: OBC URL is not valid : "), 1);
        }
        QTRY_VERIFY(log.contains("Received on topic: tessel/zuv/barcode/maintenance/scanned"));
    } else {
        const QVariantMap secrets{{"mqtt/password", "n3w-pass"}, {"gui/settingsPin", "9753"}};
        if (how == "remote")
            publish("tessel/ui/config/set", configSet(secrets));
        else
            editFile(m_config->filename(), secrets);
        QTRY_COMPARE(m_config->get("gui/settingsPin").toString(), QString("9753"));
        QTRY_COMPARE(connected.count(), 1); // the new password is in use
        QCOMPARE(log.count(QtDebugMsg, "[GUIManager] Config changed : "), 1);
        if (how == "remote") {
            QCOMPARE(log.count(QtDebugMsg, "[MqttClient] Received on topic: tessel/ui/config/set"), 1);
            QCOMPARE(log.count(QtDebugMsg, "[GUIManager] Data : "), 1);
        }
    }
    for (const char* secret : {"n3w-pass", "old-pass", "9753", "4826", "qr-s3cret"})
        QVERIFY2(!log.contains(secret), qPrintable(log.texts().filter(secret).join('\n')));
}

void TestGUIManager::ownSubscriptionsOncePerConnection()
{
    auto gm = makeManager();
    QVERIFY(waitConnected(*gm));
    LogCapture log;
    for (int restart = 1; restart <= 2; ++restart) {
        m_broker.stop();
        QTRY_VERIFY(!gm->mqtt().isConnected());
        QVERIFY(m_broker.restart());
        QVERIFY(waitConnected(*gm));
    }
    // Each connection subscribes to each topic once, however often it reconnects.
    const QList<QPair<QString, int>> subscriptions{{"tessel/ui/config/set", 1},
                                                   {"tessel/ui/status", 0},
                                                   {"tessel/zuv/status", 0},
                                                   {"tessel/board/config", 0}};
    for (const auto& s : subscriptions)
        QCOMPARE(
            log.count(QtInfoMsg,
                      QString("[MqttClient] Subscribing to '%1' with QoS = %2").arg(s.first).arg(s.second)),
            2);
}

void TestGUIManager::statusRetainedOverTheWill_data()
{
    QTest::addColumn<QString>("before"); // what happened before the late subscriber looks
    QTest::newRow("a crash left the will") << "crash";
    QTest::newRow("the broker restarted") << "broker restart";
}

void TestGUIManager::statusRetainedOverTheWill()
{
    QFETCH(QString, before);
    if (before == "crash")
        QVERIFY(m_broker.publish("tessel/ui/status", R"({"service": false})", true));
    auto gm = makeManager();
    QVERIFY(waitConnected(*gm));
    if (before == "broker restart") {
        m_broker.stop();
        QVERIFY(m_broker.restart()); // forgets what was retained
        QVERIFY(waitConnected(*gm));
    }
    QVERIFY(retainedStatusBecomes(statusOf(false)));
    gm->settingsLoginRequest("4826");
    QVERIFY(retainedStatusBecomes(statusOf(true)));
}

bool TestGUIManager::retainedStatusBecomes(const QJsonObject& expected)
{
    // What a late subscriber is told first, retained; each look starts a new subscriber.
    QJsonObject seen;
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        BrokerSubscriber late(m_broker, "tessel/ui/status");
        if (late.start() && late.waitForTopic("tessel/ui/status", 1000)) {
            const BrokerSubscriber::Message m = late.messages().first();
            seen = m.retained ? json(m.payload) : QJsonObject();
            if (seen == expected)
                return true;
        }
        QTest::qWait(100);
    }
    qWarning().noquote() << "retained:" << QJsonDocument(seen).toJson(QJsonDocument::Compact);
    return false;
}

void TestGUIManager::lastWillAfterSigkill()
{
    QTemporaryDir dir;
    QProcess app;
    app.setWorkingDirectory(dir.path());
    app.start(KESTREL_APP, {"-H", m_broker.host(), "-P", QString::number(m_broker.port())});
    BrokerSubscriber sub(m_broker, "tessel/ui/status");
    QVERIFY(sub.start());
    // Alive: it announces itself (a will retained from earlier runs may come first).
    const auto alive = [&] {
        for (const BrokerSubscriber::Message& m : sub.messages())
            if (json(m.payload).value("service").toBool())
                return true;
        return false;
    };
    for (int i = 0; i < 50 && !alive(); ++i) {
        m_broker.publish("tessel/ui/status/get", "{}");
        sub.waitForCount(sub.count() + 1, 200);
    }
    QVERIFY(alive());

    app.kill();
    QVERIFY(app.waitForFinished(5000));
    // A late subscriber sees the will, retained.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            BrokerSubscriber late(m_broker, "tessel/ui/status");
            if (!late.start() || !late.waitForTopic("tessel/ui/status", 1000))
                return false;
            const BrokerSubscriber::Message m = late.messages().first();
            return m.retained && m.payload == R"({"service": false})";
        }(),
        15000);
    m_broker.publish("tessel/ui/status", "", true); // clear for later tests
}

void TestGUIManager::ignitionOffSchedulesShutdown()
{
    auto gm = makeManager({{"gui/shutdownDelaySec", 5}}); // the shortest the settings allow
    QVERIFY(waitConnected(*gm));
    publish("tessel/zuv/status", kOnline);
    QTRY_COMPARE(gm->screen(), QString("ScanScreens"));
    gm->settingsLoginRequest("4826");
    BrokerSubscriber sub(m_broker, "tessel/inspector/#");
    QVERIFY(sub.start());

    publish("tessel/board/event", R"({"name": "IgnitionChanged", "data": 0})");
    QTRY_COMPARE(gm->screen(), QString("ScreenSaver"));
    QVERIFY(!gm->session().sessionActive());
    QStringList titles;
    for (Event* e : gm->eventLog().events())
        titles << e->name();
    QCOMPARE(titles, (QStringList{"Maintenance login", "Ignition off", "Maintenance logout"}));
    // An out-of-order request does not wake the screen saver.
    gm->setOutOfOrderScreen("Disconnected");
    QCOMPARE(gm->screen(), QString("ScreenSaver"));
    // After the configured delay (and the inspector's own short delay) the shutdown is asked for.
    QVERIFY(sub.waitForTopic("tessel/inspector/power/shutdown/request/1", 12000));
    QCOMPARE(gm->screen(), QString("Busy"));
    QCOMPARE(gm->message(), QString("Shutting down"));
}

void TestGUIManager::ignitionOnReturnsToIdle()
{
    auto gm = makeManager({{"gui/shutdownDelaySec", 30}});
    QVERIFY(waitConnected(*gm));
    publish("tessel/zuv/status", kOnline);
    QTRY_COMPARE(gm->screen(), QString("ScanScreens"));
    publish("tessel/board/event", R"({"name": "IgnitionChanged", "data": 0})");
    QTRY_COMPARE(gm->screen(), QString("ScreenSaver"));
    QVERIFY(gm->inspector().isShutdownScheduled());
    publish("tessel/board/event", R"({"name": "IgnitionChanged", "data": 1})");
    QTRY_COMPARE(gm->screen(), QString("ScanScreens"));
    QVERIFY(!gm->inspector().isShutdownScheduled());
    QStringList titles;
    for (Event* e : gm->eventLog().events())
        titles << e->name();
    QCOMPARE(titles, (QStringList{"Ignition off", "Ignition on"}));
}

void TestGUIManager::statusToScreenAndReaders_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("readersEnabled"); // as the status message reports them
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QStringList>("requests"); // to the readers, in order

    const QStringList enable{"tessel/rfid/enable", "tessel/barcode/enable"};
    const QStringList disable{"tessel/rfid/disable", "tessel/barcode/disable"};
    const QStringList statuses{"online", "degraded", "init", "out-of-service", "offline"};
    const QMap<QString, QString> idle{{"online", "ScanScreens"},
                                      {"degraded", "ScanScreens"},
                                      {"init", "Busy"},
                                      {"out-of-service", "OutOfService"},
                                      {"offline", "OutOfOrder"}};
    // Each row reports the readers in the state the rule has to change, so that every request
    // the rule makes, and every one it fails to make, shows. Only the passenger screens of a
    // validator that serves have them read; a reader reading elsewhere is told to stop.
    for (const QString& status : statuses) {
        const bool serving = status == "online" || status == "degraded";
        QTest::addRow("%s", qPrintable(status))
            << "plain" << status << !serving << idle[status] << (serving ? enable : disable);
        QTest::addRow("%s, technician logged in", qPrintable(status))
            << "session" << status << !serving << "Settings" << (serving ? QStringList() : disable);
        QTest::addRow("%s, technician logged in, readers reading", qPrintable(status))
            << "session" << status << true << "Settings" << disable;
        QTest::addRow("%s, ignition off", qPrintable(status))
            << "ignition off" << status << true << "ScreenSaver" << disable;
        QTest::addRow("%s, no device id", qPrintable(status))
            << "no device id" << status << !serving << "InitPage" << (serving ? QStringList() : disable);
    }
}

void TestGUIManager::statusToScreenAndReaders()
{
    QFETCH(QString, situation);
    QFETCH(QString, status);
    QFETCH(bool, readersEnabled);
    QFETCH(QString, screen);
    QFETCH(QStringList, requests);

    if (situation == "no device id")
        QFile::remove(m_dir->filePath("serialnumber"));
    auto gm = makeManager();
    QVERIFY(waitConnected(*gm));
    BrokerSubscriber sub(m_broker, QStringList{"tessel/rfid/#", "tessel/barcode/#", "tessel/ui/info"});
    QVERIFY(sub.start());
    if (situation == "session") {
        gm->settingsLoginRequest("4826");
        gm->setMaintenanceScreen();
        QCOMPARE(gm->screen(), QString("Settings"));
    } else if (situation == "ignition off") {
        publish("tessel/board/event", R"({"name": "IgnitionChanged", "data": 0})");
        QTRY_COMPARE(gm->screen(), QString("ScreenSaver"));
    }
    QVERIFY(settle(sub));
    sub.clear();

    publish("tessel/zuv/status", statusMessage(status, readersEnabled));
    QTRY_COMPARE(gm->validator().status(), status);
    QVERIFY(settle(sub));
    QCOMPARE(gm->screen(), screen);
    QCOMPARE(topics(sub.messages(), "tessel/ui/info"), requests);
}

void TestGUIManager::resultsWhileIgnitionOff_data()
{
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QByteArray>("payload");
    QTest::newRow("card result") << "tessel/zuv/rfid/scanned" << result(true, 5, 0);
    QTest::newRow("ticket result") << "tessel/zuv/barcode/scanned" << result(false, 0, 101);
    QTest::newRow("card retry") << "tessel/zuv/rfid/retry" << QByteArray();
}

void TestGUIManager::resultsWhileIgnitionOff()
{
    QFETCH(QString, topic);
    QFETCH(QByteArray, payload);
    auto gm = makeManager({{"gui/shutdownDelaySec", 600}});
    QVERIFY(waitConnected(*gm));
    publish("tessel/zuv/status", statusMessage("online", true));
    QTRY_COMPARE(gm->screen(), QString("ScanScreens"));
    BrokerSubscriber sub(m_broker, QStringList{"tessel/rfid/#", "tessel/barcode/#",
                                               "tessel/inspector/audio/play", "tessel/ui/info"});
    QVERIFY(sub.start());

    // The vehicle is switched off: nobody is served until it is on again.
    publish("tessel/board/event", R"({"name": "IgnitionChanged", "data": 0})");
    QTRY_COMPARE(gm->screen(), QString("ScreenSaver"));
    QVERIFY(settle(sub));
    QCOMPARE(topics(sub.messages(), "tessel/ui/info"),
             (QStringList{"tessel/rfid/disable", "tessel/barcode/disable"}));
    sub.clear();

    publish(topic, payload);
    QVERIFY(settle(sub));
    QCOMPARE(gm->screen(), QString("ScreenSaver"));
    QCOMPARE(topics(sub.messages(), "tessel/ui/info"), QStringList()); // no sound, no reader enabled
    QVERIFY(!gm->screenTimer().isActive());
}

void TestGUIManager::timersArePrecise()
{
    // A coarse timer may be 5 % off: a 3000 ms result would show for 2.85 s to 3.15 s.
    auto gm = makeManager();
    QCOMPARE(gm->screenTimer().timerType(), Qt::PreciseTimer);
    QCOMPARE(gm->displayOffTimer().timerType(), Qt::PreciseTimer);
}

void TestGUIManager::boardShutdownDelayHeldAtSettingPlus60()
{
    // From the start: the board is asked for its configuration on connection.
    BrokerSubscriber sub(m_broker, QStringList{"tessel/board/config/get", "tessel/board/config/set"});
    QVERIFY(sub.start());
    auto gm = makeManager();
    QVERIFY(sub.waitForTopic("tessel/board/config/get"));
    publish("tessel/board/config", R"({"device": {"delayShutdownFor": 30}})");
    QVERIFY(sub.waitForTopic("tessel/board/config/set"));
    QCOMPARE(json(sub.messages("tessel/board/config/set").last().payload),
             (QJsonObject{{"device", QJsonObject{{"delayShutdownFor", 120}}}}));

    // Once the board reports the target, nothing more is asked.
    sub.clear();
    publish("tessel/board/config", R"({"device": {"delayShutdownFor": 120}})");
    QTRY_COMPARE(gm->board().delayShutdownFor(), 120);
    QTest::qWait(200);
    QCOMPARE(sub.count(), 0);

    // A new setting moves the board along.
    gm->setShutdownDelaySec(90);
    QVERIFY(sub.waitForTopic("tessel/board/config/set"));
    QCOMPARE(json(sub.messages().last().payload)["device"].toObject()["delayShutdownFor"].toInt(), 150);
}

void TestGUIManager::displaySwitchOff()
{
    auto gm = makeManager({{"gui/displayOffMin", 2}});
    QVERIFY(waitConnected(*gm));
    BrokerSubscriber power(m_broker, "tessel/board/power/set");
    QVERIFY(power.start());
    publish("tessel/zuv/status", statusMessage("out-of-service"));
    QTRY_COMPARE(gm->screen(), QString("OutOfService"));
    QVERIFY(gm->displayOffTimer().isActive());
    QCOMPARE(gm->displayOffTimer().interval(), 2 * 60000);

    gm->displayOffTimer().start(1); // let the minutes pass
    QVERIFY(power.waitForTopic("tessel/board/power/set"));
    QCOMPARE(json(power.messages().last().payload), (QJsonObject{{"display", false}}));
    publish("tessel/board/power", R"({"display": false})");
    QTRY_VERIFY(!gm->board().peripheralPower("display"));

    // Leaving for the scan screens stops the timer and lights the display again.
    power.clear();
    publish("tessel/zuv/status", kOnline);
    QTRY_COMPARE(gm->screen(), QString("ScanScreens"));
    QVERIFY(!gm->displayOffTimer().isActive());
    QVERIFY(power.waitForTopic("tessel/board/power/set"));
    QCOMPARE(json(power.messages().last().payload), (QJsonObject{{"display", true}}));

    // With 0 minutes the rule is off entirely.
    m_config->set("gui/displayOffMin", 0);
    power.clear();
    publish("tessel/zuv/status", statusMessage("out-of-service"));
    QTRY_COMPARE(gm->screen(), QString("OutOfService"));
    QVERIFY(!gm->displayOffTimer().isActive());
    QTest::qWait(200);
    QCOMPARE(power.count(), 0);
}

void TestGUIManager::deviceIdFile()
{
    QFile::remove(m_dir->filePath("serialnumber"));
    auto gm = makeManager();
    QCOMPARE(gm->deviceId(), QString());
    gm->setIdleScreen();
    QCOMPARE(gm->screen(), QString("InitPage"));

    gm->saveDeviceIdRequest("KST-7");
    QCOMPARE(gm->deviceId(), QString("KST-7"));
    QVERIFY(gm->screen() != "InitPage");
    QFile saved(m_dir->filePath("serialnumber"));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), QByteArray("KST-7"));
    QCOMPARE(QDir(m_dir->path()).entryList({"serialnumber*"}, QDir::Files), QStringList{"serialnumber"});

    // Pointing the setting at another file re-reads the id.
    QFile other(m_dir->filePath("other"));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("\n\nKST-8\n");
    other.close();
    QSignalSpy changed(gm.get(), &GUIManager::deviceIdChanged);
    m_config->set("gui/deviceId", other.fileName());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(gm->deviceId(), QString("KST-8"));

    // A file of empty lines leaves the id as it is.
    QFile blank(m_dir->filePath("blank"));
    QVERIFY(blank.open(QIODevice::WriteOnly));
    blank.write("\n  \n");
    blank.close();
    m_config->set("gui/deviceId", blank.fileName());
    QCOMPARE(gm->deviceId(), QString("KST-8"));
}

void TestGUIManager::deviceIdStaleSaveFileRemovedAtStart()
{
    // A save of the serial number killed between writing its temporary file and renaming it.
    const QDir dir(m_dir->path());
    for (const QString& name : {"serialnumber.Xy12Ab", "serialnumber.lock", "serialnumber.AbCdEfG"}) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("KST-9");
    }
    LogCapture log;
    auto gm = makeManager();
    QCOMPARE(log.startingWith("[GUIManager] WARN: Removed a temporary file"),
             QStringList{"[GUIManager] WARN: Removed a temporary file left by an interrupted save : " +
                         dir.filePath("serialnumber.Xy12Ab")});
    QCOMPARE(gm->deviceId(), QString("KST-0042"));
    QCOMPARE(dir.entryList({"serialnumber*"}, QDir::Files),
             (QStringList{"serialnumber", "serialnumber.AbCdEfG", "serialnumber.lock"}));
}

void TestGUIManager::deviceIdLoadedFrom_data()
{
    // The file gui/deviceId names and the copy kept in the data directory (beside events.ini)
    // where that file cannot be written; a null content: no such file.
    QTest::addColumn<QByteArray>("named");
    QTest::addColumn<QByteArray>("kept");
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("keptRead");
    QTest::newRow("named file wins") << QByteArray("KST-NAMED\n") << QByteArray("KST-KEPT\n") << "KST-NAMED"
                                     << false;
    QTest::newRow("named file missing") << QByteArray() << QByteArray("KST-KEPT\n") << "KST-KEPT" << true;
    QTest::newRow("named file blank")
        << QByteArray("\n  \n") << QByteArray("KST-KEPT\n") << "KST-KEPT" << true;
    QTest::newRow("both missing") << QByteArray() << QByteArray() << "" << false;
    QTest::newRow("kept copy blank") << QByteArray() << QByteArray("\n  \n\n") << "" << true;
}

void TestGUIManager::deviceIdLoadedFrom()
{
    QFETCH(QByteArray, named);
    QFETCH(QByteArray, kept);
    QFETCH(QString, id);
    QFETCH(bool, keptRead);
    const QString keptPath = m_dir->filePath("deviceid");
    for (const auto& [path, content] :
         {std::make_pair(m_dir->filePath("serialnumber"), named), std::make_pair(keptPath, kept)}) {
        QFile::remove(path);
        QFile file(path);
        if (!content.isNull())
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
    }
    LogCapture log;
    auto gm = makeManager();
    QCOMPARE(gm->deviceId(), id);
    QCOMPARE(log.count(QtInfoMsg, "[GUIManager] Loading device id from : " + keptPath), keptRead ? 1 : 0);
    gm->setIdleScreen();
    QCOMPARE(gm->screen() == "InitPage", id.isEmpty());
}

void TestGUIManager::deviceIdSave_data()
{
    // The named file's directory cannot be made (a file is in its way); the data directory's copy
    // is either free or blocked by a directory of its name.
    QTest::addColumn<bool>("keptBlocked");
    QTest::newRow("kept in the data directory") << false;
    QTest::newRow("nowhere to keep it") << true;
}

void TestGUIManager::deviceIdSave()
{
    QFETCH(bool, keptBlocked);
    QFile blocker(m_dir->filePath("notadir"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString keptPath = m_dir->filePath("deviceid");
    if (keptBlocked)
        QVERIFY(QDir(m_dir->path()).mkdir("deviceid"));
    const QVariantMap settings{{"gui/deviceId", m_dir->filePath("notadir/serialnumber")}};
    auto gm = makeManager(settings);
    QSignalSpy error(gm.get(), &GUIManager::errorOccured);
    LogCapture log;
    gm->saveDeviceIdRequest("KST-9");
    QCOMPARE(gm->deviceId(), QString("KST-9"));
    if (keptBlocked) {
        QCOMPARE(error.count(), 1);
        QVERIFY(!error.at(0).at(0).toString().isEmpty());
        QCOMPARE(log.startingWith("[GUIManager] ERROR: Could not save device S/N to file : ").size(), 1);
        return;
    }
    QCOMPARE(error.count(), 0);
    QCOMPARE(log.texts(QtCriticalMsg), QStringList());
    QCOMPARE(log.count(QtInfoMsg, "[GUIManager] Device id kept in : " + keptPath), 1);
    QFile saved(keptPath);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), QByteArray("KST-9"));
    QCOMPARE(QDir(m_dir->path()).entryList({"deviceid*"}, QDir::Files), QStringList{"deviceid"});
    // The next start finds it there.
    gm.reset();
    gm = makeManager(settings);
    QCOMPARE(gm->deviceId(), QString("KST-9"));
}

void TestGUIManager::deviceIdFileRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO") << "fifo";
    QTest::newRow("device") << "device";
    QTest::newRow("directory") << "directory";
    QTest::newRow("line without end") << "endless";
    QTest::newRow("control characters") << "binary";
    QTest::newRow("too long") << "long";
}

void TestGUIManager::deviceIdFileRefused()
{
    QFETCH(QString, kind);
    auto gm = makeManager();
    QVERIFY(waitConnected(*gm));
    QString path = m_dir->filePath("id-" + kind);
    const auto write = [&path](const QByteArray& content) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    };
    // A writer that appears once someone reads the FIFO, as a hostile peer would arrange.
    std::atomic<bool> stop{false};
    std::thread writer;
    if (kind == "fifo") {
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        writer = std::thread([&stop, name = QFile::encodeName(path)] {
            while (!stop) {
                const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    ssize_t written = ::write(fd, "FIFO-ID\n", 8);
                    Q_UNUSED(written);
                    ::close(fd);
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    } else if (kind == "device") {
        path = "/dev/null";
    } else if (kind == "directory") {
        QVERIFY(QDir(m_dir->path()).mkdir("id-directory"));
    } else if (kind == "endless") {
        write(QByteArray(4 * 1024 * 1024, 'A'));
    } else if (kind == "binary") {
        write("KST\x01\x02-9\n");
    } else if (kind == "long") {
        write(QByteArray(200, 'K') + "\n");
    }

    LogCapture log;
    publish("tessel/ui/config/set", configSet({{"gui/deviceId", path}}));
    QTRY_COMPARE(m_config->get("gui/deviceId").toString(), path);
    stop = true;
    if (writer.joinable())
        writer.join();
    QCOMPARE(gm->deviceId(), QString("KST-0042"));
    const QStringList errors = log.texts(QtCriticalMsg);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(
        errors.first().startsWith("[GUIManager] ERROR: Could not load device S/N from file : " + path + " ("),
        qPrintable(errors.first()));
    // The event loop went on: the program still answers.
    BrokerSubscriber info(m_broker, "tessel/ui/info");
    QVERIFY(info.start());
    QVERIFY(settle(info));
}

void TestGUIManager::deviceIdNamedFileUnreadable_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("kept");
    // A provisioning file of root's (mode 0600) that the service may not read.
    QTest::newRow("no permission, kept copy") << "unreadable" << true;
    QTest::newRow("directory, kept copy") << "directory" << true;
    QTest::newRow("no printable id, kept copy") << "binary" << true;
    QTest::newRow("no permission, no kept copy") << "unreadable" << false;
}

void TestGUIManager::deviceIdNamedFileUnreadable()
{
    QFETCH(QString, kind);
    QFETCH(bool, kept);
    const QString named = m_dir->filePath("serialnumber");
    const QString keptPath = m_dir->filePath("deviceid");
    const auto write = [](const QString& path, const QByteArray& content) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    };
    QVERIFY(QFile::remove(named));
    if (kind == "directory")
        QVERIFY(QDir(m_dir->path()).mkdir("serialnumber"));
    else
        QVERIFY(write(named, kind == "binary" ? "KST\x01\x02-9\n" : "KST-NAMED\n"));
    if (kind == "unreadable")
        QVERIFY(QFile::setPermissions(named, {}));
    if (kept)
        QVERIFY(write(keptPath, "KST-KEPT\n"));
    Config config(m_dir->filePath("gui.conf"), GUIManager::Defaults);
    config.addOverrides({{"gui/deviceId", named}});
    DeviceId deviceId(config, keptPath);

    LogCapture log;
    {
        QVERIFY(setFileModeOverride(false));
        const auto restore = qScopeGuard([] { setFileModeOverride(true); });
        QVERIFY(kind != "unreadable" || !QFile(named).open(QIODevice::ReadOnly));
        deviceId.start();
    }
    const QString namedError = "Could not load device S/N from file : " + named + " (";
    if (kept) {
        QCOMPARE(deviceId.value(), QString("KST-KEPT"));
        QCOMPARE(log.count(QtInfoMsg, "[GUIManager] Loading device id from : " + keptPath), 1);
        QCOMPARE(log.startingWith("[GUIManager] WARN: " + namedError).size(), 1);
        QCOMPARE(log.texts(QtCriticalMsg), QStringList());
    } else {
        QCOMPARE(deviceId.value(), QString());
        QCOMPARE(log.startingWith("[GUIManager] ERROR: " + namedError + "Permission denied)").size(), 1);
    }
}

void TestGUIManager::languageSwitching()
{
    auto gm = makeManager();
    QSignalSpy changed(gm.get(), &GUIManager::languageChanged);
    gm->setLanguage("el_GR");
    QCOMPARE(changed.count(), 1);
    QCOMPARE(QCoreApplication::translate("GUIManager", "Initializing"), QString("Αρχικοποίηση"));
    QCOMPARE(m_config->get("gui/locale").toString(), QString("el_GR"));

    const QDateTime written = QFileInfo(m_config->filename()).lastModified();
    QTest::qWait(20);
    gm->setLanguage("el_GR");
    QCOMPARE(changed.count(), 1);
    QCOMPARE(QFileInfo(m_config->filename()).lastModified(), written);

    gm->setLanguage("en_GB");
    QCOMPARE(QCoreApplication::translate("GUIManager", "Initializing"), QString("Initializing"));
    QCOMPARE(changed.count(), 2);
}

// Texts the program makes in C++ (a message, a deny reason already on screen) are made again when
// the language changes; a code from the validator stays as it came.
void TestGUIManager::textsMadeHereFollowTheLanguage()
{
    auto gm = makeManager();
    gm->setLanguage("en_IE");
    QVERIFY(waitConnected(*gm));
    publish("tessel/zuv/status", kOnline);
    QTRY_COMPARE(gm->screen(), QString("ScanScreens"));
    QCOMPARE(gm->message(), QString("Connected"));
    QSignalSpy messageChanged(gm.get(), &GUIManager::messageChanged);
    gm->setLanguage("el_GR");
    QCOMPARE(gm->message(), QString("Συνδέθηκε"));
    QCOMPARE(messageChanged.count(), 1);

    gm->setLanguage("en_IE");
    publish("tessel/zuv/rfid/scanned", result(false, 2, 205));
    QTRY_COMPARE(gm->screen(), QString("Invalid"));
    const auto denyReason = [&] {
        return gm->engine()
            .rootContext()
            ->contextProperty("transaction")
            .toMap()
            .value("denyReason")
            .toString();
    };
    QCOMPARE(denyReason(), QString("The card does not have sufficient balance"));
    gm->setLanguage("el_GR");
    QCOMPARE(denyReason(),
             QCoreApplication::translate("Transaction", "The card does not have sufficient balance"));
    QVERIFY(denyReason() != "The card does not have sufficient balance");
    QTRY_COMPARE_WITH_TIMEOUT(gm->screen(), QString("ScanScreens"), 5000);

    m_broker.stop();
    QTRY_COMPARE(gm->screen(), QString("OutOfOrder"));
    QCOMPARE(gm->message(), QString("Χωρίς σύνδεση"));
    gm->setLanguage("en_IE");
    QCOMPARE(gm->message(), QString("Disconnected"));
    QVERIFY(m_broker.restart());
    QVERIFY(waitConnected(*gm));

    publish("tessel/zuv/status", statusMessage("offline"));
    QTRY_VERIFY(gm->message().startsWith("#"));
    QCOMPARE(gm->screen(), QString("OutOfOrder"));
    const QString code = gm->message();
    gm->setLanguage("el_GR");
    QCOMPARE(gm->message(), code);
}

void TestGUIManager::rebootShutdownAndExit()
{
    auto gm = makeManager();
    QVERIFY(waitConnected(*gm));
    BrokerSubscriber sub(m_broker, "tessel/inspector/power/#");
    QVERIFY(sub.start());

    gm->rebootRequest();
    QCOMPARE(gm->screen(), QString("Busy"));
    QCOMPARE(gm->message(), QString("Rebooting"));
    QCOMPARE(gm->screenTimer().interval(), 30000);
    QVERIFY(sub.waitForTopic("tessel/inspector/power/reboot/request/1", 5000));

    gm->shutdownRequest();
    QCOMPARE(gm->message(), QString("Shutting down"));
    QVERIFY(sub.waitForTopic("tessel/inspector/power/shutdown/request/1", 5000));

    // The technician's restart leaves the event loop with status 0 after two seconds.
    gm->exitRequest();
    QCOMPARE(gm->message(), QString("Exiting"));
    QEventLoop loop;
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer::singleShot(10000, &loop, [&] { loop.exit(99); });
    QCOMPARE(loop.exec(), 0);
    QVERIFY(elapsed.elapsed() >= 1900);
}

void TestGUIManager::configurationBarcodes()
{
    auto gm = makeManager();
    QVERIFY(waitConnected(*gm));
    publish("tessel/network/ethernet/state", R"({"interface": "eth0", "state": "connected"})");
    QTRY_COMPARE(gm->network().ethernet()->interface(), QString("eth0"));
    BrokerSubscriber sub(m_broker, QStringList{"tessel/zuv/config/set", "tessel/network/ethernet/config/set",
                                               "tessel/board/led/#", "tessel/inspector/audio/play"});
    QVERIFY(sub.start());
    QSignalSpy applied(gm.get(), &GUIManager::barcodeConfigurationApplied);
    const QByteArray barcode = R"({"validator": {"obc": "mqtt://obu:pw@10.0.0.5:1884"},
        "network": {"eth0": {"method": "manual", "address": "10.0.0.9", "netmask": "255.255.255.0",
        "gateway": "10.0.0.1", "dns0": "1.1.1.1", "dns1": ""}}})";

    // Outside a session the barcode is ignored.
    publish("tessel/zuv/barcode/maintenance/scanned", barcode);
    QTest::qWait(300);
    QCOMPARE(applied.count(), 0);
    QCOMPARE(sub.count(), 0);

    gm->settingsLoginRequest("4826");
    publish("tessel/zuv/barcode/maintenance/scanned", barcode);
    QTRY_COMPARE(applied.count(), 1);
    QCOMPARE(applied.at(0).at(0).toStringList(),
             (QStringList{"OBC : mqtt://obu:\u2022\u2022\u2022\u2022@10.0.0.5:1884", "Method : manual",
                          "Address : 10.0.0.9", "Netmask : 255.255.255.0", "Gateway : 10.0.0.1",
                          "DNS #0 : 1.1.1.1", "DNS #1 : "}));
    QVERIFY(sub.waitForTopic("tessel/zuv/config/set"));
    QCOMPARE(
        json(sub.messages("tessel/zuv/config/set").last().payload)["zuv"].toObject()["obu_host"].toString(),
        QString("10.0.0.5"));
    QVERIFY(sub.waitForTopic("tessel/network/ethernet/config/set"));
    const QJsonObject eth = json(sub.messages("tessel/network/ethernet/config/set").last().payload);
    QCOMPARE(eth["method"].toString(), QString("manual"));
    QCOMPARE(eth["address"].toString(), QString("10.0.0.9"));
    QVERIFY(sub.waitForTopic("tessel/board/led/play/request/1"));
    QVERIFY(sub.waitForTopic("tessel/inspector/audio/play"));

    // Only an invalid URL: no sound, no LEDs, no confirmation.
    sub.clear();
    publish("tessel/zuv/barcode/maintenance/scanned", R"({"validator": {"obc": "http://[bad"}})");
    QTest::qWait(300);
    QCOMPARE(applied.count(), 1);
    QCOMPARE(sub.count(), 0);
}

void TestGUIManager::loadsWindowAndRecordsStart()
{
    auto gm = makeManager({{"gui/locale", "el_GR"}});
    gm->load();
    QVERIFY(!gm->engine().rootObjects().isEmpty());
    QCOMPARE(gm->parent(), gm->engine().rootObjects().first());
    QCOMPARE(gm->language(), QString("el_GR"));
    QCOMPARE(gm->message(), QString("Σύνδεση")); // "Connecting", in the language of the moment
    QCOMPARE(gm->tr("Initializing"), QString("Αρχικοποίηση"));
    QCOMPARE(gm->eventLog().events().last()->name(), QString("Application started"));
    // Destruction with the window as parent must not delete the manager twice.
    gm.reset();
}

void TestGUIManager::firstFramePicturesWarmed_data()
{
    QTest::addColumn<bool>("highVisibility");
    QTest::newRow("default") << false;
    QTest::newRow("high visibility") << true;
}

// Every picture of the first screen and of the result pages made with it is given to the cache's
// worker to decode while the window loads, not left to the GUI thread in the way of the first frame.
// The window asks for them all while it is made.
void TestGUIManager::firstFramePicturesWarmed()
{
    QFETCH(bool, highVisibility);
    auto gm = makeManager({{"gui/locale", "el_GR"}, {"gui/highVisibility", highVisibility}});
    auto* images = dynamic_cast<ImageCache*>(gm->engine().imageProvider(ImageCache::kName));
    QVERIFY(images);
    gm->load();
    QVERIFY(!gm->engine().rootObjects().isEmpty());
    QTRY_VERIFY(images->count() >= 7);
    const QStringList notWarmed = images->requestedNotWarmed();
    QVERIFY2(notWarmed.isEmpty(), qPrintable(notWarmed.join(", ")));
}

QTEST_MAIN(TestGUIManager)
#include "tst_guimanager.moc"
