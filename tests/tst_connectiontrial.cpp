// The trial of broker settings changed over the broker, on its own: which changes are tried, what
// proves one, what a failed trial puts back (in the store and the file), and what ends a trial
// without undoing it.
// The real program on real brokers, with the real 30 s, is tst_remoteconnection.
#include "Common/Config.h"
#include "ConnectionTrial.h"
#include "GUIManager.h"
#include "support/LogCapture.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
constexpr int kTrialMs = 300;
}

class TestConnectionTrial : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void notProvedIsRolledBack_data();
    void notProvedIsRolledBack();
    void provedIsKept();
    void goodChangeOutlastsAnAbsentBroker();
    void otherChangesAreNotTried_data();
    void otherChangesAreNotTried();
    void secondRemoteChangeGoesBackToTheLastProved();
    void beforeAnyProofTheSettingsBeforeAreTheWayBack();
    void restartDuringTrial_data();
    void restartDuringTrial();

private:
    QVariantMap fileValues() const;
    QString stateFile() const { return m_dir->filePath("connection-trial.json"); }
    static QJsonObject change(const char* json);
    static void prove(ConnectionTrial& trial);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Config> m_config;
};

void TestConnectionTrial::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_config = std::make_unique<Config>(m_dir->filePath("gui.conf"), GUIManager::Defaults);
    m_config->set("mqtt/password", "old-secret");
}

void TestConnectionTrial::cleanup()
{
    m_config.reset();
    m_dir.reset();
}

QVariantMap TestConnectionTrial::fileValues() const
{
    QSettings file(m_config->filename(), QSettings::IniFormat);
    QVariantMap values;
    for (const QString& key : ConnectionTrial::keys())
        values.insert(key, file.value(key).toString());
    return values;
}

QJsonObject TestConnectionTrial::change(const char* json)
{
    return QJsonDocument::fromJson(json).object();
}

void TestConnectionTrial::prove(ConnectionTrial& trial)
{
    trial.connected();
    trial.statusEchoed();
    trial.serviceHeard();
}

void TestConnectionTrial::notProvedIsRolledBack_data()
{
    QTest::addColumn<QByteArray>("change");
    QTest::addColumn<QStringList>("restored");
    QTest::newRow("port") << QByteArray(R"({"mqtt": {"port": 1884}})") << QStringList{"mqtt/port"};
    QTest::newRow("host") << QByteArray(R"({"mqtt": {"host": "depot.example"}})") << QStringList{"mqtt/host"};
    QTest::newRow("password, with another key")
        << QByteArray(R"({"mqtt": {"password": "wrong"}, "gui": {"locale": "en_US"}})")
        << QStringList{"mqtt/password"};
}

void TestConnectionTrial::notProvedIsRolledBack()
{
    QFETCH(QByteArray, change);
    QFETCH(QStringList, restored);
    ConnectionTrial trial(*m_config, stateFile(), kTrialMs);
    prove(trial);
    const QVariantMap before = fileValues();
    QSignalSpy rolledBack(&trial, &ConnectionTrial::rolledBack);
    QSignalSpy changed(m_config.get(), &Config::configChanged);
    LogCapture log;

    trial.applyRemoteChange(QJsonDocument::fromJson(change).object());
    QVERIFY(trial.isActive());
    QVERIFY(fileValues() != before);
    // Connected, and the service heard, but its own status never came back: not proved.
    trial.connected();
    trial.serviceHeard();
    QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 2, kTrialMs + 2000);
    // One notification puts back every key, so the program reconnects once; the file follows.
    QCOMPARE(changed.at(1).at(0).toMap().keys(), restored);
    QCOMPARE(fileValues(), before);
    QCOMPARE(m_config->get("mqtt/password").toString(), QString("old-secret"));
    // Rolled back once the settings that last worked prove themselves again.
    QCOMPARE(rolledBack.count(), 0);
    prove(trial);
    QCOMPARE(rolledBack.count(), 1);
    QCOMPARE(rolledBack.at(0).at(0).toStringList(), restored);
    QVERIFY(!trial.isActive());
    // Only what was not about the connection stays.
    if (change.contains("locale"))
        QCOMPARE(m_config->get("gui/locale").toString(), QString("en_US"));
    const QStringList warnings = log.texts(QtWarningMsg);
    QCOMPARE(warnings,
             (QStringList{"[ConnectionTrial] WARN: Not proved within 0.3 s with the remote broker "
                          "settings, trying those that last worked",
                          "[ConnectionTrial] WARN: The remote broker settings never proved themselves, "
                          "back on those that last worked : " +
                              restored.join(", ")}));
    QVERIFY(!log.contains("old-secret") && !log.contains("wrong"));
    QTest::qWait(kTrialMs * 2);
    QCOMPARE(changed.count(), 2);
}

void TestConnectionTrial::provedIsKept()
{
    ConnectionTrial trial(*m_config, stateFile(), kTrialMs);
    prove(trial);
    QSignalSpy rolledBack(&trial, &ConnectionTrial::rolledBack);
    trial.applyRemoteChange(change(R"({"mqtt": {"port": 1884}})"));
    // Half a proof, and a proof spread over two connections, are none.
    trial.statusEchoed();
    trial.connected();
    trial.serviceHeard();
    QVERIFY(trial.isActive());
    trial.statusEchoed();
    QVERIFY(!trial.isActive());
    QTest::qWait(kTrialMs * 2);
    QCOMPARE(rolledBack.count(), 0);
    QCOMPARE(m_config->get("mqtt/port").toInt(), 1884);

    // The kept settings are the ones to go back to from now on.
    trial.applyRemoteChange(change(R"({"mqtt": {"port": 1885}})"));
    QTRY_COMPARE_WITH_TIMEOUT(m_config->get("mqtt/port").toInt(), 1884, kTrialMs + 2000);
    prove(trial);
    QCOMPARE(rolledBack.count(), 1);
}

void TestConnectionTrial::goodChangeOutlastsAnAbsentBroker()
{
    // Nothing proves itself for two trial periods (the broker is away): the change is tried again
    // after the settings that last worked, and kept when it proves itself then.
    ConnectionTrial trial(*m_config, stateFile(), kTrialMs);
    prove(trial);
    QSignalSpy rolledBack(&trial, &ConnectionTrial::rolledBack);
    QSignalSpy changed(m_config.get(), &Config::configChanged);
    LogCapture log;
    trial.applyRemoteChange(change(R"({"mqtt": {"password": "new-secret"}})"));
    QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 2, kTrialMs + 2000);
    QCOMPARE(m_config->get("mqtt/password").toString(), QString("old-secret"));
    QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 3, kTrialMs + 2000);
    QCOMPARE(m_config->get("mqtt/password").toString(), QString("new-secret"));
    QCOMPARE(fileValues().value("mqtt/password").toString(), QString("new-secret"));
    prove(trial);
    QVERIFY(!trial.isActive());
    QCOMPARE(rolledBack.count(), 0);
    QCOMPARE(log.texts(QtWarningMsg).last(),
             "[ConnectionTrial] WARN: Not proved within 0.3 s with the settings "
             "that last worked either, trying the remote broker settings again");
    QVERIFY(!log.contains("old-secret") && !log.contains("new-secret"));
}

void TestConnectionTrial::otherChangesAreNotTried_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("remote change of other keys") << "remote other";
    QTest::newRow("screen sets the port") << "set";
    QTest::newRow("file edited by hand") << "file";
    QTest::newRow("screen sets the port during a trial") << "set during trial";
    QTest::newRow("file edited by hand during a trial") << "file during trial";
    QTest::newRow("screen sets the port after a failed trial") << "set after failure";
}

void TestConnectionTrial::otherChangesAreNotTried()
{
    QFETCH(QString, how);
    ConnectionTrial trial(*m_config, stateFile(), kTrialMs);
    prove(trial);
    QSignalSpy rolledBack(&trial, &ConnectionTrial::rolledBack);
    if (how.contains("during trial") || how.contains("after failure")) {
        trial.applyRemoteChange(change(R"({"mqtt": {"host": "depot.example"}})"));
        QVERIFY(trial.isActive());
    }
    if (how.contains("after failure"))
        QTRY_COMPARE_WITH_TIMEOUT(m_config->get("mqtt/host").toString(), QString("localhost"),
                                  kTrialMs + 2000);
    QSignalSpy changed(m_config.get(), &Config::configChanged);
    if (how == "remote other") {
        trial.applyRemoteChange(change(R"({"gui": {"locale": "en_US"}})"));
    } else if (how.startsWith("set")) {
        m_config->set("mqtt/port", 1886);
    } else {
        QSettings file(m_config->filename(), QSettings::IniFormat);
        file.setValue("mqtt/port", 1886);
    }
    QTRY_COMPARE(changed.count(), 1);
    QVERIFY(!trial.isActive());
    QTest::qWait(kTrialMs * 3);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(rolledBack.count(), 0);
    if (how != "remote other")
        QCOMPARE(m_config->get("mqtt/port").toInt(), 1886);
}

void TestConnectionTrial::secondRemoteChangeGoesBackToTheLastProved()
{
    ConnectionTrial trial(*m_config, stateFile(), kTrialMs);
    prove(trial);
    QSignalSpy rolledBack(&trial, &ConnectionTrial::rolledBack);
    trial.applyRemoteChange(change(R"({"mqtt": {"port": 1884}})"));
    QTest::qWait(kTrialMs / 2);
    // A second try starts its own full trial, and going back skips the first try too.
    trial.applyRemoteChange(change(R"({"mqtt": {"host": "depot.example"}})"));
    QTest::qWait(kTrialMs * 3 / 4);
    QCOMPARE(m_config->get("mqtt/host").toString(), QString("depot.example"));
    QTRY_COMPARE_WITH_TIMEOUT(m_config->get("mqtt/host").toString(), QString("localhost"), kTrialMs + 2000);
    QCOMPARE(m_config->get("mqtt/port").toInt(), 1883);
    prove(trial);
    QCOMPARE(rolledBack.count(), 1);
    QCOMPARE(rolledBack.at(0).at(0).toStringList(), (QStringList{"mqtt/host", "mqtt/port"}));
}

void TestConnectionTrial::beforeAnyProofTheSettingsBeforeAreTheWayBack()
{
    // The validator service has not been heard since the start: the settings in force before the
    // change are still one trial period away.
    ConnectionTrial trial(*m_config, stateFile(), kTrialMs);
    trial.applyRemoteChange(change(R"({"mqtt": {"port": 1884}})"));
    QVERIFY(trial.isActive());
    QTRY_COMPARE_WITH_TIMEOUT(m_config->get("mqtt/port").toInt(), 1883, kTrialMs + 2000);
}

void TestConnectionTrial::restartDuringTrial_data()
{
    QTest::addColumn<QString>("when");
    QTest::addColumn<int>("port"); // in force once the trial has gone on
    QTest::newRow("on the change") << "change" << 1883;
    QTest::newRow("on the settings that last worked") << "good" << 1884;
    QTest::newRow("edited by hand while the program was off") << "hand edit" << 1890;
}

void TestConnectionTrial::restartDuringTrial()
{
    // A power cut during a trial must not leave unproved settings in force for good.
    QFETCH(QString, when);
    QFETCH(int, port);
    LogCapture log;
    {
        ConnectionTrial trial(*m_config, stateFile(), kTrialMs);
        prove(trial);
        trial.applyRemoteChange(change(R"({"mqtt": {"port": 1884, "password": "new-secret"}})"));
        if (when == "good")
            QTRY_COMPARE_WITH_TIMEOUT(m_config->get("mqtt/port").toInt(), 1883, kTrialMs + 2000);
        QVERIFY(QFile::exists(stateFile()));
        // Owner-only: it holds the passwords.
        QCOMPARE(QFile::permissions(stateFile()) & 0x0077, QFileDevice::Permissions());
    }
    // The program starts again with what the file holds.
    m_config.reset();
    if (when == "hand edit") {
        QSettings file(m_dir->filePath("gui.conf"), QSettings::IniFormat);
        file.setValue("mqtt/port", 1890);
    }
    m_config = std::make_unique<Config>(m_dir->filePath("gui.conf"), GUIManager::Defaults);
    ConnectionTrial trial(*m_config, stateFile(), kTrialMs);
    QSignalSpy rolledBack(&trial, &ConnectionTrial::rolledBack);
    QCOMPARE(trial.isActive(), when != "hand edit");
    QCOMPARE(QFile::exists(stateFile()), when != "hand edit");
    if (trial.isActive()) {
        // The next turn of the trial.
        QTRY_COMPARE_WITH_TIMEOUT(m_config->get("mqtt/port").toInt(), port, kTrialMs + 2000);
        prove(trial);
        QCOMPARE(rolledBack.count(), when == "change" ? 1 : 0);
        QVERIFY(!trial.isActive());
        QVERIFY(!QFile::exists(stateFile()));
    }
    QTest::qWait(kTrialMs * 2);
    QCOMPARE(m_config->get("mqtt/port").toInt(), port);
    QVERIFY(!log.contains("old-secret") && !log.contains("new-secret"));
}

QTEST_GUILESS_MAIN(TestConnectionTrial)
#include "tst_connectiontrial.moc"
