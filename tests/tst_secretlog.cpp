// No value of a secret setting reaches the log, whichever way it came and whatever became of it:
// the store on its own, and the program on a real mosquitto with a remote change. Every captured
// line of every level, with the log at debug, is searched for the secret held and the one sent.
#include "Common/Config.h"
#include "Common/Logger.h"
#include "GUIManager.h"
#include "support/BrokerFixture.h"
#include "support/LogCapture.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The secret held before each row, valid for every secret key and every way in.
const QString kKept = QStringLiteral("86420975");
// The head of the secret sent: what a log line would show of it.
const QString kSentHead = QStringLiteral("73915O");

// Too long for any setting, so that every way in refuses it.
QString sent()
{
    return kSentHead + QString(1100, 'x');
}

// A /config/set payload carrying the sent secret for key, in the form the row names.
QByteArray configSet(const QString& form, const QString& key)
{
    const QString section = key.section('/', 0, 0);
    const QString name = key.section('/', 1);
    const auto text = [](const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); };
    const QByteArray sectioned = text({{section, QJsonObject{{name, sent()}}}});
    if (form == "broker, escaped name") { // the parser reads the same name
        QByteArray escaped = name.mid(1).toUtf8();
        escaped.prepend(QString::asprintf("\\u%04x", name.at(0).unicode()).toUtf8());
        return QByteArray(sectioned).replace('"' + name.toUtf8() + '"', '"' + escaped + '"');
    }
    if (form == "broker, whole key as name")
        return text({{key, sent()}});
    if (form == "broker, JSON in a string")
        return text({{section, QString::fromUtf8(text({{name, sent()}}))}});
    return sectioned;
}

} // namespace

class TestSecretLog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void secretsNeverLogged_data();
    void secretsNeverLogged();

private:
    QString path() const { return m_dir->filePath("gui.conf"); }
    void writeFile(const QVariantMap& values) const
    {
        QSettings file(path(), QSettings::IniFormat);
        for (auto it = values.begin(); it != values.end(); ++it)
            file.setValue(it.key(), it.value());
    }
    bool waitConnected();

    BrokerFixture m_broker;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Config> m_config;
    std::unique_ptr<GUIManager> m_manager;
};

void TestSecretLog::initTestCase()
{
    QCoreApplication::setApplicationName("Kestrel");
    // The program's logger takes the messages first; the captures go over it.
    manager::Logger::instance()->setSyslog(false);
    manager::Logger::instance()->setStderr(false);
    manager::Logger::instance()->setLevel(manager::Logger::DEBUG);
    QVERIFY2(m_broker.start(), qPrintable(m_broker.errorString()));
}

void TestSecretLog::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QFile serial(m_dir->filePath("serialnumber"));
    QVERIFY(serial.open(QIODevice::WriteOnly));
    serial.write("KST-0042\n");
}

void TestSecretLog::cleanup()
{
    QVERIFY(m_broker.publish("tessel/ui/status", "", true));
    m_manager.reset();
    m_config.reset();
    m_dir.reset();
}

bool TestSecretLog::waitConnected()
{
    // The own topics are subscribed in the connected reaction; a request answered proves it.
    BrokerSubscriber sub(m_broker, "tessel/ui/info");
    if (!QTest::qWaitFor([&] { return m_manager->mqtt().isConnected(); }, 5000) || !sub.start())
        return false;
    for (int i = 0; i < 50; ++i) {
        m_broker.publish("tessel/ui/info/get", "{}");
        if (sub.waitForTopic("tessel/ui/info", 200))
            return true;
    }
    return false;
}

void TestSecretLog::secretsNeverLogged_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("line"); // a line the way logs about the key, secrets masked

    const QString mask = Config::secretMask();
    const auto data = [](const QJsonObject& o) {
        return "[GUIManager] Data : " + QString::fromUtf8(QJsonDocument(o).toJson());
    };
    for (const QString& key : Config::secretKeys()) {
        const QString refused =
            QString("[Config] ERROR: Refusing '%1' for %2 : expected at most 1024 characters, keeping %1")
                .arg(mask, key);
        const QString remote =
            QString("[Config] WARN: Refusing the whole change, nothing stored : '%1' for %2 : expected at "
                    "most 1024 characters")
                .arg(mask, key);
        const QList<QPair<QString, QString>> ways{
            {"set", refused},
            {"set several", refused},
            {"command line", refused},
            {"remote", remote},
            {"file, refused", refused},
            {"file, wrong type",
             QString("[Config] WARN: Ignoring '%1' for %2 : expected QString, keeping %1").arg(mask, key)},
            {"print", "[Config]  " + key},
            {"broker", remote},
            {"broker, escaped name", remote},
            {"broker, whole key as name", data({{key, mask}})},
            {"broker, JSON in a string", data({{key.section('/', 0, 0), mask}})},
        };
        for (const auto& way : ways)
            QTest::newRow(qPrintable(way.first + ", " + key)) << way.first << key << way.second;
    }
}

void TestSecretLog::secretsNeverLogged()
{
    QFETCH(QString, way);
    QFETCH(QString, key);
    QFETCH(QString, line);
    writeFile({{key, kKept},
               {"mqtt/host", m_broker.host()},
               {"mqtt/port", int(m_broker.port())},
               {"gui/deviceId", m_dir->filePath("serialnumber")},
               {"log/level", 3},
               {"log/stderr", false},
               {"log/syslog", false}});
    LogCapture log;
    m_config = std::make_unique<Config>(path(), GUIManager::Defaults);
    Config& config = *m_config;
    if (way == "set") {
        config.set(key, sent());
    } else if (way == "set several") {
        config.set(QVariantMap{{key, sent()}, {"gui/locale", "en_US"}});
    } else if (way == "command line") {
        config.addOverrides({{key, sent()}});
    } else if (way == "remote") {
        config.fromJson({{key.section('/', 0, 0), QJsonObject{{key.section('/', 1), sent()}}}});
    } else if (way == "file, refused") {
        writeFile({{key, sent()}}); // by hand, seen by the store's watcher
    } else if (way == "file, wrong type") {
        writeFile({{key, QVariantMap{{"value", sent()}}}});
    } else if (way == "print") {
        config.print();
    } else {
        m_manager = std::make_unique<GUIManager>(config, m_dir->filePath("events.ini"));
        QVERIFY(waitConnected());
        QVERIFY(m_broker.publish("tessel/ui/config/set", configSet(way, key)));
        QTRY_COMPARE(log.count(QtInfoMsg, "[GUIManager] Message received : tessel/ui/config/set"), 1);
        // Whatever the program does with the change, it has done once a later request is answered.
        BrokerSubscriber sub(m_broker, "tessel/ui/info");
        QVERIFY(sub.start());
        QVERIFY(m_broker.publish("tessel/ui/info/get", "{}"));
        QVERIFY(sub.waitForTopic("tessel/ui/info"));
    }
    // The line up to the first value it shows is there (the file's watcher may take a moment).
    QTRY_VERIFY2(!log.startingWith(line.left(line.indexOf(Config::secretMask()))).isEmpty(),
                 qPrintable(log.texts().join('\n').left(4000)));
    for (const QString& secret : {kKept, kSentHead})
        QVERIFY2(!log.contains(secret), qPrintable(log.texts().filter(secret).join('\n').left(2000)));
    QVERIFY2(!log.startingWith(line).isEmpty(), qPrintable(log.texts().join('\n').left(4000)));
    QCOMPARE(config.get(key).toString(), kKept);
}

QTEST_GUILESS_MAIN(TestSecretLog)
#include "tst_secretlog.moc"
