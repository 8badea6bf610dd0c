// The Debian package as an installer sees it: its files and their modes, its control data, the
// systemd unit, the program run from the unpacked tree, and lintian's verdict. The package itself
// is made once by the "package_deb" fixture.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Run
{
    int code = -1;
    QString out;
    QString err;
};

Run run(const QString& program, const QStringList& args, int timeoutMs = 60000,
        const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    Run r;
    if (!p.waitForFinished(timeoutMs)) {
        r.err = program + " did not finish: " + p.errorString();
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

const QString Deb = QStringLiteral(KESTREL_DEB);
const QString BrokerSource = QStringLiteral(KESTREL_SOURCE_DIR "/packaging/broker");

// Where a file of packaging/broker lands: the configuration and ACL where mosquitto reads them,
// the rest beside the program.
QString installedBrokerPath(const QString& name)
{
    if (name == "kestrel.conf")
        return "./etc/mosquitto/conf.d/kestrel.conf";
    if (name == "kestrel.acl")
        return "./etc/mosquitto/kestrel.acl";
    return "./opt/tessel/kestrel/broker/" + name;
}

} // namespace

class TestPackage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void files_data();
    void files();
    void nothingElseShipped();
    void control();
    void unitVerifies();
    void unitContract_data();
    void unitContract();
    void programStartsFromUnpackedTree();
    void lintianFindsNoError();

private:
    QTemporaryDir m_root;
    // "./path" -> "mode owner/group" for every entry of dpkg-deb -c.
    QMap<QString, QString> m_entries;
    QString unitFile() const { return m_root.filePath("lib/systemd/system/kestrel.service"); }
};

void TestPackage::initTestCase()
{
    QVERIFY2(QFile::exists(Deb), qPrintable(Deb + " missing: the package_deb fixture makes it"));
    QVERIFY(m_root.isValid());
    const Run list = run("dpkg-deb", {"-c", Deb});
    QVERIFY2(list.code == 0, qPrintable(list.err));
    // drwxr-xr-x root/root 0 2026-12-13 05:00 ./opt/tessel/kestrel/
    static const QRegularExpression line(R"(^(\S+) (\S+)\s+\d+ \S+ \S+ (\S+?)/?(?: -> .*)?$)");
    for (const QString& l : list.out.split('\n', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = line.match(l);
        QVERIFY2(m.hasMatch(), qPrintable(l));
        m_entries.insert(m.captured(3), m.captured(1) + ' ' + m.captured(2));
    }
    const Run unpack = run("dpkg-deb", {"-x", Deb, m_root.path()});
    QVERIFY2(unpack.code == 0, qPrintable(unpack.err));
}

void TestPackage::files_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("mode");
    QTest::newRow("program") << "./opt/tessel/kestrel/kestrel"
                             << "-rwxr-xr-x";
    QTest::newRow("valid sound") << "./opt/tessel/kestrel/Valid.wav"
                                 << "-rw-r--r--";
    QTest::newRow("invalid sound") << "./opt/tessel/kestrel/Invalid.wav"
                                   << "-rw-r--r--";
    QTest::newRow("unit") << "./lib/systemd/system/kestrel.service"
                          << "-rw-r--r--";
    QTest::newRow("environment") << "./etc/default/kestrel"
                                 << "-rw-r--r--";
    QTest::newRow("copyright") << "./usr/share/doc/kestrel/copyright"
                               << "-rw-r--r--";
    QTest::newRow("changelog") << "./usr/share/doc/kestrel/changelog.Debian.gz"
                               << "-rw-r--r--";
    // The broker's files, whatever packaging/broker holds: its configuration where mosquitto
    // reads it, the rest beside the program, scripts executable.
    const QFileInfoList broker = QDir(BrokerSource).entryInfoList(QDir::Files);
    for (const QFileInfo& f : broker) {
        const QString path = installedBrokerPath(f.fileName());
        QTest::newRow(qPrintable("broker " + f.fileName()))
            << path << (f.suffix() == "sh" ? "-rwxr-xr-x" : "-rw-r--r--");
    }
}

void TestPackage::files()
{
    QFETCH(QString, path);
    QFETCH(QString, mode);
    QVERIFY2(m_entries.contains(path), qPrintable(QStringList(m_entries.keys()).join('\n')));
    QCOMPARE(m_entries.value(path), mode + " root/root");
}

void TestPackage::nothingElseShipped()
{
    // Only what an installation needs: no simulator, test, tool or build leftovers.
    QStringList expected{"./opt/tessel/kestrel/kestrel",
                         "./opt/tessel/kestrel/Valid.wav",
                         "./opt/tessel/kestrel/Invalid.wav",
                         "./lib/systemd/system/kestrel.service",
                         "./etc/default/kestrel",
                         "./usr/share/doc/kestrel/copyright",
                         "./usr/share/doc/kestrel/changelog.Debian.gz",
                         "./usr/share/lintian/overrides/kestrel"};
    for (const QFileInfo& f : QDir(BrokerSource).entryInfoList(QDir::Files))
        expected << installedBrokerPath(f.fileName());
    QStringList shipped;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        if (!it.value().startsWith('d'))
            shipped << it.key();
    shipped.sort();
    expected.sort();
    QCOMPARE(shipped, expected);
}

void TestPackage::control()
{
    const Run fields = run("dpkg-deb", {"-f", Deb, "Package", "Version", "Depends"});
    QVERIFY2(fields.code == 0, qPrintable(fields.err));
    QVERIFY2(fields.out.contains("Package: kestrel\n"), qPrintable(fields.out));
    // Shared libraries found by dpkg-shlibdeps, not listed by hand; the broker by name.
    for (const char* dep :
         {"libqt5core5a", "libqt5qml5", "libmosquitto1", "libc6", "mosquitto", "qml-module-qtquick2"})
        QVERIFY2(
            fields.out.contains(QRegularExpression("[ ,]" + QRegularExpression::escape(dep) + "[ ,(\n]")),
            qPrintable(QString(dep) + " not in\n" + fields.out));

    // Files under /etc are the administrator's: kept over upgrades.
    QTemporaryDir control;
    const Run extract = run("dpkg-deb", {"-e", Deb, control.path()});
    QVERIFY2(extract.code == 0, qPrintable(extract.err));
    QFile conffiles(control.filePath("conffiles"));
    QVERIFY(conffiles.open(QIODevice::ReadOnly));
    const QStringList listed = QString::fromUtf8(conffiles.readAll()).split('\n', Qt::SkipEmptyParts);
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        if (it.key().startsWith("./etc/") && !it.value().startsWith('d'))
            QVERIFY2(listed.contains(it.key().mid(1)), qPrintable(it.key() + " is not a conffile"));
    for (const char* script : {"postinst", "prerm", "postrm"}) {
        const Run syntax = run("sh", {"-n", control.filePath(script)});
        QVERIFY2(syntax.code == 0, qPrintable(QString(script) + ": " + syntax.err));
    }
}

void TestPackage::unitVerifies()
{
    // Checked inside the unpacked tree, so the program and environment file named by the unit
    // are the packaged ones; the host lends the system's own units (targets, the broker's).
    // Settings systemd ignores are only warnings: any output fails.
    const QString units = m_root.filePath("lib/systemd/system");
    const QFileInfoList host = QDir("/lib/systemd/system").entryInfoList(QDir::Files | QDir::System);
    QVERIFY(!host.isEmpty());
    for (const QFileInfo& f : host)
        QFile::copy(f.filePath(), units + '/' + f.fileName());
    QVERIFY(QFile::exists(units + "/mosquitto.service"));
    const Run verify = run("systemd-analyze", {"verify", "--root=" + m_root.path(), unitFile()});
    QVERIFY2(verify.code == 0 && verify.err.isEmpty() && verify.out.isEmpty(),
             qPrintable(verify.out + verify.err));
}

void TestPackage::unitContract_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("setting");
    const QString unit = "lib/systemd/system/kestrel.service";
    QTest::newRow("after broker") << unit << "After=mosquitto.service";
    QTest::newRow("wants broker") << unit << "Wants=mosquitto.service";
    // "Restart Application" exits with status 0 and counts on this.
    QTest::newRow("restart always") << unit << "Restart=always";
    QTest::newRow("sigterm") << unit << "KillSignal=SIGTERM";
    QTest::newRow("environment file") << unit << "EnvironmentFile=/etc/default/kestrel";
    QTest::newRow("command line")
        << unit << "ExecStart=/opt/tessel/kestrel/kestrel -f /opt/tessel/kestrel/gui.conf $KESTREL_ARGS";
    QTest::newRow("platform") << "etc/default/kestrel"
                              << "QT_QPA_PLATFORM=eglfs";
}

void TestPackage::unitContract()
{
    QFETCH(QString, file);
    QFETCH(QString, setting);
    QFile f(m_root.filePath(file));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    QVERIFY2(lines.contains(setting), qPrintable(setting));
}

void TestPackage::programStartsFromUnpackedTree()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    const Run version = run(m_root.filePath("opt/tessel/kestrel/kestrel"), {"-V"}, 30000, env);
    QCOMPARE(version.code, 0);
    QCOMPARE(version.out, QStringLiteral("Kestrel " KESTREL_VERSION "\n"));
    // Stripped: the package carries no debug information.
    const Run sections = run("readelf", {"-S", m_root.filePath("opt/tessel/kestrel/kestrel")});
    QVERIFY(sections.code == 0);
    QVERIFY(!sections.out.contains(".debug_info"));
}

void TestPackage::lintianFindsNoError()
{
    const Run lintian = run("lintian", {"--fail-on", "error", "--no-tag-display-limit", Deb}, 240000);
    QVERIFY2(lintian.code == 0, qPrintable(lintian.out + lintian.err));
    QVERIFY2(!lintian.out.contains(QRegularExpression("^E: ", QRegularExpression::MultilineOption)),
             qPrintable(lintian.out));
}

QTEST_GUILESS_MAIN(TestPackage)
#include "tst_package.moc"
