// The device's broker as the package installs it: the shipped configuration and ACL with the
// passwords make-passwords.sh generates, the user interface and the simulator logged in as
// themselves. Only the management client may reconfigure the user interface; every service
// publishes only its own topics; no client takes over another's connection; oversized messages
// stop at the broker. The test watches as a user of its own, who may read everything and nothing
// more.
#include "Common/Config.h"
#include "GUIManager.h"
#include "support/BrokerFixture.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const QString kPackaging = QStringLiteral(KESTREL_SOURCE_DIR "/packaging/broker");
const QStringList kServices{"zuv", "rfid", "barcode", "board", "inspector", "network", "device"};
// The test's eye on the broker: every client id is its user's, so a watcher logged in as one of the
// shipped clients would be pushed off each time the test publishes as that client.
const QString kObserver = QStringLiteral("observer");
const QString kObserverPassword = QStringLiteral("0bse7ver0bse7ver0bse7ver0bse7ver");

} // namespace

class TestBrokerLockdown : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void cardTapReachesTheScreen();
    void configurationOnlyFromManagement_data();
    void configurationOnlyFromManagement();
    void logins_data();
    void logins();
    void publishRights_data();
    void publishRights();
    void sizeLimit_data();
    void sizeLimit();
    void clientIdsBoundToUsers_data();
    void clientIdsBoundToUsers();
    void passwordsKeptOnRerun();
    void uiConfigurationFile_data();
    void uiConfigurationFile();

private:
    // make-passwords.sh with its files in dir: kestrel.passwd (the observer added) and clients/.
    bool makePasswords(const QString& dir, const QString& uiConfig);
    bool startWatching();
    QString password(const QString& user) const;
    // Publishes as user and tells what the management client (who reads everything) saw:
    // "delivered", "dropped", or "unknown" when the broker did not answer.
    QString fate(const QString& user, const QString& topic, const QByteArray& payload);
    int shutdownDelayPublished();

    QTemporaryDir m_dir;
    BrokerFixture m_broker;
    std::unique_ptr<BrokerSubscriber> m_watch; // the observer on tessel/#
    std::unique_ptr<Config> m_config;
    std::unique_ptr<GUIManager> m_gui;
    QProcess m_sim;
    int m_marks = 0;
};

bool TestBrokerLockdown::makePasswords(const QString& dir, const QString& uiConfig)
{
    QProcess script;
    script.setProcessChannelMode(QProcess::ForwardedChannels);
    script.start(kPackaging + "/make-passwords.sh", {"--passwd", dir + "/kestrel.passwd", "--clients",
                                                     dir + "/clients", "--ui-config", uiConfig});
    if (!script.waitForFinished(20000) || script.exitStatus() != QProcess::NormalExit ||
        script.exitCode() != 0)
        return false;
    QProcess add;
    add.setProcessChannelMode(QProcess::ForwardedChannels);
    add.start("mosquitto_passwd", {"-b", dir + "/kestrel.passwd", kObserver, kObserverPassword});
    return add.waitForFinished(20000) && add.exitStatus() == QProcess::NormalExit && add.exitCode() == 0;
}

bool TestBrokerLockdown::startWatching()
{
    m_broker.setCredentials(kObserver, kObserverPassword);
    m_watch = std::make_unique<BrokerSubscriber>(m_broker, "tessel/#");
    return m_watch->start();
}

QString TestBrokerLockdown::password(const QString& user) const
{
    QFile file(m_dir.filePath("clients/" + user));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll()).trimmed().section(':', 1);
}

void TestBrokerLockdown::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(makePasswords(m_dir.path(), m_dir.filePath("gui.conf")));
    for (const QString& user : kServices + QStringList{"ui", "management"})
        QVERIFY2(password(user).size() >= 32, qPrintable(user));

    // The shipped configuration, moved to a free port and to this test's files; the shipped ACL
    // with the observer's reading rights added.
    QFile acl(kPackaging + "/kestrel.acl");
    QVERIFY(acl.open(QIODevice::ReadOnly));
    QFile aclCopy(m_dir.filePath("kestrel.acl"));
    QVERIFY(aclCopy.open(QIODevice::WriteOnly));
    aclCopy.write(acl.readAll() + "\nuser " + kObserver.toUtf8() + "\ntopic read tessel/#\n");
    aclCopy.close();
    QFile shipped(kPackaging + "/kestrel.conf");
    QVERIFY(shipped.open(QIODevice::ReadOnly));
    QString config = QString::fromUtf8(shipped.readAll());
    for (const auto& [from, to] :
         {std::pair<QString, QString>{"listener 1883 127.0.0.1", "listener @PORT@ 127.0.0.1"},
          {"/etc/mosquitto/kestrel.passwd", m_dir.filePath("kestrel.passwd")},
          {"/etc/mosquitto/kestrel.acl", aclCopy.fileName()}}) {
        QCOMPARE(config.count(from), 1);
        config.replace(from, to);
    }
    QVERIFY2(m_broker.startWithConfig(config, kObserver, kObserverPassword),
             qPrintable(m_broker.errorString()));
    QVERIFY(startWatching());

    // The user interface logs in with what make-passwords.sh put in its configuration file.
    QFile serial(m_dir.filePath("serialnumber"));
    QVERIFY(serial.open(QIODevice::WriteOnly));
    serial.write("K20261213");
    serial.close();
    m_config = std::make_unique<Config>(m_dir.filePath("gui.conf"), GUIManager::Defaults);
    QCOMPARE(m_config->get("mqtt/username").toString(), QString("ui"));
    m_config->addOverrides({{"mqtt/host", m_broker.host()},
                            {"mqtt/port", int(m_broker.port())},
                            {"gui/deviceId", m_dir.filePath("serialnumber")},
                            {"log/stderr", false},
                            {"log/syslog", false}});
    m_gui = std::make_unique<GUIManager>(*m_config, m_dir.filePath("events.ini"));
    QTRY_VERIFY_WITH_TIMEOUT(m_gui->mqtt().isConnected(), 5000);

    QStringList args{"-H", m_broker.host(), "-P", QString::number(m_broker.port()), "-i", "0"};
    for (const QString& service : kServices)
        args << "--credentials" << m_dir.filePath("clients/" + service);
    m_sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_sim.start(KESTREL_SIM, args);
    QVERIFY(m_sim.waitForStarted(5000));
}

void TestBrokerLockdown::cleanupTestCase()
{
    if (m_sim.state() != QProcess::NotRunning) {
        m_sim.write("quit\n");
        if (!m_sim.waitForFinished(5000))
            m_sim.kill();
    }
    m_gui.reset();
}

void TestBrokerLockdown::cardTapReachesTheScreen()
{
    // Every service logged in as itself: the idle screen follows the validator's status, and a
    // tap goes card reader, validator, screen.
    QTRY_COMPARE_WITH_TIMEOUT(m_gui->screen(), QString("ScanScreens"), 10000);
    QVERIFY(m_gui->board().ignition());
    // The card reader reads once the user interface has enabled it; the simulator drops a tap
    // made before that.
    QVERIFY(m_watch->waitForTopic("tessel/rfid/enable", 10000));
    QVERIFY(QTest::qWaitFor(
        [this] {
            m_sim.write("valid journeys\n");
            return QTest::qWaitFor([this] { return m_gui->screen() == "Valid"; }, 1000);
        },
        10000));
    QVERIFY(m_watch->waitForTopic("tessel/rfid/card/found"));
    for (const QString& user : kServices + QStringList{"ui"})
        QVERIFY2(m_broker.log().contains("u'" + user + "')"), qPrintable(user + " did not log in"));
}

int TestBrokerLockdown::shutdownDelayPublished()
{
    // The program's configuration as it republishes it on request.
    m_watch->clear();
    m_broker.setCredentials("management", password("management"));
    if (!m_broker.publish("tessel/ui/config/get", "{}") || !m_watch->waitForTopic("tessel/ui/config"))
        return -1;
    const QJsonObject config =
        QJsonDocument::fromJson(m_watch->messages("tessel/ui/config").last().payload).object();
    return config.value("gui").toObject().value("shutdownDelaySec").toInt(-1);
}

void TestBrokerLockdown::configurationOnlyFromManagement_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("applied");
    QTest::newRow("user interface itself") << "ui" << false;
    QTest::newRow("validator service") << "zuv" << false;
    QTest::newRow("system inspector") << "inspector" << false;
    QTest::newRow("management client") << "management" << true;
}

void TestBrokerLockdown::configurationOnlyFromManagement()
{
    QFETCH(QString, user);
    QFETCH(bool, applied);
    const int before = m_config->get("gui/shutdownDelaySec").toInt();
    QCOMPARE(shutdownDelayPublished(), before);
    const int wanted = before + 7;

    m_broker.setCredentials(user, password(user));
    const QJsonObject change{{"gui", QJsonObject{{"shutdownDelaySec", wanted}}}};
    QVERIFY(m_broker.publish("tessel/ui/config/set", QJsonDocument(change).toJson()));
    if (applied)
        QTRY_COMPARE(m_config->get("gui/shutdownDelaySec").toInt(), wanted);
    // What the program holds, and what it tells the broker, once it has handled the request.
    const int published = shutdownDelayPublished();
    QCOMPARE(published, applied ? wanted : before);
    QCOMPARE(m_config->get("gui/shutdownDelaySec").toInt(), applied ? wanted : before);
    QCOMPARE(QSettings(m_dir.filePath("gui.conf"), QSettings::IniFormat)
                 .value("gui/shutdownDelaySec", before)
                 .toInt(),
             applied ? wanted : before);
}

void TestBrokerLockdown::logins_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::newRow("anonymous") << QString() << QString();
    QTest::newRow("wrong password") << "management"
                                    << "0123456789abcdef0123456789abcdef";
    QTest::newRow("another client's password") << "management"
                                               << "@ui";
    QTest::newRow("unknown user") << "root"
                                  << "@management";
}

void TestBrokerLockdown::logins()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    if (password.startsWith('@'))
        password = this->password(password.mid(1));
    m_broker.setCredentials(user, password);
    QVERIFY2(!m_broker.publish("tessel/ui/config/get", "{}"), "the broker must refuse the connection");
}

QString TestBrokerLockdown::fate(const QString& user, const QString& topic, const QByteArray& payload)
{
    // The broker handles one client after the other: once a mark published after the message
    // has arrived, the message has arrived too, or was dropped. A message far too large may cost
    // the publisher its connection: dropped as well.
    m_broker.setCredentials(user, password(user));
    m_broker.publish(topic, payload);
    const QByteArray mark = "mark " + QByteArray::number(++m_marks);
    m_broker.setCredentials("management", password("management"));
    m_broker.publish("tessel/ui/info/get", mark);
    const auto has = [this](const QString& topic, const QByteArray& payload) {
        for (const auto& message : m_watch->messages(topic))
            if (message.payload == payload)
                return true;
        return false;
    };
    if (!QTest::qWaitFor([&] { return has("tessel/ui/info/get", mark); }, 5000))
        return "unknown";
    return has(topic, payload) ? "delivered" : "dropped";
}

void TestBrokerLockdown::publishRights_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("topic");
    QTest::addColumn<bool>("allowed");
    // Each service on its own topics, and not on another's: no service shows a result it did
    // not make, and only the validator makes results.
    QTest::newRow("validator result") << "zuv"
                                      << "tessel/zuv/rfid/scanned" << true;
    QTest::newRow("card reader fakes a result") << "rfid"
                                                << "tessel/zuv/rfid/scanned" << false;
    QTest::newRow("board fakes a result") << "board"
                                          << "tessel/zuv/barcode/scanned" << false;
    QTest::newRow("user interface fakes a result") << "ui"
                                                   << "tessel/zuv/rfid/scanned" << false;
    QTest::newRow("management fakes a result") << "management"
                                               << "tessel/zuv/rfid/scanned" << false;
    QTest::newRow("card reader found") << "rfid"
                                       << "tessel/rfid/card/found" << true;
    QTest::newRow("barcode reader") << "barcode"
                                    << "tessel/barcode/barcode" << true;
    QTest::newRow("board ignition") << "board"
                                    << "tessel/board/status" << true;
    QTest::newRow("network fakes the ignition") << "network"
                                                << "tessel/board/status" << false;
    QTest::newRow("inspector stats") << "inspector"
                                     << "tessel/inspector/stats/cpu" << true;
    QTest::newRow("ethernet state") << "network"
                                    << "tessel/network/ethernet/state" << true;
    QTest::newRow("clock") << "device"
                           << "tessel/device/clock/ntp/status" << true;
    QTest::newRow("device fakes an ethernet state") << "device"
                                                    << "tessel/network/ethernet/state" << false;
    // The user interface: its own state and its requests, nobody else's state.
    QTest::newRow("user interface status") << "ui"
                                           << "tessel/ui/status" << true;
    QTest::newRow("service fakes the user interface status") << "zuv"
                                                             << "tessel/ui/status" << false;
    QTest::newRow("user interface asks the validator") << "ui"
                                                       << "tessel/zuv/config/set" << true;
    QTest::newRow("user interface fakes the board") << "ui"
                                                    << "tessel/board/status" << false;
    // Power requests: the user interface (display off, reboot, shutdown after ignition off)
    // and the management client, no service.
    QTest::newRow("user interface reboots") << "ui"
                                            << "tessel/inspector/power/reboot/request/1" << true;
    QTest::newRow("management shuts down") << "management"
                                           << "tessel/inspector/power/shutdown/request/1" << true;
    QTest::newRow("management switches power") << "management"
                                               << "tessel/board/power/set" << true;
    QTest::newRow("validator reboots") << "zuv"
                                       << "tessel/inspector/power/reboot/request/1" << false;
    QTest::newRow("board shuts down") << "board"
                                      << "tessel/inspector/power/shutdown/request/1" << false;
    QTest::newRow("network switches power") << "network"
                                            << "tessel/board/power/set" << false;
    // The configuration request: management only.
    QTest::newRow("management configures") << "management"
                                           << "tessel/ui/config/set" << true;
    QTest::newRow("board configures the user interface") << "board"
                                                         << "tessel/ui/config/set" << false;
    QTest::newRow("user interface configures itself") << "ui"
                                                      << "tessel/ui/config/set" << false;
}

void TestBrokerLockdown::publishRights()
{
    QFETCH(QString, user);
    QFETCH(QString, topic);
    QFETCH(bool, allowed);
    // Unique to the row, so that no earlier row's message passes for this one.
    const QByteArray payload = "{\"probe\": " + QByteArray::number(m_marks + 1) + ", \"gui\": null}";
    QCOMPARE(fate(user, topic, payload), QString(allowed ? "delivered" : "dropped"));
}

void TestBrokerLockdown::sizeLimit_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("256 KB") << 256 * 1024 << true;
    QTest::newRow("256 KB and one byte") << 256 * 1024 + 1 << false;
    QTest::newRow("1 MB") << 1024 * 1024 << false;
}

void TestBrokerLockdown::sizeLimit()
{
    QFETCH(int, size);
    QFETCH(bool, allowed);
    QByteArray payload(size, 'x');
    payload.replace(0, 8, QByteArray::number(m_marks).rightJustified(8, '0'));
    QCOMPARE(fate("inspector", "tessel/inspector/stats/disk", payload),
             QString(allowed ? "delivered" : "dropped"));
}

void TestBrokerLockdown::clientIdsBoundToUsers_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("topic");
    QTest::addColumn<bool>("idAsTheBrokerShowsIt"); // else as the program sets it
    QTest::newRow("barcode reader with the program's own id") << "barcode"
                                                              << "tessel/barcode/info" << false;
    QTest::newRow("management with the id the broker knows") << "management"
                                                             << "tessel/ui/info/get" << true;
}

void TestBrokerLockdown::clientIdsBoundToUsers()
{
    // A client logs in with its own credentials and the user interface's client id: the broker
    // would close the older connection of that id, the user interface's, every time. Bound to the
    // user's name, the id is the client's own, and the user interface stays connected.
    QFETCH(QString, user);
    QFETCH(QString, topic);
    QFETCH(bool, idAsTheBrokerShowsIt);
    QString id =
        QCoreApplication::applicationName() + '_' + QString::number(QCoreApplication::applicationPid());
    if (idAsTheBrokerShowsIt) {
        // The first login as "ui" is the user interface's own (the test logs in as "ui" later).
        static const QRegularExpression connected(R"(New client connected from \S+ as (\S+) \([^)]*u'ui'\))");
        const QRegularExpressionMatch first = connected.match(m_broker.log());
        QVERIFY2(first.hasMatch(), qPrintable(m_broker.log()));
        id = first.captured(1);
    }
    QTRY_VERIFY_WITH_TIMEOUT(m_gui->mqtt().isConnected(), 10000);
    QSignalSpy dropped(&m_gui->mqtt(), &manager::MqttClient::disconnected);
    m_broker.setCredentials(user, password(user));
    m_broker.setClientOptions({"-i", id});
    const bool published = m_broker.publish(topic, "{\"probe\": \"takeover\"}");
    m_broker.setClientOptions({});
    QVERIFY(published);
    QTest::qWait(1500);
    QCOMPARE(dropped.count(), 0);
    QVERIFY(m_gui->mqtt().isConnected());
}

void TestBrokerLockdown::passwordsKeptOnRerun()
{
    // A second run (a package upgrade) keeps every password, so running services stay logged in,
    // and the broker's file still accepts them.
    QMap<QString, QString> before;
    for (const QString& user : kServices + QStringList{"ui", "management"})
        before.insert(user, password(user));
    QVERIFY(makePasswords(m_dir.path(), m_dir.filePath("gui.conf")));
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QCOMPARE(password(it.key()), it.value());
    QCOMPARE(QFileInfo(m_dir.filePath("clients/ui")).permissions() & (QFile::ReadGroup | QFile::ReadOther),
             QFile::Permissions());
    QCOMPARE(QFileInfo(m_dir.filePath("kestrel.passwd")).permissions() &
                 (QFile::ReadOther | QFile::WriteOther),
             QFile::Permissions());
    QCOMPARE(QFileInfo(m_dir.filePath("gui.conf")).permissions() & (QFile::ReadGroup | QFile::ReadOther),
             QFile::Permissions());
    QCOMPARE(QSettings(m_dir.filePath("gui.conf"), QSettings::IniFormat).value("mqtt/password").toString(),
             before.value("ui"));
    QVERIFY(m_broker.restart());
    QVERIFY(startWatching());
    QCOMPARE(fate("zuv", "tessel/zuv/info", "{\"after\": \"rerun\"}"), QString("delivered"));
}

void TestBrokerLockdown::uiConfigurationFile_data()
{
    QTest::addColumn<QByteArray>("before"); // "-": no file
    QTest::addColumn<QStringList>("kept");  // key=value pairs that must survive
    QTest::newRow("no file") << QByteArray("-") << QStringList();
    QTest::newRow("no mqtt section") << QByteArray("[gui]\ndeviceId=/etc/serialnumber\n")
                                     << QStringList{"gui/deviceId=/etc/serialnumber"};
    QTest::newRow("old login among other settings")
        << QByteArray(
               "[gui]\nlocale=el_GR\n\n[mqtt]\nhost=localhost\nusername=old\npassword=old\nport=1883\n\n"
               "[log]\nlevel=3\n")
        << QStringList{"gui/locale=el_GR", "mqtt/host=localhost", "mqtt/port=1883", "log/level=3"};
    QTest::newRow("mqtt section last, no newline at the end")
        << QByteArray("[log]\nlevel=2\n[mqtt]\npassword=old") << QStringList{"log/level=2"};
}

void TestBrokerLockdown::uiConfigurationFile()
{
    QFETCH(QByteArray, before);
    QFETCH(QStringList, kept);
    QTemporaryDir dir;
    const QString file = dir.filePath("gui.conf");
    if (before != "-") {
        QFile config(file);
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(before);
    }
    QVERIFY(makePasswords(dir.path(), file));
    QFile clients(dir.filePath("clients/ui"));
    QVERIFY(clients.open(QIODevice::ReadOnly));
    const QString password = QString::fromUtf8(clients.readAll()).trimmed().section(':', 1);
    QSettings settings(file, QSettings::IniFormat);
    QCOMPARE(settings.status(), QSettings::NoError);
    QCOMPARE(settings.value("mqtt/username").toString(), QString("ui"));
    QCOMPARE(settings.value("mqtt/password").toString(), password);
    for (const QString& pair : kept)
        QCOMPARE(settings.value(pair.section('=', 0, 0)).toString(), pair.section('=', 1));
    QFile text(file);
    QVERIFY(text.open(QIODevice::ReadOnly));
    const QByteArray written = text.readAll();
    QCOMPARE(written.count("username="), 1);
    QCOMPARE(written.count("password="), 1);
    QCOMPARE(QFileInfo(file).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
}

QTEST_MAIN(TestBrokerLockdown)
#include "tst_brokerlockdown.moc"
