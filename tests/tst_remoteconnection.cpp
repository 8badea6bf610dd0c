// Broker settings changed over the broker, on real mosquitto brokers: a change with which the
// program does not prove itself in 30 s is undone and the program is back on its broker, one that
// proves itself is kept, even after the broker was away for longer than a trial, the same change
// made in the file by hand is not tried; what the program cannot prove (its base topic, its user
// name, the services' topics) is refused, a retained request is never one, and a change sent while
// the program is away waits for it. And a screen-saver picture that would block whoever opens it,
// or decode to a gigabyte, stops neither the screen nor the program's answers (the real program as
// a process, its window included).
#include "Common/Config.h"
#include "ConnectionTrial.h"
#include "GUIManager.h"
#include "Model/Event.h"
#include "support/BrokerFixture.h"
#include "support/LogCapture.h"
#include "support/PictureFiles.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/prctl.h>
#include <sys/stat.h>

namespace {

// Past the trial, with room for the reconnection: the program must be back by then.
constexpr int kBackWithinMs = 40000;
constexpr const char* kRolledBack = "Remote configuration rolled back";

class ChildProcess : public QProcess
{
protected:
    void setupChildProcess() override { prctl(PR_SET_PDEATHSIG, SIGKILL); }
};

QJsonObject json(const QByteArray& payload)
{
    return QJsonDocument::fromJson(payload).object();
}

QByteArray portChange(int port)
{
    return QJsonDocument(QJsonObject{{"mqtt", QJsonObject{{"port", port}}}}).toJson();
}

// A validator service on that broker, as the program hears it: its status, kept by the broker.
bool startValidatorService(const BrokerFixture& broker)
{
    return broker.publish("tessel/zuv/status", R"({"service": true})", true);
}

bool makePasswordFile(const QString& path, const QString& user, const QString& password)
{
    QProcess tool;
    tool.start("mosquitto_passwd", {"-b", "-c", path, user, password});
    return tool.waitForFinished(10000) && tool.exitCode() == 0;
}

// Whether the program answers a status request on this broker within timeoutMs.
bool answersStatus(const BrokerFixture& broker, int timeoutMs)
{
    BrokerSubscriber sub(broker, "tessel/ui/status");
    if (!sub.start())
        return false;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        sub.clear();
        broker.publish("tessel/ui/status/get", "{}");
        if (QTest::qWaitFor(
                [&] {
                    for (const BrokerSubscriber::Message& m : sub.messages())
                        if (!m.retained && json(m.payload).value("service").toBool())
                            return true;
                    return false;
                },
                1000))
            return true;
    }
    return false;
}

} // namespace

class TestRemoteConnection : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void remoteChangeThatCutsOffIsRolledBack();
    void remoteChangeThatConnectsIsKept();
    void goodChangeOutlastsAnAbsentBroker();
    void restartDuringTrialGoesOn();
    void handEditIsNotTried();
    void deviceOnlyKeysAreRefused_data();
    void deviceOnlyKeysAreRefused();
    void retainedRequestsAreIgnored_data();
    void retainedRequestsAreIgnored();
    void changeWaitsWhileTheProgramIsAway();
    void badPictureNeverStopsTheScreen_data();
    void badPictureNeverStopsTheScreen();

private:
    std::unique_ptr<GUIManager> makeManager(const BrokerFixture& broker, const QVariantMap& extra = {});
    std::unique_ptr<GUIManager> makeManager() { return makeManager(m_broker); }
    int rollbackEvents(GUIManager& gm) const;
    int fileValue(const QString& key) const
    {
        return QSettings(m_dir->filePath("gui.conf"), QSettings::IniFormat).value(key).toInt();
    }

    BrokerFixture m_broker;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Config> m_config;
};

void TestRemoteConnection::initTestCase()
{
    QCoreApplication::setApplicationName("Kestrel");
    QVERIFY2(m_broker.start(), qPrintable(m_broker.errorString()));
    QVERIFY(startValidatorService(m_broker));
}

void TestRemoteConnection::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QFile serial(m_dir->filePath("serialnumber"));
    QVERIFY(serial.open(QIODevice::WriteOnly));
    serial.write("KST-0042\n");
}

void TestRemoteConnection::cleanup()
{
    // A test that fails midway leaves nothing retained for the next one.
    for (const char* topic : {"tessel/ui/status", "tessel/ui/config/set"})
        QVERIFY(m_broker.publish(topic, "", true));
    m_config.reset();
    m_dir.reset();
}

std::unique_ptr<GUIManager> TestRemoteConnection::makeManager(const BrokerFixture& broker,
                                                              const QVariantMap& extra)
{
    {
        QSettings file(m_dir->filePath("gui.conf"), QSettings::IniFormat);
        file.setValue("mqtt/host", broker.host());
        file.setValue("mqtt/port", int(broker.port()));
        for (auto it = extra.constBegin(); it != extra.constEnd(); ++it)
            file.setValue(it.key(), it.value());
        file.setValue("gui/deviceId", m_dir->filePath("serialnumber"));
        file.setValue("log/stderr", false);
        file.setValue("log/syslog", false);
    }
    m_config = std::make_unique<Config>(m_dir->filePath("gui.conf"), GUIManager::Defaults);
    return std::make_unique<GUIManager>(*m_config, m_dir->filePath("events.ini"));
}

int TestRemoteConnection::rollbackEvents(GUIManager& gm) const
{
    int count = 0;
    for (const Event* e : gm.eventLog().events())
        count += e->name() == kRolledBack ? 1 : 0;
    return count;
}

void TestRemoteConnection::remoteChangeThatCutsOffIsRolledBack()
{
    auto gm = makeManager();
    QVERIFY(answersStatus(m_broker, 5000));
    BrokerSubscriber config(m_broker, "tessel/ui/config");
    QVERIFY(config.start());
    LogCapture log;
    const quint16 nowhere = BrokerFixture::freePort();

    QElapsedTimer clock;
    clock.start();
    // Retained, as a depot tool may send it: taken once, when it comes, and never again at the
    // connections that follow.
    QVERIFY(m_broker.publish("tessel/ui/config/set", portChange(nowhere), true));
    QTRY_COMPARE(m_config->get("mqtt/port").toInt(), int(nowhere));
    QCOMPARE(fileValue("mqtt/port"), int(nowhere));
    QTRY_VERIFY(!gm->mqtt().isConnected());
    config.clear();

    QVERIFY2(answersStatus(m_broker, kBackWithinMs), "not back on its broker");
    const qint64 backMs = clock.elapsed();
    qInfo().noquote() << QString("back on its broker after %1 ms").arg(backMs);
    QVERIFY2(backMs >= ConnectionTrial::kTrialMs - 1000, qPrintable(QString::number(backMs)));
    QCOMPARE(m_config->get("mqtt/port").toInt(), int(m_broker.port()));
    QCOMPARE(fileValue("mqtt/port"), int(m_broker.port()));
    QTRY_COMPARE(rollbackEvents(*gm), 1);
    QCOMPARE(log.texts(QtWarningMsg).filter("[ConnectionTrial]").size(), 2);
    // The configuration in force is published as on any connection.
    QVERIFY(config.waitForTopic("tessel/ui/config"));
    QCOMPARE(json(config.messages().last().payload)["mqtt"].toObject()["port"].toInt(), int(m_broker.port()));
    // It stays, reconnections and all.
    gm->mqtt().reconnect();
    QTRY_VERIFY(log.contains("[GUIManager] WARN: Ignoring a retained request on tessel/ui/config/set"));
    for (int i = 0; i < 5; ++i)
        QVERIFY(answersStatus(m_broker, 3000));
    QCOMPARE(m_config->get("mqtt/port").toInt(), int(m_broker.port()));
    QCOMPARE(rollbackEvents(*gm), 1);
    QVERIFY(m_broker.publish("tessel/ui/config/set", "", true));
}

void TestRemoteConnection::remoteChangeThatConnectsIsKept()
{
    BrokerFixture other;
    QVERIFY2(other.start(), qPrintable(other.errorString()));
    QVERIFY(startValidatorService(other));
    auto gm = makeManager();
    QVERIFY(answersStatus(m_broker, 5000));
    LogCapture log;

    QElapsedTimer clock;
    clock.start();
    QVERIFY(m_broker.publish("tessel/ui/config/set", portChange(other.port())));
    QVERIFY2(answersStatus(other, 10000), "not on the new broker");
    // Past the trial, still there.
    QTest::qWait(int(ConnectionTrial::kTrialMs + 3000 - clock.elapsed()));
    QVERIFY(answersStatus(other, 5000));
    QCOMPARE(m_config->get("mqtt/port").toInt(), int(other.port()));
    QCOMPARE(fileValue("mqtt/port"), int(other.port()));
    QCOMPARE(log.texts(QtWarningMsg).filter("[ConnectionTrial]"), QStringList());
    QCOMPARE(rollbackEvents(*gm), 0);
    QVERIFY(other.publish("tessel/ui/status", "", true));
}

void TestRemoteConnection::goodChangeOutlastsAnAbsentBroker()
{
    // The depot changes the program's password; the device's broker restarts to take the new one
    // and stays away for longer than a trial. The password that worked before works no more.
    const QString passwords = m_dir->filePath("passwd");
    QVERIFY(makePasswordFile(passwords, "ui", "old-secret"));
    BrokerFixture broker;
    QVERIFY2(
        broker.startWithConfig("listener @PORT@ 127.0.0.1\nallow_anonymous false\npassword_file " + passwords,
                               "ui", "old-secret"),
        qPrintable(broker.errorString()));
    QVERIFY(startValidatorService(broker));
    auto gm = makeManager(broker, {{"mqtt/username", "ui"}, {"mqtt/password", "old-secret"}});
    QVERIFY(answersStatus(broker, 5000));
    LogCapture log;

    QVERIFY(broker.publish("tessel/ui/config/set", R"({"mqtt": {"password": "new-secret"}})"));
    QTRY_COMPARE(m_config->get("mqtt/password").toString(), QString("new-secret"));
    broker.stop();
    QVERIFY(makePasswordFile(passwords, "ui", "new-secret"));
    QTest::qWait(ConnectionTrial::kTrialMs + 5000);
    QCOMPARE(m_config->get("mqtt/password").toString(), QString("old-secret"));
    broker.setCredentials("ui", "new-secret");
    QVERIFY2(broker.restart(), qPrintable(broker.errorString()));
    QVERIFY(startValidatorService(broker));

    // Back once the change has its turn again, and kept.
    QVERIFY2(answersStatus(broker, kBackWithinMs), "not back on its broker");
    QTRY_VERIFY(log.contains("[ConnectionTrial] The remote broker settings proved themselves : kept"));
    QCOMPARE(m_config->get("mqtt/password").toString(), QString("new-secret"));
    QCOMPARE(QSettings(m_config->filename(), QSettings::IniFormat).value("mqtt/password").toString(),
             QString("new-secret"));
    QCOMPARE(rollbackEvents(*gm), 0);
    QVERIFY(!log.contains("old-secret") && !log.contains("new-secret"));
    QVERIFY(broker.publish("tessel/ui/status", "", true));
}

void TestRemoteConnection::restartDuringTrialGoesOn()
{
    // A power cut a moment after a change that leads nowhere: the next start goes on with the trial.
    auto gm = makeManager();
    QVERIFY(answersStatus(m_broker, 5000));
    const quint16 nowhere = BrokerFixture::freePort();
    QVERIFY(m_broker.publish("tessel/ui/config/set", portChange(nowhere)));
    QTRY_COMPARE(m_config->get("mqtt/port").toInt(), int(nowhere));
    gm.reset();
    m_config = std::make_unique<Config>(m_dir->filePath("gui.conf"), GUIManager::Defaults);
    QCOMPARE(m_config->get("mqtt/port").toInt(), int(nowhere));
    gm = std::make_unique<GUIManager>(*m_config, m_dir->filePath("events.ini"));
    QVERIFY2(answersStatus(m_broker, kBackWithinMs), "not back on its broker");
    QCOMPARE(fileValue("mqtt/port"), int(m_broker.port()));
    QTRY_COMPARE(rollbackEvents(*gm), 1);
}

void TestRemoteConnection::handEditIsNotTried()
{
    auto gm = makeManager();
    QVERIFY(answersStatus(m_broker, 5000));
    LogCapture log;
    const quint16 nowhere = BrokerFixture::freePort();
    {
        QSettings file(m_config->filename(), QSettings::IniFormat);
        file.setValue("mqtt/port", nowhere);
    }
    QTRY_COMPARE(m_config->get("mqtt/port").toInt(), int(nowhere));
    QTRY_VERIFY(!gm->mqtt().isConnected());
    QTest::qWait(ConnectionTrial::kTrialMs + 3000);
    QVERIFY(!gm->mqtt().isConnected());
    QCOMPARE(m_config->get("mqtt/port").toInt(), int(nowhere));
    QCOMPARE(fileValue("mqtt/port"), int(nowhere));
    QCOMPARE(log.texts(QtWarningMsg).filter("[ConnectionTrial]"), QStringList());
    QCOMPARE(rollbackEvents(*gm), 0);
}

void TestRemoteConnection::deviceOnlyKeysAreRefused_data()
{
    // Each with another key: one refusal refuses the whole change.
    QTest::addColumn<QByteArray>("change");
    QTest::newRow("base topic") << QByteArray(
        R"({"mqtt": {"base": "tessel/ui2"}, "gui": {"displayOffMin": 7}})");
    QTest::newRow("user name") << QByteArray(
        R"({"mqtt": {"username": "other"}, "gui": {"displayOffMin": 7}})");
    QTest::newRow("validator service's topic")
        << QByteArray(R"({"topics": {"zuv": "tessel/zvu"}, "gui": {"displayOffMin": 7}})");
}

void TestRemoteConnection::deviceOnlyKeysAreRefused()
{
    QFETCH(QByteArray, change);
    auto gm = makeManager();
    QVERIFY(answersStatus(m_broker, 5000));
    BrokerSubscriber config(m_broker, QStringList{"tessel/ui/config", "tessel/ui2/#"});
    QVERIFY(config.start());
    LogCapture log;
    const QByteArray fileBefore = [&] {
        QFile f(m_config->filename());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    QVERIFY(m_broker.publish("tessel/ui/config/set", change));
    QTRY_VERIFY(log.contains("[Config] WARN: Refusing the whole change, nothing stored"));
    QVERIFY(log.contains("set on the device only"));
    QCOMPARE(m_config->get("gui/displayOffMin").toInt(), 3);
    QCOMPARE(m_config->get("mqtt/base").toString(), QString("tessel/ui"));
    QCOMPARE(m_config->get("mqtt/username").toString(), QString());
    QCOMPARE(m_config->get("topics/zuv").toString(), QString("tessel/zuv"));
    QFile file(m_config->filename());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), fileBefore);
    // Still reached where the change came from; the depot reads the configuration unchanged.
    QVERIFY(answersStatus(m_broker, 5000));
    QVERIFY(m_broker.publish("tessel/ui/config/get", "{}"));
    QVERIFY(config.waitForTopic("tessel/ui/config"));
    QCOMPARE(json(config.messages().last().payload)["gui"].toObject()["displayOffMin"].toInt(), 3);
    QVERIFY(config.messages("tessel/ui2/status").isEmpty());
}

void TestRemoteConnection::retainedRequestsAreIgnored_data()
{
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QByteArray>("payload");
    QTest::newRow("configuration change") << "tessel/ui/config/set" << portChange(1);
    QTest::newRow("info request") << "tessel/ui/info/get" << QByteArray("{}");
    QTest::newRow("status request") << "tessel/ui/status/get" << QByteArray("{}");
    QTest::newRow("configuration request") << "tessel/ui/config/get" << QByteArray("{}");
}

void TestRemoteConnection::retainedRequestsAreIgnored()
{
    QFETCH(QString, topic);
    QFETCH(QByteArray, payload);
    // Kept by the broker before the program comes: handed over at each of its connections.
    QVERIFY(m_broker.publish(topic, payload, true));
    LogCapture log;
    auto gm = makeManager();
    const QString warning = "[GUIManager] WARN: Ignoring a retained request on " + topic;
    QTRY_COMPARE(log.texts(QtWarningMsg).filter(warning).size(), 1);
    gm->mqtt().reconnect();
    QTRY_COMPARE(log.texts(QtWarningMsg).filter(warning).size(), 2);
    QVERIFY(!log.contains("[GUIManager] Message received : " + topic));
    QCOMPARE(m_config->get("mqtt/port").toInt(), int(m_broker.port()));
    QVERIFY(m_broker.publish(topic, "", true));
    QVERIFY(answersStatus(m_broker, 5000));
}

void TestRemoteConnection::changeWaitsWhileTheProgramIsAway()
{
    BrokerFixture broker;
    QVERIFY2(broker.start("ui", "ui-secret"), qPrintable(broker.errorString()));
    QVERIFY(startValidatorService(broker));
    const QVariantMap login{{"mqtt/username", "ui"}, {"mqtt/password", "ui-secret"}};
    auto gm = makeManager(broker, login);
    QVERIFY(answersStatus(broker, 5000));
    gm.reset();
    m_config.reset();

    // Sent at least once while the program restarts: the broker keeps it for the program's session.
    QVERIFY(broker.publish("tessel/ui/config/set", R"({"gui": {"displayOffMin": 7}})", false, 1));
    gm = makeManager(broker, login);
    QTRY_COMPARE(m_config->get("gui/displayOffMin").toInt(), 7);
    QVERIFY(answersStatus(broker, 5000));
    QVERIFY(broker.publish("tessel/ui/status", "", true));
}

void TestRemoteConnection::badPictureNeverStopsTheScreen_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("why");
    // As a FIFO: opened for reading, it waits for a writer that never comes.
    QTest::newRow("FIFO") << "fifo"
                          << "not a regular file";
    // A few bytes of run-length coded BMP: at start, the screen saver page would take a gigabyte.
    QTest::newRow("16000 x 16000 pixels") << "huge"
                                          << "16000 x 16000 pixels, more than 4096 x 4096";
}

void TestRemoteConnection::badPictureNeverStopsTheScreen()
{
    QFETCH(QString, kind);
    QFETCH(QString, why);
    const QString picture = m_dir->filePath("logo.png");
    if (kind == "fifo") {
        QVERIFY(::mkfifo(QFile::encodeName(picture).constData(), 0600) == 0);
    } else {
        QFile file(picture);
        const QByteArray bmp = PictureFiles::bmpRle8({16000, 16000});
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bmp) == bmp.size());
    }
    QFile conf(m_dir->filePath("gui.conf"));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.write(QString("[mqtt]\nhost=127.0.0.1\nport=%1\n[gui]\ndeviceId=%2\nscreenSaverImg=file://%3\n"
                       "[log]\nsyslog=false\nstderr=true\n")
                   .arg(m_broker.port())
                   .arg(m_dir->filePath("serialnumber"), picture)
                   .toUtf8());
    conf.close();
    // The vehicle is off: the screen saver is the screen.
    QVERIFY(m_broker.publish("tessel/board/status",
                             R"({"service": true, "device": {"active": true, "ignition": false}})", true));

    ChildProcess app;
    QByteArray err;
    connect(&app, &QProcess::readyReadStandardError, this, [&] { err += app.readAllStandardError(); });
    app.setWorkingDirectory(m_dir->path());
    app.start(KESTREL_APP, {"-f", conf.fileName(), "-d", m_dir->path()});
    QVERIFY(app.waitForStarted(5000));
    const bool shown =
        QTest::qWaitFor([&] { return err.contains("[QML] Screen changed : ScreenSaver"); }, 20000);
    QVERIFY(m_broker.publish("tessel/board/status", "", true));
    QVERIFY2(shown, err.right(3000).constData());
    // Still running its event loop, again and again.
    for (int i = 0; i < 3; ++i) {
        QVERIFY2(answersStatus(m_broker, 5000), err.right(3000).constData());
        QTest::qWait(500);
    }
    QVERIFY2(app.state() == QProcess::Running, err.right(3000).constData());
    QCOMPARE(err.count("[LocalPicture] WARN: Picture not shown : " + picture.toUtf8() + " : " + why.toUtf8()),
             1);

    // And the same picture sent by the depot is refused, so nothing changes.
    BrokerSubscriber config(m_broker, "tessel/ui/config");
    QVERIFY(config.start());
    QVERIFY(m_broker.publish(
        "tessel/ui/config/set",
        QJsonDocument(QJsonObject{{"gui", QJsonObject{{"screenSaverImg", picture}}}}).toJson()));
    QTRY_VERIFY(err.contains("[Config] WARN: Refusing the whole change, nothing stored : '" +
                             picture.toUtf8() + "' for gui/screenSaverImg : " + why.toUtf8()));
    QVERIFY(answersStatus(m_broker, 5000));
    QVERIFY(config.messages().isEmpty());

    app.terminate();
    QVERIFY(app.waitForFinished(10000));
}

QTEST_GUILESS_MAIN(TestRemoteConnection)
#include "tst_remoteconnection.moc"
