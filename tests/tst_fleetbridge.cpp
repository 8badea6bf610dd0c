// The fleet bridge between two real brokers: the device's (shipped configuration, generated
// passwords, the bridge fleet-bridge.sh writes) and a depot stand-in configured as docs/fleet.md
// shows, with TLS, client certificates and a revocation list made here. The depot sees the user
// interface's info, status and configuration under the device's prefix and changes its
// configuration there, also after a depot restart; a revoked certificate is shut out.
#include "Common/Config.h"
#include "GUIManager.h"
#include "support/BrokerFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <memory>

namespace {

const QString kPackaging = QStringLiteral(KESTREL_SOURCE_DIR "/packaging/broker");
const QString kSerial = QStringLiteral("K20261213");
const QString kPrefix = QStringLiteral("validators/K20261213");
const QString kStolen = QStringLiteral("K20261214");
const QString kDepotDir = QStringLiteral("/etc/mosquitto/depot/");

// The fenced block of docs/fleet.md that holds the line, with the depot's paths in dir.
QString depotBlock(const QString& line, const QString& dir)
{
    QFile doc(QStringLiteral(KESTREL_SOURCE_DIR "/docs/fleet.md"));
    if (!doc.open(QIODevice::ReadOnly))
        return {};
    const QStringList parts = QString::fromUtf8(doc.readAll()).split("```");
    for (int i = 1; i < parts.size(); i += 2) {
        if (parts.at(i).contains(line)) {
            QString block = parts.at(i).section('\n', 1);
            return block.replace(kDepotDir, dir + '/');
        }
    }
    return {};
}

bool run(const QString& program, const QStringList& args, QString* output = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    const bool ok = process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit &&
                    process.exitCode() == 0;
    const QString text = QString::fromLocal8Bit(process.readAll());
    if (output)
        *output = text;
    else if (!ok)
        qWarning().noquote() << program << args.join(' ') << ":" << text;
    return ok;
}

} // namespace

class TestFleetBridge : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void statesReachTheDepot();
    void configurationFromTheDepot();
    void pinFromTheDepot();
    void onlyConfigurationComesIn_data();
    void onlyConfigurationComesIn();
    void revokedDeviceShutOut();
    void depotRestartSurvived();
    void badArguments_data();
    void badArguments();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    bool makeCertificate(const QString& name, const QString& commonName, bool server = false);
    // Whether a client with this certificate gets through to the depot.
    bool connectsToDepot(const QString& certificate);
    // Sends a change from the depot and waits for the program to apply and republish it.
    void changeFromDepot(int shutdownDelaySec);
    QJsonObject lastAtDepot(const QString& subTopic) const;
    // The authority's revocation list, written again from its database into crl.pem.
    bool writeRevocationList();

    QTemporaryDir m_dir;
    BrokerFixture m_depot;
    BrokerFixture m_device;
    std::unique_ptr<BrokerSubscriber> m_atDepot; // the depot's operator on the device's prefix
    std::unique_ptr<Config> m_config;
    std::unique_ptr<GUIManager> m_gui;
};

bool TestFleetBridge::makeCertificate(const QString& name, const QString& commonName, bool server)
{
    const QStringList key{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    if (name == "ca")
        return run("openssl", QStringList{"req", "-x509"} + key +
                                  QStringList{"-keyout", path("ca.key"), "-out", path("ca.crt"), "-subj",
                                              "/CN=" + commonName, "-days", "2"});
    if (!run("openssl", QStringList{"req"} + key +
                            QStringList{"-keyout", path(name + ".key"), "-out", path(name + ".csr"), "-subj",
                                        "/CN=" + commonName}))
        return false;
    QStringList sign{"x509",
                     "-req",
                     "-in",
                     path(name + ".csr"),
                     "-CA",
                     path("ca.crt"),
                     "-CAkey",
                     path("ca.key"),
                     "-CAcreateserial",
                     "-out",
                     path(name + ".crt"),
                     "-days",
                     "2"};
    if (server) {
        // The bridge checks that the depot's certificate names the address it dials.
        QFile ext(path("server.ext"));
        if (!ext.open(QIODevice::WriteOnly))
            return false;
        ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n");
        ext.close();
        sign << "-extfile" << path("server.ext");
    }
    return run("openssl", sign);
}

void TestFleetBridge::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(makeCertificate("ca", "Depot CA"));
    QVERIFY(makeCertificate("server", "localhost", true));
    QVERIFY(makeCertificate("device", kSerial));
    QVERIFY(makeCertificate("stolen", kStolen));
    QVERIFY(makeCertificate("operator", "depot-operator"));

    // The depot as the page shows it: TLS only, a certificate per client whose name is its user, a
    // list of revoked certificates (empty for now); a device may use its own prefix only.
    const QString caConfig = depotBlock("default_ca", m_dir.path());
    QVERIFY(caConfig.contains(path("ca/index.txt")));
    for (const auto& [name, text] : {std::pair<QString, QString>{"ca.cnf", caConfig},
                                     {"acl", depotBlock("pattern readwrite", m_dir.path())},
                                     {"ca/index.txt", QString()},
                                     {"ca/crlnumber", QString("01\n")}}) {
        QVERIFY(QDir(m_dir.path()).mkpath(QFileInfo(path(name)).path()));
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }
    QVERIFY(writeRevocationList());
    QString depotConfig = depotBlock("listener 8883", m_dir.path());
    QCOMPARE(depotConfig.count("listener 8883\n"), 1);
    depotConfig.replace("listener 8883\n", "listener @PORT@ 127.0.0.1\n");
    QVERIFY2(m_depot.startWithConfig(depotConfig), qPrintable(m_depot.errorString()));
    m_depot.setClientOptions(
        {"--cafile", path("ca.crt"), "--cert", path("operator.crt"), "--key", path("operator.key")});
    m_atDepot = std::make_unique<BrokerSubscriber>(m_depot, kPrefix + "/#");
    QVERIFY(m_atDepot->start());

    // The device: the shipped configuration on a free port, its passwords, and the bridge.
    QFile serial(path("serialnumber"));
    QVERIFY(serial.open(QIODevice::WriteOnly));
    serial.write(kSerial.toUtf8() + "\n");
    serial.close();
    QVERIFY(run(kPackaging + "/make-passwords.sh", {"--passwd", path("kestrel.passwd"), "--clients",
                                                    path("clients"), "--ui-config", path("gui.conf")}));
    QVERIFY(run(kPackaging + "/fleet-bridge.sh",
                {"--depot", "127.0.0.1:" + QString::number(m_depot.port()), "--ca", path("ca.crt"), "--cert",
                 path("device.crt"), "--key", path("device.key"), "--serial-file", path("serialnumber"),
                 "--output", path("kestrel-fleet.conf")}));
    QFile shipped(kPackaging + "/kestrel.conf");
    QVERIFY(shipped.open(QIODevice::ReadOnly));
    QString config = QString::fromUtf8(shipped.readAll());
    for (const auto& [from, to] :
         {std::pair<QString, QString>{"listener 1883 127.0.0.1", "listener @PORT@ 127.0.0.1"},
          {"/etc/mosquitto/kestrel.passwd", path("kestrel.passwd")},
          {"/etc/mosquitto/kestrel.acl", kPackaging + "/kestrel.acl"}}) {
        QCOMPARE(config.count(from), 1);
        config.replace(from, to);
    }
    QFile bridge(path("kestrel-fleet.conf"));
    QVERIFY(bridge.open(QIODevice::ReadOnly));
    config += "\n" + QString::fromUtf8(bridge.readAll());
    QFile management(path("clients/management"));
    QVERIFY(management.open(QIODevice::ReadOnly));
    QVERIFY2(m_device.startWithConfig(config, "management",
                                      QString::fromUtf8(management.readAll()).trimmed().section(':', 1)),
             qPrintable(m_device.errorString()));

    m_config = std::make_unique<Config>(path("gui.conf"), GUIManager::Defaults);
    m_config->addOverrides({{"mqtt/host", m_device.host()},
                            {"mqtt/port", int(m_device.port())},
                            {"gui/deviceId", path("serialnumber")},
                            {"log/stderr", false},
                            {"log/syslog", false}});
    m_gui = std::make_unique<GUIManager>(*m_config, path("events.ini"));
    QTRY_VERIFY_WITH_TIMEOUT(m_gui->mqtt().isConnected(), 5000);
}

void TestFleetBridge::cleanupTestCase()
{
    m_gui.reset();
}

bool TestFleetBridge::writeRevocationList()
{
    // As the page says: written aside, then moved over the one the broker reads.
    return run("openssl", {"ca", "-config", path("ca.cnf"), "-keyfile", path("ca.key"), "-cert",
                           path("ca.crt"), "-gencrl", "-out", path("crl.pem.new")}) &&
           ::rename(QFile::encodeName(path("crl.pem.new")).constData(),
                    QFile::encodeName(path("crl.pem")).constData()) == 0;
}

bool TestFleetBridge::connectsToDepot(const QString& certificate)
{
    QString output;
    const bool ok =
        run("mosquitto_pub",
            {"-h", m_depot.host(), "-p", QString::number(m_depot.port()), "--cafile", path("ca.crt"),
             "--cert", path(certificate + ".crt"), "--key", path(certificate + ".key"), "-q", "1", "-t",
             "validators/probe/" + certificate, "-m", "probe"},
            &output);
    if (!ok)
        qInfo().noquote() << certificate << "refused:" << output.trimmed();
    return ok;
}

QJsonObject TestFleetBridge::lastAtDepot(const QString& subTopic) const
{
    const auto messages = m_atDepot->messages(kPrefix + subTopic);
    return messages.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(messages.last().payload).object();
}

void TestFleetBridge::statesReachTheDepot()
{
    QVERIFY2(m_atDepot->waitForTopic(kPrefix + "/ui/status", 10000), qPrintable(m_device.log()));
    QVERIFY(m_atDepot->waitForTopic(kPrefix + "/ui/info"));
    QVERIFY(m_atDepot->waitForTopic(kPrefix + "/ui/config"));
    QCOMPARE(lastAtDepot("/ui/status").value("service"), QJsonValue(true));
    QCOMPARE(lastAtDepot("/ui/status").value("defaultPin"), QJsonValue(true));
    QCOMPARE(lastAtDepot("/ui/info").value("version").toString(), QCoreApplication::applicationVersion());
    // The broker password stays masked on its way out.
    QCOMPARE(lastAtDepot("/ui/config").value("mqtt").toObject().value("password").toString(),
             Config::secretMask());
    QVERIFY(m_atDepot->waitForTopic(kPrefix + "/bridge"));
    QCOMPARE(m_atDepot->messages(kPrefix + "/bridge").last().payload, QByteArray("1"));
}

void TestFleetBridge::changeFromDepot(int shutdownDelaySec)
{
    m_atDepot->clear();
    const QJsonObject change{{"gui", QJsonObject{{"shutdownDelaySec", shutdownDelaySec}}}};
    QVERIFY(m_depot.publish(kPrefix + "/ui/config/set", QJsonDocument(change).toJson(), false, 1));
    QTRY_COMPARE_WITH_TIMEOUT(m_config->get("gui/shutdownDelaySec").toInt(), shutdownDelaySec, 5000);
    QVERIFY(m_atDepot->waitForTopic(kPrefix + "/ui/config"));
    QCOMPARE(lastAtDepot("/ui/config").value("gui").toObject().value("shutdownDelaySec").toInt(),
             shutdownDelaySec);
}

void TestFleetBridge::configurationFromTheDepot()
{
    changeFromDepot(m_config->get("gui/shutdownDelaySec").toInt() + 11);
}

// One PIN per validator, set as the page shows; the depot reads on the status that the shipped one
// is gone, and the PIN itself never comes back.
void TestFleetBridge::pinFromTheDepot()
{
    m_atDepot->clear();
    const QJsonObject change{{"gui", QJsonObject{{"settingsPin", "739150"}}}};
    QVERIFY(m_depot.publish(kPrefix + "/ui/config/set", QJsonDocument(change).toJson(), false, 1));
    QTRY_COMPARE_WITH_TIMEOUT(m_config->get("gui/settingsPin").toString(), QString("739150"), 5000);
    QVERIFY(QTest::qWaitFor(
        [&] { return lastAtDepot("/ui/status").value("defaultPin") == QJsonValue(false); }, 5000));
    QVERIFY(m_atDepot->waitForTopic(kPrefix + "/ui/config"));
    for (const auto& message : m_atDepot->messages())
        QVERIFY(message.topic == kPrefix + "/ui/config/set" || !message.payload.contains("739150"));
}

void TestFleetBridge::onlyConfigurationComesIn_data()
{
    QTest::addColumn<QString>("subTopic");
    QTest::addColumn<bool>("arrives");
    QTest::newRow("configuration change") << "/ui/config/set" << true;
    QTest::newRow("configuration request") << "/ui/config/get" << false;
    QTest::newRow("the program's status") << "/ui/status" << false;
    QTest::newRow("reboot request") << "/inspector/power/reboot/request/1" << false;
    QTest::newRow("validator result") << "/zuv/rfid/scanned" << false;
}

void TestFleetBridge::onlyConfigurationComesIn()
{
    QFETCH(QString, subTopic);
    QFETCH(bool, arrives);
    BrokerSubscriber everything(m_device, "#");
    QVERIFY(everything.start());
    // Refused whole by the program (null), so nothing changes whatever arrives.
    const QByteArray payload = R"({"gui": null, "probe": ")" + subTopic.toUtf8() + "\"}";
    QVERIFY(m_depot.publish(kPrefix + subTopic, payload, false, 1));
    // A change that does come in, sent after the probe on the same way: once it is here, so is
    // the probe if it was let through.
    QVERIFY(m_depot.publish(kPrefix + "/ui/config/set", "{}", false, 1));
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (const auto& message : everything.messages("tessel/ui/config/set"))
                if (message.payload == "{}")
                    return true;
            return false;
        },
        5000));
    bool seen = false;
    for (const auto& message : everything.messages())
        seen = seen || message.payload == payload;
    QCOMPARE(seen, arrives);
}

// A stolen validator is shut out by revoking its certificate and reloading the depot's broker; the
// rest of the fleet, the bridged device among it, goes on.
void TestFleetBridge::revokedDeviceShutOut()
{
    QVERIFY(connectsToDepot("stolen"));
    QVERIFY(run("openssl", {"ca", "-config", path("ca.cnf"), "-keyfile", path("ca.key"), "-cert",
                            path("ca.crt"), "-revoke", path("stolen.crt")}));
    QVERIFY(writeRevocationList());
    QVERIFY2(m_depot.reload(), qPrintable(m_depot.errorString()));

    QVERIFY(!connectsToDepot("stolen"));
    // Refused for its certificate, by the depot.
    QTRY_VERIFY(m_depot.log().contains("certificate verify failed"));
    QVERIFY(connectsToDepot("device"));
    changeFromDepot(m_config->get("gui/shutdownDelaySec").toInt() + 7);
}

void TestFleetBridge::depotRestartSurvived()
{
    QVERIFY(m_depot.restart());
    // The bridge comes back (after its retry delay) with the retained status, and takes changes
    // again.
    m_atDepot->clear();
    QVERIFY(m_atDepot->start());
    QVERIFY2(m_atDepot->waitForTopic(kPrefix + "/ui/status", 30000), qPrintable(m_device.log().right(3000)));
    QCOMPARE(lastAtDepot("/ui/status").value("service"), QJsonValue(true));
    changeFromDepot(m_config->get("gui/shutdownDelaySec").toInt() + 13);
}

void TestFleetBridge::badArguments_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("depot");
    QTest::addColumn<QString>("error");
    QTest::newRow("wildcard in the serial") << "K#1"
                                            << "depot.example:8883"
                                            << "unusable serial number";
    QTest::newRow("level separator in the serial") << "K/1"
                                                   << "depot.example:8883"
                                                   << "unusable serial number";
    QTest::newRow("empty serial") << ""
                                  << "depot.example:8883"
                                  << "unusable serial number";
    QTest::newRow("no port") << kSerial << "depot.example"
                             << "--depot HOST:PORT";
    QTest::newRow("a second line in the host") << kSerial << "depot\nexample:8883"
                                               << "--depot HOST:PORT";
}

void TestFleetBridge::badArguments()
{
    QFETCH(QString, serial);
    QFETCH(QString, depot);
    QFETCH(QString, error);
    QFile file(path("bad-serial"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(serial.toUtf8() + "\n");
    file.close();
    const QString output = path("bad-bridge.conf");
    QString text;
    QVERIFY(!run(kPackaging + "/fleet-bridge.sh",
                 {"--depot", depot, "--ca", path("ca.crt"), "--cert", path("device.crt"), "--key",
                  path("device.key"), "--serial-file", path("bad-serial"), "--output", output},
                 &text));
    QVERIFY2(text.contains(error), qPrintable(text));
    QVERIFY(!QFile::exists(output));
}

QTEST_MAIN(TestFleetBridge)
#include "tst_fleetbridge.moc"
