// The configuration store against real files, including edits made by other processes.
#include "Common/Config.h"
#include "EventManager.h"
#include "GUIManager.h"
#include "support/PictureFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <QSysInfo>

#include <sys/stat.h>

namespace {

// Every message logged during the current test, in order; init clears it and the tests look in it
// for exact lines such as "[Config] WARN: ...".
QStringList g_messages;

// Keeps only the text and drops type and context, so a test matches whole formatted lines and
// tells a warning from an error only by the prefix the text carries.
void captureMessages(QtMsgType, const QMessageLogContext&, const QString& msg)
{
    g_messages.append(msg);
}

// Another process edits the file, the way shells and editors do.
void shell(const QString& script)
{
    // Runs the script in a separate shell process, so the store sees a change made outside its own
    // process. QVERIFY and QCOMPARE here return only from this helper: a failed script marks the
    // test failed, but the caller's next lines still run.
    QProcess p;
    p.start("/bin/sh", {"-c", script});
    QVERIFY(p.waitForFinished(5000));
    QCOMPARE(p.exitCode(), 0);
}

QString readFile(const QString& path)
{
    // The result of open is not checked; a file that cannot be opened reads as an empty string,
    // which then fails the caller's contains() check.
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

} // namespace

// QtTest runs the private slots as tests in the order declared: initTestCase once before all of
// them, and init and cleanup around each test and around each data row of a data-driven test.
class TestConfig : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    // Each _data slot fills a table; the test of the same name then runs once per row, with a
    // fresh init and cleanup for each row.
    void rangeEnds_data();
    void rangeEnds();
    void textRules_data();
    void textRules();
    void setSeveral();

    void createsFileFromDefaults();
    void loadOfDefaultValuesIsSilent();
    void fileValuesWinOverDefaultsAndOverridesWinOverFile();
    void outsideEdits_data();
    void outsideEdits();
    void ownWritesDoNotComeBack();
    void deletedFileComesBack();
    void setRules();
    void fromJsonRules_data();
    void fromJsonRules();
    void toJsonTypesAndSecrets();
    void fileOnlyKeySurvives();
    void handEditedTextKeptAsWritten_data();
    void handEditedTextKeptAsWritten();
    void badFileKeepsValuesInForce_data();
    void badFileKeepsValuesInForce();
    void unreadableFile();
    void unwritableLocation();
    void saveReplacesFileAtomically();
    void printMasksSecretsAndAligns();
    void staleSaveFilesRemovedAtStart_data();
    void staleSaveFilesRemovedAtStart();
    void staleLockFilesRemovedAtStart_data();
    void staleLockFilesRemovedAtStart();
    void fileWithSecretNarrowed_data();
    void fileWithSecretNarrowed();

private:
    // Lives in the directory that init replaces, so every test and every data row starts without a
    // configuration file.
    QString path() const { return m_dir->filePath("gui.conf"); }
    // Resetting it deletes the previous temporary directory with everything a test left in it,
    // including stale save and lock files.
    QScopedPointer<QTemporaryDir> m_dir;
    // A FIFO, a directory and pictures, for the screen-saver picture's rule.
    QTemporaryDir m_files;
};

// Builds the fixtures once for the whole run in m_files; only textRules reads them and none of
// them is changed.
void TestConfig::initTestCase()
{
    // A FIFO is a path that exists but is not a regular file, so the picture rule must reject it
    // from its type alone.
    QVERIFY(::mkfifo(QFile::encodeName(m_files.filePath("fifo")).constData(), 0600) == 0);
    QVERIFY(QDir(m_files.path()).mkdir("dir"));
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(m_files.filePath("logo.png")));
    QFile huge(m_files.filePath("huge.bmp"));
    // A picture whose stated size is 16000 x 16000, for the rule that caps pictures at 4096 x
    // 4096.
    const QByteArray hugeBmp = PictureFiles::bmpRle8({16000, 16000});
    // Comparing the count written with the size makes a short write fail the setup instead of
    // leaving a truncated picture behind.
    QVERIFY(huge.open(QIODevice::WriteOnly) && huge.write(hugeBmp) == hugeBmp.size());
}

void TestConfig::init()
{
    m_dir.reset(new QTemporaryDir);
    g_messages.clear();
    // Installed per test and removed again in cleanup, so messages logged outside a test reach the
    // normal output.
    qInstallMessageHandler(captureMessages);
}

void TestConfig::cleanup()
{
    qInstallMessageHandler(nullptr);
}

void TestConfig::createsFileFromDefaults()
{
    // The file does not exist yet, so the constructor writes the defaults to it and logs that it
    // did.
    Config config(path(), GUIManager::Defaults);
    QVERIFY(g_messages.contains("[Config] Creating default config file : " + path()));

    QSettings file(path(), QSettings::IniFormat);
    // Every default lands in the file: 26 keys across exactly four sections, with the values
    // stored as INI text such as "1883" and "false".
    QCOMPARE(file.allKeys().size(), 26);
    QCOMPARE(file.childGroups(), (QStringList{"gui", "log", "mqtt", "topics"}));
    QCOMPARE(file.value("mqtt/port").toString(), QString("1883"));
    QCOMPARE(file.value("log/color").toString(), QString("false"));
    // keys() lists exactly the defaults; creating the file adds no key.
    QCOMPARE(config.keys(), GUIManager::Defaults.keys());

    // It holds the broker password: owner-only.
    QCOMPARE(QFileInfo(path()).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
             QFile::Permissions());
}

void TestConfig::loadOfDefaultValuesIsSilent()
{
    {
        // Scoped so that the first store, which creates the file, is gone before the second one
        // reads it.
        Config first(path(), GUIManager::Defaults);
    }
    Config config(path(), GUIManager::Defaults);
    QSignalSpy changed(&config, &Config::configChanged);
    // The file holds exactly the values already in force, so reloading changes nothing and must
    // not notify.
    config.load();
    QCOMPARE(changed.count(), 0);
    // The file stores text, yet get must still return an Int for this key.
    QCOMPARE(config.get("mqtt/port").userType(), int(QMetaType::Int));
}

void TestConfig::fileValuesWinOverDefaultsAndOverridesWinOverFile()
{
    // Written before the store exists, so the constructor reads it: the file sets two mqtt keys,
    // and every other key keeps its default.
    shell(QString("printf '[mqtt]\\nport=1884\\nhost=broker\\n' > '%1'").arg(path()));
    Config config(path(), GUIManager::Defaults);
    QCOMPARE(config.get("mqtt/port").toInt(), 1884);
    QCOMPARE(config.get("mqtt/host").toString(), QString("broker"));
    QCOMPARE(config.get("gui/locale").toString(), QString("el_GR"));

    // Overrides may name keys that are absent from both the defaults and the file, such as
    // "config".
    config.addOverrides({{"mqtt/port", 2000}, {"config", "x.conf"}});
    QCOMPARE(config.get("mqtt/port").toInt(), 2000);
    QCOMPARE(config.get("config").toString(), QString("x.conf"));
    // Overrides are not part of the stored settings.
    QVERIFY(!config.keys().contains("config"));
    // toJson reports the stored 1884, not the 2000 override.
    QCOMPARE(config.toJson()["mqtt"].toObject()["port"].toInt(), 1884);

    // A key known only from addDefaults falls back to the default.
    config.addDefaults({{"gui/extra", 7}});
    QCOMPARE(config.get("gui/extra").toInt(), 7);
}

void TestConfig::outsideEdits_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QVariantMap>("changes");
    // The first row's sed -i writes a new file and renames it over the old one, so the inode
    // changes; the second rewrites the same inode through cat; the third changes two keys in one
    // write. %1 is filled with the path in the test, and the old values the scripts match are the
    // ones the defaults wrote.
    QTest::newRow("editor replaces the file")
        << "sed -i 's/^locale=el_GR/locale=en_US/' '%1'" << QVariantMap{{"gui/locale", "en_US"}};
    QTest::newRow("rewritten in place") << "sed 's/^displayOffMin=3/displayOffMin=5/' '%1' > '%1.new' && "
                                           "cat '%1.new' > '%1'"
                                        << QVariantMap{{"gui/displayOffMin", 5}};
    QTest::newRow("two keys at once") << "sed -i 's/^level=2/level=3/; s/^stderr=true/stderr=false/' '%1'"
                                      << QVariantMap{{"log/level", 3}, {"log/stderr", false}};
}

void TestConfig::outsideEdits()
{
    QFETCH(QString, script);
    QFETCH(QVariantMap, changes);
    Config config(path(), GUIManager::Defaults);
    // Records the signal names in order, so the test can check that the file notice comes before
    // the value notice.
    QStringList order;
    QVariantMap seen;
    connect(&config, &Config::configFileChanged, this, [&] { order << "configFileChanged"; });
    // Merges every configChanged payload, so the test passes whether the changes arrive in one
    // emission or in several.
    connect(&config, &Config::configChanged, this, [&](const QVariantMap& c) {
        order << "configChanged";
        for (auto it = c.begin(); it != c.end(); ++it)
            seen.insert(it.key(), it.value());
    });

    shell(script.arg(path()));
    // QTRY_COMPARE keeps the event loop running while it polls, and only that lets the file
    // watcher deliver the change.
    QTRY_COMPARE(seen, changes);
    // Only the first two signals are checked: the file notice must come before the first value
    // notice.
    QCOMPARE(order.mid(0, 2), (QStringList{"configFileChanged", "configChanged"}));
    // get must return values equal as QVariant to the expected ones, such as the int 5 and the
    // bool false, not the text read from the file.
    for (auto it = changes.begin(); it != changes.end(); ++it)
        QCOMPARE(config.get(it.key()), it.value());

    // The watcher still follows the file after it was replaced.
    seen.clear();
    // seen was cleared, so only mqtt/host may appear: keys changed earlier must not be reported
    // again.
    shell(QString("sed -i 's/^host=localhost/host=otherhost/' '%1'").arg(path()));
    QTRY_COMPARE(seen, (QVariantMap{{"mqtt/host", "otherhost"}}));
}

void TestConfig::ownWritesDoNotComeBack()
{
    Config config(path(), GUIManager::Defaults);
    QSignalSpy fileChanged(&config, &Config::configFileChanged);
    QSignalSpy changed(&config, &Config::configChanged);
    // Two changes made by this process; each must emit configChanged once and write the file.
    config.set("gui/locale", "en_US");
    config.fromJson(QJsonObject{{"gui", QJsonObject{{"displayOffMin", 9}}}});
    QCOMPARE(changed.count(), 2);
    // Leaves the watcher time to report the store's own two writes; none of them may arrive, and
    // no extra configChanged may follow.
    QTest::qWait(300);
    QCOMPARE(fileChanged.count(), 0);
    QCOMPARE(changed.count(), 2);
    // fromJson wrote its change through to the file, not only to memory.
    QCOMPARE(QSettings(path(), QSettings::IniFormat).value("gui/displayOffMin").toInt(), 9);

    // ... but an outside edit right after is still seen.
    shell(QString("sed -i 's/^locale=en_US/locale=de_DE/' '%1'").arg(path()));
    // One outside edit gives exactly one file notice, which shows the store's own writes were not
    // merely delayed.
    QTRY_COMPARE(fileChanged.count(), 1);
}

void TestConfig::deletedFileComesBack()
{
    Config config(path(), GUIManager::Defaults);
    QSignalSpy changed(&config, &Config::configChanged);
    // The copy keeps the file's contents so the replacement below can be built from them.
    shell(QString("cp '%1' '%1.keep' && rm '%1'").arg(path()));
    // With the file gone nothing may change: the values in force stay as they were, for example
    // locale el_GR.
    QTest::qWait(200);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(config.get("gui/locale").toString(), QString("el_GR"));

    // The file comes back through the rename of a finished copy, the way editors save; its locale
    // differs, so get shows when the store has read it.
    shell(
        QString("sed 's/^locale=el_GR/locale=en_US/' '%1.keep' > '%1.tmp' && mv '%1.tmp' '%1'").arg(path()));
    QTRY_COMPARE(config.get("gui/locale").toString(), QString("en_US"));
    // And edits after its return are followed too.
    shell(QString("sed -i 's/^locale=en_US/locale=fr_FR/' '%1'").arg(path()));
    QTRY_COMPARE(config.get("gui/locale").toString(), QString("fr_FR"));
}

void TestConfig::setRules()
{
    Config config(path(), GUIManager::Defaults);
    // The override puts 2000 in force over the file's 1883.
    config.addOverrides({{"mqtt/port", 2000}});
    QSignalSpy changed(&config, &Config::configChanged);
    // The time of the write that created the file; qWait(20) gives any later write the chance to
    // carry a different time.
    const QDateTime written = QFileInfo(path()).lastModified();
    QTest::qWait(20);

    // Same value: nothing happens, nothing is written.
    config.set("gui/locale", "el_GR");
    QCOMPARE(changed.count(), 0);
    QCOMPARE(QFileInfo(path()).lastModified(), written);

    // A port the network cannot carry is refused; the one in force stays.
    config.set("mqtt/port", 110263);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(config.get("mqtt/port").toInt(), 2000);
    QVERIFY(g_messages.contains(
        "[Config] ERROR: Refusing '110263' for mqtt/port : expected 1..65535, keeping 2000"));

    // A run-time value replaces the command-line override.
    config.set("mqtt/port", 1999);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toMap(), (QVariantMap{{"mqtt/port", 1999}}));
    QCOMPARE(config.get("mqtt/port").toInt(), 1999);
    QCOMPARE(QSettings(path(), QSettings::IniFormat).value("mqtt/port").toInt(), 1999);
}

void TestConfig::fromJsonRules_data()
{
    // Each row holds a JSON document for fromJson and the changes it must return, emit and
    // persist; an empty map means nothing changed and nothing is emitted.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QVariantMap>("changes");
    // An unknown key is dropped without refusing the known key beside it.
    QTest::newRow("unknown keys ignored") << QByteArray(R"({"gui": {"locale": "en_US", "unknown": 1}})")
                                          << QVariantMap{{"gui/locale", "en_US"}};
    QTest::newRow("number for an int key")
        << QByteArray(R"({"gui": {"displayOffMin": 5}})") << QVariantMap{{"gui/displayOffMin", 5}};
    // Values equal to those in force are not changes.
    QTest::newRow("same values") << QByteArray(R"({"gui": {"displayOffMin": 3, "locale": "el_GR"}})")
                                 << QVariantMap{};
    // One wrong type anywhere refuses every key in the document, even the valid log/level.
    QTest::newRow("wrong types refuse the whole change")
        << QByteArray(R"({"mqtt": {"port": "many"}, "log": {"stderr": "maybe", "level": 1}})")
        << QVariantMap{};
    // A section that is not an object is skipped, while the other sections still apply.
    QTest::newRow("section not an object")
        << QByteArray(R"({"gui": 5, "log": {"color": true}})") << QVariantMap{{"log/color", true}};
    // The mask that toJson shows in place of a secret leaves the stored secret as it was, and the
    // other keys in the document still apply.
    QTest::newRow("masked secrets returned unchanged")
        << QByteArray(
               R"({"mqtt": {"password": "********", "host": "b"}, "gui": {"settingsPin": "********"}})")
        << QVariantMap{{"mqtt/host", "b"}};
    QTest::newRow("port above 65535 refuses the whole change")
        << QByteArray(R"({"mqtt": {"port": 110263, "host": "b"}})") << QVariantMap{};
    QTest::newRow("port 0 refused") << QByteArray(R"({"mqtt": {"port": 0}})") << QVariantMap{};
    // Whether the depot still reaches the program with these cannot be seen from the device.
    QTest::newRow("base topic refuses the whole change")
        << QByteArray(R"({"mqtt": {"base": "tessel/ui2"}, "gui": {"locale": "en_US"}})") << QVariantMap{};
    // The user name and the service topics are refused too when they differ from the values in
    // force.
    QTest::newRow("user name refused") << QByteArray(R"({"mqtt": {"username": "other"}})") << QVariantMap{};
    QTest::newRow("service topic refused")
        << QByteArray(R"({"topics": {"zuv": "tessel/zvu"}})") << QVariantMap{};
    // Values equal to those in force do not trigger that refusal, so the locale change sent with
    // them applies.
    QTest::newRow("those sent back as they are pass")
        << QByteArray(R"({"mqtt": {"base": "tessel/ui", "username": ""}, "topics": {"zuv": "tessel/zuv"},)"
                      R"( "gui": {"locale": "en_US"}})")
        << QVariantMap{{"gui/locale", "en_US"}};
    // A real value in place of the mask replaces the secret.
    QTest::newRow("new secret accepted")
        << QByteArray(R"({"gui": {"settingsPin": "1111"}})") << QVariantMap{{"gui/settingsPin", "1111"}};
}

void TestConfig::rangeEnds_data()
{
    // Every ranged key at both ends of its range, and one step beyond each.
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");
    // Each row gives a key and the lowest and highest values that refusal accepts for it.
    QTest::newRow("mqtt/port") << "mqtt/port" << 1 << 65535;
    QTest::newRow("log/level") << "log/level" << 0 << 4;
    QTest::newRow("gui/shutdownDelaySec") << "gui/shutdownDelaySec" << 5 << 900;
    QTest::newRow("gui/displayOffMin") << "gui/displayOffMin" << 0 << 86400;
    QTest::newRow("gui/animSwitchSec") << "gui/animSwitchSec" << 0 << 86400;
}

void TestConfig::rangeEnds()
{
    QFETCH(QString, key);
    QFETCH(int, low);
    QFETCH(int, high);
    // For mqtt/port this gives "expected 1..65535", which refusal must return for 0 and for 65536,
    // while it returns an empty string for 1 and for 65535.
    const QString expected = QString("expected %1..%2").arg(low).arg(high);
    QCOMPARE(Config::refusal(key, low), QString());
    QCOMPARE(Config::refusal(key, high), QString());
    QCOMPARE(Config::refusal(key, low - 1), expected);
    QCOMPARE(Config::refusal(key, high + 1), expected);
}

void TestConfig::textRules_data()
{
    // Each rule at both ends: the value it takes nearest to the limit, and the one it refuses.
    // "remote" rows are what the broker may set; the file and the screens may set more.
    QTest::addColumn<QString>("key");
    // Each row gives a key, a value, whether to test the broker's rule (remoteRefusal) or the
    // local one (refusal), and the exact refusal text, which is empty when the value is accepted.
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("remote");
    QTest::addColumn<QString>("refusal");
    const QString hostRefused = "expected a host name or an address";
    // A label of 63 characters is the longest accepted; the row after it adds one letter to make
    // 64, which is refused.
    const QString label63(63, 'a');
    // Three labels of 63, one of 61 and three dots: 189 + 61 + 3 = 253 characters, the longest
    // name accepted; one more "b" makes 254, which is refused.
    const QString name253 = QStringList{label63, label63, label63, QString(61, 'b')}.join('.');
    QTest::newRow("host name") << "mqtt/host"
                               << "broker-1.depot.example" << false << "";
    QTest::newRow("host of one letter") << "mqtt/host"
                                        << "b" << false << "";
    QTest::newRow("host label of 63") << "mqtt/host" << label63 + ".example" << false << "";
    QTest::newRow("host label of 64") << "mqtt/host" << label63 + "a.example" << false << hostRefused;
    QTest::newRow("host name of 253") << "mqtt/host" << name253 << false << "";
    QTest::newRow("host name of 254") << "mqtt/host" << name253 + "b" << false << hostRefused;
    QTest::newRow("host IPv4") << "mqtt/host"
                               << "192.168.1.10" << false << "";
    QTest::newRow("host IPv4 out of range") << "mqtt/host"
                                            << "192.168.1.256" << false << hostRefused;
    // An address needs four parts, each from 0 to 255.
    QTest::newRow("host IPv4 of three parts") << "mqtt/host"
                                              << "10.0.1" << false << hostRefused;
    QTest::newRow("host IPv6") << "mqtt/host"
                               << "fd00::1:2" << false << "";
    QTest::newRow("host IPv6 loopback") << "mqtt/host"
                                        << "::1" << false << "";
    // A bare IPv6 address is accepted, but not one in brackets and not one with "::" twice.
    QTest::newRow("host IPv6 in brackets") << "mqtt/host"
                                           << "[::1]" << false << hostRefused;
    QTest::newRow("host IPv6 twice ::") << "mqtt/host"
                                        << "fd00::1::2" << false << hostRefused;
    QTest::newRow("host empty") << "mqtt/host"
                                << "" << false << hostRefused;
    QTest::newRow("host with a blank") << "mqtt/host"
                                       << "depot broker" << false << hostRefused;
    QTest::newRow("host with a scheme") << "mqtt/host"
                                        << "mqtt://depot.example" << false << hostRefused;
    // Only a bare host passes: no scheme, no port, no blank, no underscore, no empty label and no
    // "-" at either end of a label.
    QTest::newRow("host with a port") << "mqtt/host"
                                      << "depot.example:1883" << false << hostRefused;
    QTest::newRow("host label starts with -") << "mqtt/host"
                                              << "-depot.example" << false << hostRefused;
    QTest::newRow("host label ends with -") << "mqtt/host"
                                            << "depot-.example" << false << hostRefused;
    QTest::newRow("host empty label") << "mqtt/host"
                                      << "depot..example" << false << hostRefused;
    QTest::newRow("host underscore") << "mqtt/host"
                                     << "depot_1" << false << hostRefused;

    // A topic may not start or end with "/" and may not hold "//"; the same rule covers the
    // service topics.
    const QString levelRefused = "expected a topic without an empty level";
    QTest::newRow("base of one level") << "mqtt/base"
                                       << "ui" << false << "";
    QTest::newRow("base of levels") << "mqtt/base"
                                    << "tessel/ui" << false << "";
    QTest::newRow("base leading /") << "mqtt/base"
                                    << "/tessel/ui" << false << levelRefused;
    QTest::newRow("base trailing /") << "mqtt/base"
                                     << "tessel/ui/" << false << levelRefused;
    QTest::newRow("base //") << "mqtt/base"
                             << "tessel//ui" << false << levelRefused;
    QTest::newRow("service topic //") << "topics/board"
                                      << "tessel//board" << false << levelRefused;

    // The broker may only set a PIN of 4 to 8 digits, such as "0000" or "12345678".
    const QString pinRefused = "expected 4 to 8 digits";
    QTest::newRow("PIN of 4 digits") << "gui/settingsPin"
                                     << "0000" << true << "";
    QTest::newRow("PIN of 8 digits") << "gui/settingsPin"
                                     << "12345678" << true << "";
    QTest::newRow("PIN of 3 digits") << "gui/settingsPin"
                                     << "123" << true << pinRefused;
    QTest::newRow("PIN of 9 digits") << "gui/settingsPin"
                                     << "123456789" << true << pinRefused;
    QTest::newRow("PIN with a letter") << "gui/settingsPin"
                                       << "12a4" << true << pinRefused;
    QTest::newRow("PIN empty") << "gui/settingsPin"
                               << "" << true << pinRefused;
    // Set locally, letters pass: for the PIN, refusal is looser than remoteRefusal.
    QTest::newRow("PIN as text, set here") << "gui/settingsPin"
                                           << "ab12" << false << "";

    const QString fifo = m_files.filePath("fifo");
    // A qrc: path must name a resource that exists.
    QTest::newRow("picture resource") << "gui/screenSaverImg"
                                      << "qrc:/qml/images/Icons/tessel.png" << true << "";
    QTest::newRow("picture resource missing")
        << "gui/screenSaverImg"
        << "qrc:/qml/images/none.png" << true << "expected a resource that exists";
    QTest::newRow("picture file") << "gui/screenSaverImg" << m_files.filePath("logo.png") << true << "";
    QTest::newRow("picture file URL") << "gui/screenSaverImg"
                                      << "file://" + m_files.filePath("logo.png") << true << "";
    QTest::newRow("picture FIFO") << "gui/screenSaverImg" << fifo << true << "not a regular file";
    QTest::newRow("picture FIFO URL") << "gui/screenSaverImg"
                                      << "file://" + fifo << true << "not a regular file";
    QTest::newRow("picture directory")
        << "gui/screenSaverImg" << m_files.filePath("dir") << true << "not a regular file";
    QTest::newRow("picture device") << "gui/screenSaverImg"
                                    << "/dev/null" << true << "not a regular file";
    // A missing file is refused with the system's own error text.
    QTest::newRow("picture missing") << "gui/screenSaverImg" << m_files.filePath("none.png") << true
                                     << "No such file or directory";
    // A relative path is refused, and so is any other scheme such as http.
    QTest::newRow("picture relative path")
        << "gui/screenSaverImg"
        << "logo.png" << true << "expected a qrc: resource or the path of a picture file";
    QTest::newRow("picture on the network") << "gui/screenSaverImg"
                                            << "http://depot.example/logo.png" << true
                                            << "expected a qrc: resource or the path of a picture file";
    // The refusal quotes the picture's 16000 x 16000 size against the 4096 x 4096 cap, so the size
    // is read before the value is accepted.
    QTest::newRow("picture of 16000 x 16000") << "gui/screenSaverImg" << m_files.filePath("huge.bmp") << true
                                              << "16000 x 16000 pixels, more than 4096 x 4096";
    // In the file, checked when shown: the picture may come later than the setting.
    QTest::newRow("picture FIFO, set here") << "gui/screenSaverImg" << fifo << false << "";
    QTest::newRow("picture of 16000 x 16000, set here")
        << "gui/screenSaverImg" << m_files.filePath("huge.bmp") << false << "";
    // But never a name Qt's own loader would read: it decodes whatever it finds.
    QTest::newRow("picture as a relative file URL, set here")
        << "gui/screenSaverImg"
        << "file:huge.bmp" << false << "expected a qrc: resource or the path of a picture file";
    QTest::newRow("picture as a data URL, set here")
        << "gui/screenSaverImg"
        << "data:image/png;base64," + QString::fromLatin1(PictureFiles::png({16000, 16000}).toBase64())
        << false << "expected a qrc: resource or the path of a picture file";
}

void TestConfig::textRules()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(bool, remote);
    QFETCH(QString, refusal);
    // remote chooses which of the two functions answers for the row.
    QCOMPARE(remote ? Config::remoteRefusal(key, value) : Config::refusal(key, value), refusal);
    // What every way in refuses, the broker refuses too.
    if (!remote && !refusal.isEmpty())
        QCOMPARE(Config::remoteRefusal(key, value), refusal);
}

void TestConfig::setSeveral()
{
    Config config(path(), GUIManager::Defaults);
    // An override on mqtt/host, which the set below must drop.
    config.addOverrides({{"mqtt/host", "broker"}});
    QSignalSpy changed(&config, &Config::configChanged);
    // gui/locale already holds el_GR, so only host and port change.
    config.set(QVariantMap{{"mqtt/host", "depot"}, {"mqtt/port", 1884}, {"gui/locale", "el_GR"}});
    // One notification of what changed, one write, and the override of a key set gone.
    QCOMPARE(changed.count(), 1);
    // The payload lists only the two keys whose values changed.
    QCOMPARE(changed.at(0).at(0).toMap(), (QVariantMap{{"mqtt/host", "depot"}, {"mqtt/port", 1884}}));
    QCOMPARE(config.get("mqtt/host").toString(), QString("depot"));
    QSettings file(path(), QSettings::IniFormat);
    QCOMPARE(file.value("mqtt/port").toInt(), 1884);
    QCOMPARE(file.value("mqtt/host").toString(), QString("depot"));

    // One refused value refuses them all.
    config.set(QVariantMap{{"mqtt/host", "other"}, {"mqtt/port", 0}});
    QCOMPARE(changed.count(), 1);
    QCOMPARE(config.get("mqtt/host").toString(), QString("depot"));
    QCOMPARE(g_messages.filter("[Config] ERROR: Refusing '0' for mqtt/port : expected 1..65535").size(), 1);
}

void TestConfig::fromJsonRules()
{
    QFETCH(QByteArray, json);
    QFETCH(QVariantMap, changes);
    Config config(path(), GUIManager::Defaults);
    // A known secret to check after each row; it is set before the spy exists, so it is not
    // counted.
    config.set("mqtt/password", "broker-secret");
    QSignalSpy changed(&config, &Config::configChanged);

    // fromJson returns the same map that it emits.
    QCOMPARE(config.fromJson(QJsonDocument::fromJson(json).object()), changes);
    if (changes.isEmpty()) {
        QCOMPARE(changed.count(), 0);
    } else {
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toMap(), changes);
    }
    // No row may touch the password or the port: the mask row keeps the secret, and every refused
    // row leaves port at 1883.
    QCOMPARE(config.get("mqtt/password").toString(), QString("broker-secret"));
    QCOMPARE(config.get("mqtt/port").toInt(), 1883);
    // Persisted: a fresh store on the same file sees the same values.
    Config reread(path(), GUIManager::Defaults);
    for (auto it = changes.begin(); it != changes.end(); ++it)
        QCOMPARE(reread.get(it.key()), it.value());
}

void TestConfig::toJsonTypesAndSecrets()
{
    // The file gives displayOffMin as the text "7" and sets a password; everything else comes from
    // the defaults.
    shell(QString("printf '[gui]\\ndisplayOffMin=7\\n[mqtt]\\npassword=pw\\n' > '%1'").arg(path()));
    Config config(path(), GUIManager::Defaults);
    const QJsonObject json = config.toJson();
    const QJsonObject gui = json["gui"].toObject(), mqtt = json["mqtt"].toObject();
    // Sections come back as JSON objects, and the keys are in the sorted order that QJsonObject
    // keeps.
    QCOMPARE(json.keys(), (QStringList{"gui", "log", "mqtt", "topics"}));
    // gui holds 11 keys, with the defaults and the file merged.
    QCOMPARE(gui.size(), 11);
    // A number key comes back as a JSON number, not as the text "7" from the file; QJsonValue
    // stores every number as a double.
    QVERIFY(gui["displayOffMin"].isDouble());
    QCOMPARE(gui["displayOffMin"].toInt(), 7);
    QCOMPARE(gui["showCursor"], QJsonValue(true));
    // Each secret is sent as the mask, whatever its stored value; an empty username is sent as an
    // empty string.
    QCOMPARE(mqtt["password"], QJsonValue("********"));
    QCOMPARE(gui["settingsPin"], QJsonValue("********"));
    QCOMPARE(mqtt["username"], QJsonValue(""));
    // The serialized document must not contain the stored password as a string value.
    QVERIFY(!QJsonDocument(json).toJson().contains("pw\""));
}

void TestConfig::fileOnlyKeySurvives()
{
    // legacyKey sits in the gui section but is not one of the defaults.
    shell(QString("printf '[gui]\\nlegacyKey=abc\\n[General]\\nloose=1\\n' > '%1'").arg(path()));
    Config config(path(), GUIManager::Defaults);
    QVERIFY(config.keys().contains("gui/legacyKey"));
    QCOMPARE(config.get("gui/legacyKey").toString(), QString("abc"));
    // A key known only from the file is listed by keys(), answered by get and sent by toJson.
    QCOMPARE(config.toJson()["gui"].toObject()["legacyKey"], QJsonValue("abc"));
    config.set("gui/locale", "en_US");
    // A save after an unrelated change writes the key back rather than dropping it.
    QCOMPARE(QSettings(path(), QSettings::IniFormat).value("gui/legacyKey").toString(), QString("abc"));
}

void TestConfig::handEditedTextKeptAsWritten_data()
{
    QTest::addColumn<QString>("line"); // in the [mqtt] section, as a person typed it
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    // The INI format of QSettings reads an unquoted value that holds a comma as a list of strings.
    // Each row checks that the store keeps the line's text as written, blanks included, and that a
    // quoted value loses only its quotes.
    QTest::newRow("comma and blank") << "password=pa, ss"
                                     << "mqtt/password"
                                     << "pa, ss";
    QTest::newRow("comma alone") << "password=a,b"
                                 << "mqtt/password"
                                 << "a,b";
    QTest::newRow("several, blanks around") << "username=a , b ,c"
                                            << "mqtt/username"
                                            << "a , b ,c";
    QTest::newRow("quoted") << "username=\"x, y\""
                            << "mqtt/username"
                            << "x, y";
    QTest::newRow("key only in the file") << "note=one, two"
                                          << "mqtt/note"
                                          << "one, two";
}

void TestConfig::handEditedTextKeptAsWritten()
{
    QFETCH(QString, line);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QFile f(path());
    QVERIFY(f.open(QIODevice::WriteOnly));
    // A single line under [mqtt], written without the store, so the text is exactly as typed.
    f.write(("[mqtt]\n" + line + "\n").toUtf8());
    f.close();
    Config config(path(), GUIManager::Defaults);
    QCOMPARE(config.get(key).toString(), expected);
    // Saved and read back unchanged.
    config.set("gui/locale", "en_US");
    Config reread(path(), GUIManager::Defaults);
    QCOMPARE(reread.get(key).toString(), expected);
}

void TestConfig::badFileKeepsValuesInForce_data()
{
    // Each row gives file content, a key, the value that must stay in force, and the exact
    // message, which is empty when none is checked.
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<QString>("warning");
    // Text that cannot be read as the key's type is ignored with a warning, and the default stays
    // in force.
    QTest::newRow("int key with text")
        << "[mqtt]\nport=lots\nhost=b\n"
        << "mqtt/port" << QVariant(1883) << "[Config] WARN: Ignoring 'lots' for mqtt/port";
    QTest::newRow("bool key with text")
        << "[log]\nstderr=perhaps\n"
        << "log/stderr" << QVariant(true) << "[Config] WARN: Ignoring 'perhaps' for log/stderr";
    // A number that can be read but breaks the rule is refused with an error that names the
    // default it keeps.
    QTest::newRow("port above 65535")
        << "[mqtt]\nport=110263\n"
        << "mqtt/port" << QVariant(1883)
        << "[Config] ERROR: Refusing '110263' for mqtt/port : expected 1..65535, keeping 1883";
    // 4294968179 is 4294967296 + 883; it is ignored as unreadable, not refused by the range rule.
    QTest::newRow("number beyond an int") // would wrap to 883
        << "[mqtt]\nport=4294968179\n"
        << "mqtt/port" << QVariant(1883) << "[Config] WARN: Ignoring '4294968179' for mqtt/port";
    // The text rules apply to the file as well: the same refusal as for set, with the default
    // kept.
    QTest::newRow("host with a blank")
        << "[mqtt]\nhost=depot broker\n"
        << "mqtt/host" << QVariant("localhost")
        << "[Config] ERROR: Refusing 'depot broker' for mqtt/host : expected a host name or an address, "
           "keeping localhost";
    QTest::newRow("base with an empty level")
        << "[mqtt]\nbase=/tessel/ui\n"
        << "mqtt/base" << QVariant("tessel/ui")
        << "[Config] ERROR: Refusing '/tessel/ui' for mqtt/base : expected a topic without an empty level, "
           "keeping tessel/ui";
    // Control bytes and an unclosed section header do not stop the later [gui] section from being
    // read; no message is checked for this row.
    QTest::newRow("garbage lines") << "\x01\x02 garbage ]]] [[\n[mqtt\nport=1885\n[gui]\nlocale=en_US\n"
                                   << "gui/locale" << QVariant("en_US") << "";
}

void TestConfig::badFileKeepsValuesInForce()
{
    QFETCH(QString, content);
    QFETCH(QString, key);
    QFETCH(QVariant, expected);
    QFETCH(QString, warning);
    QFile f(path());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content.toUtf8());
    f.close();
    Config config(path(), GUIManager::Defaults);
    QCOMPARE(config.get(key), expected);
    if (!warning.isEmpty())
        QVERIFY2(g_messages.filter(warning).size() == 1, qPrintable(g_messages.join('\n')));
    // A bad value never disturbs an unrelated key: log/level keeps its default 2 in every row.
    QCOMPARE(config.get("log/level").toInt(), 2);
}

void TestConfig::unreadableFile()
{
    // Running as root, permissions cannot make a file unreadable: a directory in its place can.
    QDir(m_dir->path()).mkdir("gui.conf");
    // Reading fails with a warning, the defaults stay in force, and a set still changes the value
    // held in memory.
    Config config(path(), GUIManager::Defaults);
    QVERIFY(!g_messages.filter("[Config] WARN: Cannot read config file").isEmpty());
    QCOMPARE(config.get("mqtt/port").toInt(), 1883);
    config.set("gui/locale", "en_US");
    QCOMPARE(config.get("gui/locale").toString(), QString("en_US"));
}

void TestConfig::unwritableLocation()
{
    // A parent that is a regular file cannot hold the configuration, whoever runs the test.
    QFile blocker(m_dir->filePath("notadir"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString file = m_dir->filePath("notadir/gui.conf");

    // The constructor tries to write the defaults, fails, and warns with the path.
    Config config(file, GUIManager::Defaults);
    QVERIFY(!g_messages.filter("[Config] WARN: Could not save config file : " + file).isEmpty());
    QSignalSpy changed(&config, &Config::configChanged);
    g_messages.clear();
    // The change is kept and emitted although it cannot be stored, and exactly one save failure is
    // logged for it.
    config.set("gui/displayOffMin", 10);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(config.get("gui/displayOffMin").toInt(), 10);
    QCOMPARE(g_messages.filter("Could not save config file").size(), 1);
    // save reports the failure to its caller by returning false.
    QVERIFY(!config.save());
}

void TestConfig::saveReplacesFileAtomically()
{
    Config config(path(), GUIManager::Defaults);
    // Zero-initialised, so no field holds leftover data if stat fails.
    struct stat before
    {
    };
    QCOMPARE(::stat(QFile::encodeName(path()).constData(), &before), 0);
    config.set("gui/locale", "en_US");
    struct stat after
    {
    };
    QCOMPARE(::stat(QFile::encodeName(path()).constData(), &after), 0);
    // A new inode: the file was written aside and renamed over the old one, so a crash
    // mid-write leaves one whole file. The owner-only mode is kept across the replacement.
    QVERIFY(before.st_ino != after.st_ino);
    QCOMPARE(after.st_mode & 0777, mode_t(0600));
    QVERIFY(readFile(path()).contains("locale=en_US"));
    // QDir::Files without Hidden lists regular files that are not hidden; only gui.conf may
    // remain, so the file written aside is gone after the rename.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{"gui.conf"});
}

void TestConfig::printMasksSecretsAndAligns()
{
    Config config(path(), GUIManager::Defaults);
    // A secret set in memory and saved, to check that print masks it.
    config.set("mqtt/password", "hunter2");
    g_messages.clear();
    config.print();
    // Three header lines (a rule, the title with the path, the rule again) and then one line per
    // key: 26 of them.
    QCOMPARE(g_messages.size(), 3 + 26);
    const QString rule = "[Config] " + QString(60, '-');
    QCOMPARE(g_messages.at(0), rule);
    QCOMPARE(g_messages.at(1), "[Config]  SETTINGS (" + path() + ")");
    QCOMPARE(g_messages.at(2), rule);
    QVERIFY(g_messages.contains("[Config]  mqtt/password        : ********"));
    QVERIFY(g_messages.contains("[Config]  gui/settingsPin      : ********"));
    QVERIFY(g_messages.contains("[Config]  mqtt/username        : "));
    // Keys are padded to the longest one, gui/shutdownDelaySec at 20 characters: mqtt/password has
    // 13, so it gets 7 blanks and then " : ", as the expected lines show.
    QVERIFY(g_messages.contains("[Config]  gui/shutdownDelaySec : 60"));
    // The password set above must not appear on any printed line.
    QVERIFY(g_messages.filter("hunter2").isEmpty());
    QVERIFY(g_messages.filter("4826").isEmpty());
}

void TestConfig::staleSaveFilesRemovedAtStart_data()
{
    // A save killed between writing its temporary file and renaming it leaves "<name>.XXXXXX".
    QTest::addColumn<QString>("name"); // the file the writer saves
    // Each row names the file whose writer is started: the gui.conf row starts only the store, and
    // the events.ini row also starts an EventManager.
    QTest::newRow("configuration") << "gui.conf";
    QTest::newRow("event log") << "events.ini";
}

void TestConfig::staleSaveFilesRemovedAtStart()
{
    QFETCH(QString, name);
    const QDir dir(m_dir->path());
    // Stale names carry exactly six letters and digits after the file's name and a dot.
    const QStringList stale{name + ".UQnFjJ", name + ".a1B2c3"};
    // Kept: the file itself, its lock, a three-letter and a seven-letter suffix, another file's
    // six-letter suffix and an unrelated name.
    const QStringList kept{name,   name + ".lock", name + ".bak", name + ".AbCdEfG", "other.conf.UQnFjJ",
                           "notes"};
    // Every file holds a secret, so the removal cannot depend on the content.
    for (const QString& file : stale + kept)
        shell(QString("printf '[mqtt]\\npassword=pw\\n' > '%1'").arg(dir.filePath(file)));
    QVERIFY(dir.mkdir(name + ".dir123")); // not a file: left alone

    // The store runs in both rows, on gui.conf; only the events.ini row adds an EventManager that
    // is given the store.
    Config config(path(), GUIManager::Defaults);
    std::unique_ptr<EventManager> events;
    if (name == "events.ini")
        events = std::make_unique<EventManager>(config, dir.filePath(name));

    for (const QString& file : stale)
        QVERIFY2(!dir.exists(file), qPrintable(file));
    for (const QString& file : kept)
        QVERIFY2(dir.exists(file), qPrintable(file));
    QVERIFY(dir.exists(name + ".dir123"));
    // The class that removed the file names itself in the message.
    const QString tag = name == "gui.conf" ? "[Config] " : "[EventManager] ";
    QStringList removed;
    for (const QString& file : stale)
        removed << tag + "WARN: Removed a temporary file left by an interrupted save : " + dir.filePath(file);
    // Both lists are sorted, since the directory may be read in any order.
    removed.sort();
    QStringList logged = g_messages.filter("Removed a temporary file");
    logged.sort();
    QCOMPARE(logged, removed);
}

void TestConfig::staleLockFilesRemovedAtStart_data()
{
    // The settings class locks "<name>.lock" while it saves; killed then, it leaves the lock, and
    // killed while removing such a stale lock, a "<name>.lock.rmlock" chain one longer each time.
    QProcess gone;
    // Runs a process to completion to get the number of a process that no longer exists.
    gone.start("true");
    QVERIFY(gone.waitForStarted());
    const qint64 deadPid = gone.processId();
    QVERIFY(gone.waitForFinished());
    const QString host = QSysInfo::machineHostName();
    const QString boot = QString::fromLatin1(QSysInfo::bootUniqueId());
    // Builds lock text: the owner's process number, a fixed line and the host name, and in the
    // newer format also the machine id and the boot id.
    const auto lock = [](qint64 pid, const QString& host, const QString& boot = QString()) {
        QString text = QString("%1\nkestrel\n%2\n").arg(pid).arg(host);
        if (!boot.isEmpty())
            text += QString::fromLatin1(QSysInfo::machineUniqueId()) + "\n" + boot + "\n";
        return text;
    };
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("content");
    QTest::addColumn<bool>("removed");
    // Removed: an owner that is gone on this host, in either format; a removal chain; an empty
    // lock; this process's own number; and a lock written under another boot id.
    QTest::newRow("owner gone") << "gui.conf.lock" << lock(deadPid, host, boot) << true;
    QTest::newRow("owner gone, older lock format") << "gui.conf.lock" << lock(deadPid, host) << true;
    QTest::newRow("removal chain") << "gui.conf.lock.rmlock.rmlock" << lock(deadPid, host, boot) << true;
    QTest::newRow("empty: killed before the owner was written") << "gui.conf.lock" << QString() << true;
    QTest::newRow("owner number is this process's")
        << "gui.conf.lock" << lock(QCoreApplication::applicationPid(), host, boot) << true;
    QTest::newRow("written before the machine's last start")
        << "gui.conf.lock" << lock(1, host, "00000000-0000-0000-0000-000000000000") << true;
    // Kept: process 1 always runs on Linux, so its lock under this boot is live; a lock from
    // another host cannot be checked; a file without lock text; and the lock of another file.
    QTest::newRow("owner running") << "gui.conf.lock" << lock(1, host, boot) << false;
    QTest::newRow("owner on another machine") << "gui.conf.lock" << lock(deadPid, "elsewhere", boot) << false;
    QTest::newRow("not a lock") << "gui.conf.lock"
                                << "[mqtt]\npassword=pw\n"
                                << false;
    QTest::newRow("another file's lock") << "other.conf.lock" << lock(deadPid, host, boot) << false;
}

void TestConfig::staleLockFilesRemovedAtStart()
{
    QFETCH(QString, name);
    QFETCH(QString, content);
    QFETCH(bool, removed);
    // The file exists: its first save would take (and clear) the lock on its own.
    QFile conf(path());
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.close();
    const QString file = m_dir->filePath(name);
    QFile lock(file);
    QVERIFY(lock.open(QIODevice::WriteOnly));
    lock.write(content.toUtf8());
    lock.close();

    // The store clears stale locks when it is constructed, before any save.
    Config config(path(), GUIManager::Defaults);
    QCOMPARE(!QFileInfo::exists(file), removed);
    const QStringList logged = g_messages.filter("Removed a lock file");
    // Exactly one message for a removed lock, naming its path, and none when the lock is kept.
    QCOMPARE(logged,
             removed ? QStringList{"[Config] WARN: Removed a lock file left by an interrupted save : " + file}
                     : QStringList());
}

void TestConfig::fileWithSecretNarrowed_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("line"); // the warning, empty for none
    const QString narrowed = "[Config] WARN: Config file holds a secret, mode narrowed from 0%1 to 0600 : ";
    // Narrowed: a password or a PIN in the file, and a file with no settingsPin line at all; an
    // empty settingsPin= line with no password counts as no secret.
    QTest::newRow("broker password, 0644") << "[mqtt]\npassword=pw\n[gui]\nsettingsPin=\n"
                                           << 0644 << 0600 << narrowed.arg("644");
    QTest::newRow("PIN, 0666") << "[gui]\nsettingsPin=1234\n" << 0666 << 0600 << narrowed.arg("666");
    QTest::newRow("default PIN, 0640") << "[gui]\nlocale=en_US\n" << 0640 << 0600 << narrowed.arg("640");
    // Modes without group or other bits are left alone, so 0400 does not gain owner write.
    QTest::newRow("already 0600") << "[mqtt]\npassword=pw\n" << 0600 << 0600 << "";
    QTest::newRow("owner read only") << "[mqtt]\npassword=pw\n" << 0400 << 0400 << "";
    QTest::newRow("no secret, 0644") << "[gui]\nsettingsPin=\n" << 0644 << 0644 << "";
}

void TestConfig::fileWithSecretNarrowed()
{
    QFETCH(QString, content);
    QFETCH(int, mode);
    QFETCH(int, expected);
    QFETCH(QString, line);
    // QString::number(mode, 8) gives the octal digits that chmod takes, for example 0644 becomes
    // "644"; the multi-argument arg fills %1 to %3 in a single pass.
    shell(QString("printf '%1' > '%2' && chmod %3 '%2'").arg(content, path(), QString::number(mode, 8)));
    Config config(path(), GUIManager::Defaults);
    struct stat info = {};
    QCOMPARE(::stat(QFile::encodeName(path()).constData(), &info), 0);
    QCOMPARE(int(info.st_mode & 0777), expected);
    QCOMPARE(g_messages.filter("[Config] WARN: Config file"),
             line.isEmpty() ? QStringList() : QStringList{line + path()});
}

// Runs under QCoreApplication: no display is needed, yet there is an event loop for the file
// watcher and the QTRY_ macros.
QTEST_GUILESS_MAIN(TestConfig)
#include "tst_config.moc"
