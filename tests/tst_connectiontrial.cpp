// The trial of broker settings changed over the broker, on its own: which changes are tried, what
// a failed trial puts back (in the store and the file), and what ends a trial without undoing it.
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
    void remoteChangeNotConnectedIsRolledBack_data();
    void remoteChangeNotConnectedIsRolledBack();
    void connectedInTimeIsKept();
    void otherChangesAreNotTried_data();
    void otherChangesAreNotTried();
    void secondRemoteChangeGoesBackToTheLastConnected();
    void nothingToGoBackToBeforeTheFirstConnection();

private:
    QVariantMap fileValues() const;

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

void TestConnectionTrial::remoteChangeNotConnectedIsRolledBack_data()
{
    QTest::addColumn<QByteArray>("change");
    QTest::addColumn<QStringList>("restored");
    QTest::newRow("port") << QByteArray(R"({"mqtt": {"port": 1884}})") << QStringList{"mqtt/port"};
    QTest::newRow("host") << QByteArray(R"({"mqtt": {"host": "depot.example"}})") << QStringList{"mqtt/host"};
    QTest::newRow("password") << QByteArray(R"({"mqtt": {"password": "wrong"}})")
                              << QStringList{"mqtt/password"};
    QTest::newRow("user name and base, with another key")
        << QByteArray(R"({"mqtt": {"username": "ui", "base": "other/ui"}, "gui": {"locale": "en_US"}})")
        << QStringList{"mqtt/base", "mqtt/username"};
}

void TestConnectionTrial::remoteChangeNotConnectedIsRolledBack()
{
    QFETCH(QByteArray, change);
    QFETCH(QStringList, restored);
    ConnectionTrial trial(*m_config, kTrialMs);
    trial.connected();
    const QVariantMap before = fileValues();
    QSignalSpy rolledBack(&trial, &ConnectionTrial::rolledBack);
    QSignalSpy changed(m_config.get(), &Config::configChanged);
    LogCapture log;

    trial.tryRemoteChange(m_config->fromJson(QJsonDocument::fromJson(change).object()));
    QVERIFY(trial.isActive());
    QVERIFY(fileValues() != before);
    QVERIFY(rolledBack.wait(kTrialMs + 2000));
    QCOMPARE(rolledBack.count(), 1);
    QCOMPARE(rolledBack.at(0).at(0).toStringList(), restored);
    // One notification puts back every key, so the program reconnects once; the file follows.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.at(1).at(0).toMap().keys(), restored);
    QCOMPARE(fileValues(), before);
    QCOMPARE(m_config->get("mqtt/password").toString(), QString("old-secret"));
    // Only what was not about the connection stays.
    if (change.contains("locale"))
        QCOMPARE(m_config->get("gui/locale").toString(), QString("en_US"));
    const QStringList warnings = log.texts(QtWarningMsg);
    QCOMPARE(warnings.size(), 1);
    QCOMPARE(warnings.first(), "[ConnectionTrial] WARN: Not connected within 0.3 s with the remote broker "
                               "settings, going back to those that last connected : " +
                                   restored.join(", "));
    QVERIFY(!log.contains("old-secret") && !log.contains("wrong"));
    QVERIFY(!trial.isActive());
}

void TestConnectionTrial::connectedInTimeIsKept()
{
    ConnectionTrial trial(*m_config, kTrialMs);
    trial.connected();
    QSignalSpy rolledBack(&trial, &ConnectionTrial::rolledBack);
    trial.tryRemoteChange(
        m_config->fromJson(QJsonDocument::fromJson(R"({"mqtt": {"port": 1884}})").object()));
    QTest::qWait(kTrialMs / 2);
    trial.connected();
    QVERIFY(!trial.isActive());
    QTest::qWait(kTrialMs * 2);
    QCOMPARE(rolledBack.count(), 0);
    QCOMPARE(m_config->get("mqtt/port").toInt(), 1884);

    // The kept settings are the ones to go back to from now on.
    trial.tryRemoteChange(
        m_config->fromJson(QJsonDocument::fromJson(R"({"mqtt": {"port": 1885}})").object()));
    QVERIFY(rolledBack.wait(kTrialMs + 2000));
    QCOMPARE(m_config->get("mqtt/port").toInt(), 1884);
}

void TestConnectionTrial::otherChangesAreNotTried_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("remote change of other keys") << "remote other";
    QTest::newRow("screen sets the port") << "set";
    QTest::newRow("file edited by hand") << "file";
    QTest::newRow("screen sets the port during a trial") << "set during trial";
    QTest::newRow("file edited by hand during a trial") << "file during trial";
}

void TestConnectionTrial::otherChangesAreNotTried()
{
    QFETCH(QString, how);
    ConnectionTrial trial(*m_config, kTrialMs);
    trial.connected();
    QSignalSpy rolledBack(&trial, &ConnectionTrial::rolledBack);
    if (how.endsWith("during trial")) {
        trial.tryRemoteChange(
            m_config->fromJson(QJsonDocument::fromJson(R"({"mqtt": {"host": "depot.example"}})").object()));
        QVERIFY(trial.isActive());
    }
    QSignalSpy changed(m_config.get(), &Config::configChanged);
    if (how == "remote other") {
        trial.tryRemoteChange(
            m_config->fromJson(QJsonDocument::fromJson(R"({"gui": {"locale": "en_US"}})").object()));
    } else if (how.startsWith("set")) {
        m_config->set("mqtt/port", 1886);
    } else {
        QSettings file(m_config->filename(), QSettings::IniFormat);
        file.setValue("mqtt/port", 1886);
    }
    QTRY_COMPARE(changed.count(), 1);
    QVERIFY(!trial.isActive());
    QTest::qWait(kTrialMs * 2);
    QCOMPARE(rolledBack.count(), 0);
    if (how != "remote other")
        QCOMPARE(m_config->get("mqtt/port").toInt(), 1886);
}

void TestConnectionTrial::secondRemoteChangeGoesBackToTheLastConnected()
{
    ConnectionTrial trial(*m_config, kTrialMs);
    trial.connected();
    QSignalSpy rolledBack(&trial, &ConnectionTrial::rolledBack);
    trial.tryRemoteChange(
        m_config->fromJson(QJsonDocument::fromJson(R"({"mqtt": {"port": 1884}})").object()));
    QTest::qWait(kTrialMs / 2);
    // A second try starts its own full trial, and going back skips the first try too.
    trial.tryRemoteChange(
        m_config->fromJson(QJsonDocument::fromJson(R"({"mqtt": {"host": "depot.example"}})").object()));
    QTest::qWait(kTrialMs * 3 / 4);
    QCOMPARE(rolledBack.count(), 0);
    QVERIFY(rolledBack.wait(kTrialMs + 2000));
    QCOMPARE(rolledBack.at(0).at(0).toStringList(), (QStringList{"mqtt/host", "mqtt/port"}));
    QCOMPARE(m_config->get("mqtt/port").toInt(), 1883);
    QCOMPARE(m_config->get("mqtt/host").toString(), QString("localhost"));
}

void TestConnectionTrial::nothingToGoBackToBeforeTheFirstConnection()
{
    ConnectionTrial trial(*m_config, kTrialMs);
    trial.tryRemoteChange(
        m_config->fromJson(QJsonDocument::fromJson(R"({"mqtt": {"port": 1884}})").object()));
    QVERIFY(!trial.isActive());
}

QTEST_GUILESS_MAIN(TestConnectionTrial)
#include "tst_connectiontrial.moc"
