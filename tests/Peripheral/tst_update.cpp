// The software-update proxy's status machine, driven by broker messages handed straight to it.
#include "Peripheral/Update.h"
#include "support/LogCapture.h"
#include "support/SignalRecorder.h"

#include <QtTest>

using manager::Update;

namespace {

// Prepended to every sub-topic a test sends.
const QString Base = QStringLiteral("tessel/device");

// Pending and UpToDate are status payloads, one with a pending version and one with none; Download
// and Install are progress payloads that carry a version.
const QByteArray Pending = R"({"update": {"software": {"current": "1.0.21", "pending": "1.0.22"}}})";
const QByteArray UpToDate = R"({"update": {"software": {"current": "1.0.22", "pending": ""}}})";
const QByteArray Download = R"({"message": "Downloading 3/10", "progress": 30, "version": "1.0.22"})";
const QByteArray Install = R"({"message": "Installing packages", "progress": 80, "version": "1.0.22"})";

// One snapshot so each row is checked with a single comparison; the order must match the expected
// column.
QVariantList values(const Update& u)
{
    return {u.status(), u.current(), u.pending(), u.progressMessage(), u.progressPercent()};
}

} // namespace

class TestUpdate : public QObject
{
    Q_OBJECT
private slots:
    void messages_data();
    void messages();
    void disconnection();
    void checkExpires_data();
    void checkExpires();
    void progressStopsCheck();
    void install();
    void refreshLogsNothing();
};

using Messages = QList<QPair<QString, QByteArray>>;

// The "before" messages are replayed before signals are recorded, so each row checks only the
// signals of its last message, in emission order.
void TestUpdate::messages_data()
{
    QTest::addColumn<Messages>("before");
    QTest::addColumn<QString>("subTopic");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QStringList>("signalNames");
    QTest::addColumn<QVariantList>("expected"); // status, current, pending, progress message, percent

    const QString status = "/status", software = "/update/software/status";
    // The misspelt topic is handled like the progress one, as the row that uses it shows.
    const QString progress = "/update/software/progress", progess = "/update/software/progess";

    QTest::newRow("status with a pending version")
        << Messages() << status << Pending
        << QStringList{"currentChanged", "pendingChanged", "statusChanged", "progressMessageChanged"}
        << QVariantList{"Ready to install", "1.0.21", "1.0.22", "Idle", 0};
    QTest::newRow("status with the version as text")
        << Messages() << status << QByteArray(R"({"update": {"software": "1.0.21"}})")
        << QStringList{"currentChanged", "statusChanged", "progressMessageChanged"}
        << QVariantList{"No pending updates", "1.0.21", "", "Idle", 0};
    // Repeating the same status changes nothing, so no signal is emitted.
    QTest::newRow("status repeated") << Messages{{status, Pending}} << status << Pending << QStringList()
                                     << QVariantList{"Ready to install", "1.0.21", "1.0.22", "Idle", 0};
    // Software that is neither an object nor text keeps both versions but resets the progress from
    // Download's 30 to Idle and 0.
    QTest::newRow("software of another type keeps versions, resets progress")
        << Messages{{status, Pending}, {progress, Download}} << status
        << QByteArray(R"({"update": {"software": 7}})")
        << QStringList{"statusChanged", "progressMessageChanged", "progressPercentChanged"}
        << QVariantList{"Ready to install", "1.0.21", "1.0.22", "Idle", 0};
    QTest::newRow("no update object at all")
        << Messages() << status << QByteArray("{}") << QStringList{"statusChanged", "progressMessageChanged"}
        << QVariantList{"No pending updates", "", "", "Idle", 0};
    // A software status sets the versions only: the status stays at the initial "Disconnected" and
    // the progress message stays empty.
    QTest::newRow("software status leaves the status alone")
        << Messages() << software << QByteArray(R"({"current": "1.0.21", "pending": "1.0.22"})")
        << QStringList{"currentChanged", "pendingChanged"}
        << QVariantList{"Disconnected", "1.0.21", "1.0.22", "", 0};
    QTest::newRow("download progress")
        << Messages{{status, Pending}} << progress << Download
        << QStringList{"progressMessageChanged", "progressPercentChanged", "statusChanged"}
        << QVariantList{"Downloading", "1.0.21", "1.0.22", "Downloading 3/10", 30};
    QTest::newRow("install progress on the misspelt topic")
        << Messages{{status, Pending}, {progress, Download}} << progess << Install
        << QStringList{"progressMessageChanged", "progressPercentChanged", "statusChanged"}
        << QVariantList{"Installing", "1.0.21", "1.0.22", "Installing packages", 80};
    // A progress message without "version" empties pending, although the earlier status set it.
    QTest::newRow("progress without version empties pending")
        << Messages{{status, Pending}} << progress
        << QByteArray(R"({"message": "Verifying", "progress": 95})")
        << QStringList{"progressMessageChanged", "progressPercentChanged", "pendingChanged", "statusChanged"}
        << QVariantList{"Installing", "1.0.21", "", "Verifying", 95};
    QTest::newRow("status after installing")
        << Messages{{status, Pending}, {progress, Download}, {progress, Install}} << status << UpToDate
        << QStringList{"currentChanged", "pendingChanged", "statusChanged", "progressMessageChanged",
                       "progressPercentChanged"}
        << QVariantList{"No pending updates", "1.0.22", "", "Idle", 0};
    // The word "refused" in the row name is what makes messages() expect a critical line.
    QTest::newRow("empty payload is refused")
        << Messages{{status, Pending}} << status << QByteArray() << QStringList()
        << QVariantList{"Ready to install", "1.0.21", "1.0.22", "Idle", 0};
    QTest::newRow("broken payload is refused")
        << Messages{{status, Pending}} << progress << QByteArray(R"({"message": "x)") << QStringList()
        << QVariantList{"Ready to install", "1.0.21", "1.0.22", "Idle", 0};
    // Only the software sub-topics are routed; a hardware status leaves every value at its initial
    // state.
    QTest::newRow("unknown topic ignored") << Messages() << "/update/hardware/status" << Download
                                           << QStringList() << QVariantList{"Disconnected", "", "", "", 0};
}

void TestUpdate::messages()
{
    QFETCH(Messages, before);
    QFETCH(QString, subTopic);
    QFETCH(QByteArray, message);
    QFETCH(QStringList, signalNames);
    QFETCH(QVariantList, expected);

    manager::MqttClient mqtt;
    Update update(mqtt, Base);
    for (const auto& m : before)
        update.onMqttReceived(m.second, Base + m.first);
    // Made after the replay so only the last message's signals are recorded.
    SignalRecorder recorder(&update);
    LogCapture log;
    update.onMqttReceived(message, Base + subTopic);

    QCOMPARE(recorder.names(), signalNames);
    QCOMPARE(values(update), expected);
    // Rows named with "refused" must log one critical line with the "[Update] " tag; all other
    // rows must log none.
    const bool broken = QByteArray(QTest::currentDataTag()).contains("refused");
    QCOMPARE(log.texts(QtCriticalMsg).size(), broken ? 1 : 0);
    if (broken)
        QVERIFY(log.texts(QtCriticalMsg).first().startsWith("[Update] Failed to parse JSON message: "));
}

// A disconnection sets the status to "Disconnected" but keeps the known versions. A second one
// changes nothing, so only one statusChanged is recorded.
void TestUpdate::disconnection()
{
    manager::MqttClient mqtt;
    Update update(mqtt, Base);
    QCOMPARE(update.status(), QString("Disconnected"));
    update.onMqttReceived(Pending, Base + "/status");
    SignalRecorder recorder(&update);

    // Emits the client's signal directly; no broker is involved.
    emit mqtt.disconnected();
    QCOMPARE(update.status(), QString("Disconnected"));
    QCOMPARE(update.pending(), QString("1.0.22"));
    emit mqtt.disconnected();
    QCOMPARE(recorder.names(), QStringList{"statusChanged"});
}

// The status check() settles on once its time runs out depends on the versions already known.
void TestUpdate::checkExpires_data()
{
    QTest::addColumn<QByteArray>("known");
    QTest::addColumn<QString>("settled");
    QTest::newRow("pending version known") << Pending << "Ready to install";
    QTest::newRow("nothing pending") << UpToDate << "No pending updates";
}

// check() sets "Checking for updates" and, with no answer within checkTimeout (5000 ms by default,
// 50 here), falls back to the status the known versions give. That makes two statusChanged signals
// and one log line.
void TestUpdate::checkExpires()
{
    QFETCH(QByteArray, known);
    QFETCH(QString, settled);

    manager::MqttClient mqtt;
    Update update(mqtt, Base);
    QCOMPARE(update.checkTimeout(), 5000);
    update.onMqttReceived(known, Base + "/status");
    update.setCheckTimeout(50);
    SignalRecorder recorder(&update);
    LogCapture log;

    update.check();
    QCOMPARE(update.status(), QString("Checking for updates"));
    QVERIFY(update.isChecking());
    QTRY_COMPARE(update.status(), settled);
    QCOMPARE(recorder.names(), (QStringList{"statusChanged", "statusChanged"}));
    QCOMPARE(log.texts(), QStringList{"[Update] Checking for updates"});
}

// A progress message during a check ends it at once; after the 100 ms timeout has passed, no late
// signal resets the status.
void TestUpdate::progressStopsCheck()
{
    manager::MqttClient mqtt;
    Update update(mqtt, Base);
    update.onMqttReceived(UpToDate, Base + "/status");
    update.setCheckTimeout(100);

    update.check();
    update.onMqttReceived(Download, Base + "/update/software/progress");
    QVERIFY(!update.isChecking());
    SignalRecorder recorder(&update);
    QTest::qWait(200);
    QCOMPARE(update.status(), QString("Downloading"));
    QCOMPARE(recorder.names(), QStringList());
}

// Without a pending version, install() only warns. With one, it logs the version and changes
// neither status nor any signal until the service reports progress.
void TestUpdate::install()
{
    manager::MqttClient mqtt;
    Update update(mqtt, Base);
    update.onMqttReceived(UpToDate, Base + "/status");
    SignalRecorder recorder(&update);
    LogCapture log;

    update.install();
    QCOMPARE(log.texts(QtWarningMsg),
             QStringList{"[Update] WARN: Cannot install. There are no pending versions"});

    update.onMqttReceived(Pending, Base + "/status");
    recorder.clear();
    log.clear();
    update.install();
    QCOMPARE(log.texts(), QStringList{"[Update] Installing pending update : 1.0.22"});
    // The status waits for the service's progress.
    QCOMPARE(update.status(), QString("Ready to install"));
    QCOMPARE(recorder.names(), QStringList());
}

// Emitting the client's connected signal must produce no log line of any level.
void TestUpdate::refreshLogsNothing()
{
    manager::MqttClient mqtt;
    Update update(mqtt, Base);
    LogCapture log;
    emit mqtt.connected();
    QCOMPARE(log.lines().size(), 0);
}

QTEST_GUILESS_MAIN(TestUpdate)
#include "tst_update.moc"
