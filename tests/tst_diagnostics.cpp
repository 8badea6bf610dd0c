/*
 * Checks the diagnostics component against a throwaway directory tree and against service messages
 * handed straight to the proxies. The fixture builds an MQTT client, Board, Network and Validator
 * proxies on it, and a Diagnostics object over them, then points the USB root, SD card path,
 * virtual port and report directory into a temporary directory. Tests create sysfs-like files,
 * inject JSON through onMqttReceived, run a cycle with start(0), and then read properties,
 * recorded signals, log lines, the report text and the QR payload. Serial tests use a
 * pseudo-terminal whose master end is served by a background thread.
 */
#include "Common/MqttClient.h"
#include "Diagnostics.h"
#include "Peripheral/Board.h"
#include "Peripheral/Ethernet.h"
#include "Peripheral/Network.h"
#include "Peripheral/Validator.h"
#include "support/LogCapture.h"
#include "support/QrDecoder.h"
#include "support/SignalRecorder.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

// Adjacent string literals join at compile time, so the path is fixed when the build configures
// the source directory.
const QString kFixtures = QStringLiteral(KESTREL_SOURCE_DIR "/tests/fixtures/diagnostics");

// On failure it returns a placeholder naming the path. A comparison then fails with a readable
// message instead of matching empty content.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing " + path.toUtf8() + ">");
}

// True only when the file opens and every byte is written. Empty data writes 0 of 0 bytes and so
// just creates an empty file, which is how the SD card and virtual port markers are made.
bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// Counts the entries under /proc/self/fd, one per open descriptor. QDir::System is needed because
// links to pipes and sockets do not point at regular files.
int openFileDescriptors()
{
    return QDir("/proc/self/fd").entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot).size();
}

// A pseudo-terminal pair: the diagnostics open the slave as their serial port, and a thread
// plays the device at the far end on the master.
class PtyPair
{
public:
    // Echo writes back each chunk it reads. Silent reads and never answers. Garble answers each
    // read with one fixed byte.
    enum class Peer { Echo, Silent, Garble };

    // The master is opened non-blocking and without becoming a controlling terminal. If any step
    // fails, m_slave stays empty and no thread starts, which isValid reports.
    explicit PtyPair(Peer peer) : m_peer(peer)
    {
        m_master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0)
            return;
        // The slave's path is what the diagnostics will open as their serial port.
        m_slave = QString::fromLocal8Bit(ptsname(m_master));
        // The thread starts last, so run() sees m_master already set. It captures this, so the
        // pair must stay where it was built.
        m_thread = std::thread([this] { run(); });
    }
    // The stop flag is set and the thread joined before the master closes, so run() never polls a
    // closed descriptor.
    ~PtyPair()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_master >= 0)
            ::close(m_master);
    }

    bool isValid() const { return !m_slave.isEmpty(); }
    QString slave() const { return m_slave; }
    // An atomic counter read from the test thread while run() adds to it.
    int received() const { return m_received; }

private:
    // The 5 ms poll timeout means a stop request is noticed within a few milliseconds.
    void run()
    {
        while (!m_stop) {
            pollfd p{m_master, POLLIN, 0};
            // A timeout or error just loops back to check the stop flag.
            if (::poll(&p, 1, 5) <= 0)
                continue;
            char buffer[256];
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            if (n <= 0) {
                // No slave open (hang-up): nothing to serve until the next open.
                ::usleep(1000);
                continue;
            }
            // Bytes are counted for every peer kind, Silent included, so a test can check what was
            // sent even when nothing answers.
            m_received += int(n);
            if (m_peer == Peer::Echo)
                (void)!::write(m_master, buffer, size_t(n));
            else if (m_peer == Peer::Garble)
                (void)!::write(m_master, "B", 1);
        }
    }

    Peer m_peer;
    // Stays -1 unless posix_openpt succeeds. The destructor closes only a valid descriptor.
    int m_master = -1;
    QString m_slave;
    std::thread m_thread;
    // Atomic because the destructor sets it on the test thread while run() reads it on its own.
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_received{0};
};

// What the diagnostics need around them; tests reach everything through this.
struct Fixture
{
    // Members are built in declaration order, so deviceId, mqtt and the proxies all exist before
    // diagnostics is built from them.
    QString deviceId = QStringLiteral("0123456789ABCDEF");
    QTemporaryDir root;
    manager::MqttClient mqtt;
    // The topic prefixes here match the topics the send helpers below use.
    manager::Board board{mqtt, "tessel/board"};
    manager::Network network{mqtt, "tessel/network"};
    manager::Validator validator{mqtt, "tessel/zuv"};
    Diagnostics diagnostics{deviceId, board, network, validator};

    // Creates only the usb and reports directories. The SD card and virtual port files stay absent
    // until a test writes them, so both start out missing.
    Fixture()
    {
        QDir(root.path()).mkpath("usb");
        QDir(root.path()).mkpath("reports");
        diagnostics.setUsbDevicesRoot(root.filePath("usb"));
        diagnostics.setSdCardPath(root.filePath("mmcblk1p1"));
        diagnostics.setVirtualPortPath(root.filePath("vcom"));
        diagnostics.setReportDir(root.filePath("reports"));
    }

    // A sysfs-like device directory; a null value leaves that file out.
    void addUsbDevice(const QString& path, const QByteArray& vendor, const QByteArray& product,
                      const QByteArray& name = "Some device\n")
    {
        // The path is relative to the usb root, and mkpath creates nested device directories as
        // well.
        const QString dir = root.filePath("usb/" + path);
        QDir().mkpath(dir);
        // A null QByteArray() leaves the file out. A non-null empty value still writes an empty
        // file.
        if (!vendor.isNull())
            writeFile(dir + "/idVendor", vendor);
        if (!product.isNull())
            writeFile(dir + "/idProduct", product);
        // The product name file is always written.
        writeFile(dir + "/product", name);
    }

    // Messages as the services publish them.
    void send(manager::ServiceProxy& proxy, const QString& topic, const QJsonObject& message)
    {
        // Bypasses any broker: the proxy handles the serialized JSON exactly as if it had arrived
        // on that topic.
        proxy.onMqttReceived(QJsonDocument(message).toJson(), topic);
    }
    void boardStatus(const QJsonObject& device, bool service = true)
    {
        // The device object is nested under "device" next to the service flag, which defaults to
        // true.
        send(board, "tessel/board/status", QJsonObject{{"service", service}, {"device", device}});
    }
    void ethernetState(const QString& state)
    {
        // The ethernet proxy belongs to the network proxy and is reached through it.
        send(*network.ethernet(), "tessel/network/ethernet/state",
             QJsonObject{{"interface", "eth0"}, {"stateStr", state}});
    }
    void validatorStatus(const QJsonObject& rfid, const QJsonObject& barcode)
    {
        // The rfid and barcode objects are nested under device, with service always true.
        send(validator, "tessel/zuv/status",
             QJsonObject{{"service", true}, {"device", QJsonObject{{"rfid", rfid}, {"barcode", barcode}}}});
    }

    void runCycle()
    {
        // Registering the expected info line both silences it and makes the test fail if the cycle
        // does not log it.
        QTest::ignoreMessage(QtInfoMsg, "[Diagnostics] Starting Diagnostic check (interval=0 sec)");
        // Interval 0 runs one check cycle at once.
        diagnostics.start(0);
    }
};

// Result property names in the same order as the rows of Diagnostics::m_usbDevices, so
// kUsbResults[i] is row i's result. For example, row 4 is ftdi.
const char* const kUsbResults[] = {"usbHub", "mPCIe1", "rfidUsb", "usbHost", "ftdi", "barcodeUsb", "touch"};

} // namespace

class TestDiagnostics : public QObject
{
    Q_OBJECT
private slots:
    void initialState();
    void usbResults_data();
    void usbResults();
    void sdCard();
    void unchangedCycleEmitsNothing();
    void timerRepeatsUntilStopped();
    void serialLoopback_data();
    void serialLoopback();
    void serialWriteTimeout();
    void serialPortList();
    void manualResults_data();
    void manualResults();
    void serialSettings();
    void reportText();
    void qrPayloadOrder();
    void saveReportUnwritableDirectory();
    void saveReportDiskFull();
    void staleSaveFilesRemovedFromReportDir();
    void boardResults_data();
    void boardResults();
    void validatorResults_data();
    void validatorResults();
    void ethernetResult_data();
    void ethernetResult();
    void forwardedSignals_data();
    void forwardedSignals();
    void saveReportFile();
    void reportLoggedCut();
    void generateQrDecodes_data();
    void generateQrDecodes();
};

void TestDiagnostics::initialState()
{
    Fixture f;
    for (const char* name :
         {"usbHub", "mPCIe1", "rfidUsb", "barcodeUsb", "ftdi", "usbHost", "touch", "sdCard", "buzzer", "leds",
          "speaker", "barcodeScan", "cardScan", "lightSensor", "rgbTest", "serialPortTest"})
        QVERIFY2(f.diagnostics.property(name).toString().isEmpty(), name);
    // Before any cycle, the port is "NONE", flow control is 1 and the port list is empty.
    QCOMPARE(f.diagnostics.serialPort(), QString("NONE"));
    QCOMPARE(f.diagnostics.serialFlowCtrl(), 1);
    QCOMPARE(f.diagnostics.serialPorts(), QStringList());
}

void TestDiagnostics::usbResults_data()
{
    // An index into Diagnostics::m_usbDevices. The device directory is created at that row's path.
    QTest::addColumn<int>("row");
    QTest::addColumn<QByteArray>("vendor"); // null: file missing
    QTest::addColumn<QByteArray>("product");
    QTest::addColumn<QString>("expected");

    // The values end in a newline, as sysfs files do.
    QTest::newRow("hub matching") << 0 << QByteArray("0451\n") << QByteArray("2077\n") << "OK";
    QTest::newRow("hub other product") << 0 << QByteArray("0451\n") << QByteArray("2078\n") << "ERROR";
    QTest::newRow("rfid other vendor") << 2 << QByteArray("0ab2\n") << QByteArray("0007\n") << "ERROR";
    // The upper-case "222A" fails where the lower-case "222a" of the report test passes, so the id
    // comparison is case-sensitive.
    QTest::newRow("ids in upper case") << 6 << QByteArray("222A\n") << QByteArray("0001\n") << "ERROR";
    // The lengths are explicit. The product is 9 bytes with a zero after "6015", and the text read
    // stops at the zero, so it matches.
    QTest::newRow("zero byte ends the text")
        << 4 << QByteArray("0403\n", 5) << QByteArray("6015\0junk", 9) << "OK";
    // A missing id file gives ERROR, and usbResults expects a critical log naming that file.
    QTest::newRow("idVendor missing") << 4 << QByteArray() << QByteArray("6015\n") << "ERROR";
    QTest::newRow("idProduct missing") << 6 << QByteArray("222a\n") << QByteArray() << "ERROR";
    // Rows 1 and 5 accept any present device, even with odd or absent ids. The missing files are
    // still read and logged, as the expected messages in usbResults require.
    QTest::newRow("any device, odd ids") << 1 << QByteArray("ffff\n") << QByteArray("0000\n") << "OK";
    QTest::newRow("any device, no ids") << 5 << QByteArray() << QByteArray() << "OK";
}

void TestDiagnostics::usbResults()
{
    QFETCH(int, row);
    QFETCH(QByteArray, vendor);
    QFETCH(QByteArray, product);
    QFETCH(QString, expected);

    Fixture f;
    const Diagnostics::UsbDevice& device = Diagnostics::m_usbDevices.at(row);
    f.addUsbDevice(device.path, vendor, product);
    // For each id file left out, the exact critical line with its full path must appear.
    for (const char* file : {"idVendor", "idProduct"}) {
        const bool missing = QByteArray(file) == "idVendor" ? vendor.isNull() : product.isNull();
        if (missing)
            QTest::ignoreMessage(QtCriticalMsg,
                                 qPrintable("[Diagnostics] ERROR: Failed to open fle : " +
                                            f.root.filePath("usb/" + device.path + "/" + file)));
    }
    f.runCycle();

    // Only the chosen row has a directory. The other six rows must read MISSING.
    for (int i = 0; i < 7; ++i) {
        const QString result = f.diagnostics.property(kUsbResults[i]).toString();
        // Every other row has no directory at all.
        QCOMPARE(result, i == row ? expected : QString("MISSING"));
    }
}

void TestDiagnostics::sdCard()
{
    Fixture f;
    f.runCycle();
    QCOMPARE(f.diagnostics.sdCard(), QString("MISSING"));
    // An empty file at the SD card path is enough to count as present.
    QVERIFY(writeFile(f.root.filePath("mmcblk1p1"), ""));
    SignalRecorder recorder(&f.diagnostics);
    f.runCycle();
    QCOMPARE(f.diagnostics.sdCard(), QString("OK"));
    // Only the SD card result changed. The other results keep their MISSING values and emit
    // nothing.
    QCOMPARE(recorder.names(), QStringList{"sdCardChanged"});
}

void TestDiagnostics::unchangedCycleEmitsNothing()
{
    Fixture f;
    // Only the hub's directory exists. Its ids have no trailing newline, unlike the usbResults
    // rows.
    f.addUsbDevice("1-1", "0451", "2077");
    SignalRecorder recorder(&f.diagnostics);
    f.runCycle();
    // The first cycle starts from empty values, so all ten results change once. They are listed in
    // the order the cycle emits them.
    QCOMPARE(recorder.names(),
             (QStringList{"usbHubChanged", "mPCIe1Changed", "rfidUsbChanged", "usbHostChanged", "ftdiChanged",
                          "barcodeUsbChanged", "touchChanged", "sdCardChanged", "serialPortTestChanged",
                          "serialPortsChanged"}));
    recorder.clear();
    // The same state again: every setter sees an equal value and emits nothing.
    f.runCycle();
    QCOMPARE(recorder.names(), QStringList());
}

void TestDiagnostics::timerRepeatsUntilStopped()
{
    Fixture f;
    QTest::ignoreMessage(QtInfoMsg, "[Diagnostics] Starting Diagnostic check (interval=1 sec)");
    // A one-second interval. The info line must carry that value.
    f.diagnostics.start(1);
    QCOMPARE(f.diagnostics.sdCard(), QString("MISSING")); // the first cycle runs at once
    QVERIFY(writeFile(f.root.filePath("mmcblk1p1"), ""));
    // Polls for up to 3 s, long enough for at least one timed cycle after the file appears.
    QTRY_COMPARE_WITH_TIMEOUT(f.diagnostics.sdCard(), QString("OK"), 3000);

    QTest::ignoreMessage(QtInfoMsg, "[Diagnostics] Stopping Diagnostic check");
    f.diagnostics.stop();
    QVERIFY(QFile::remove(f.root.filePath("mmcblk1p1")));
    // Waits past one interval, 1.3 s against 1 s. A timer still running would have run a cycle and
    // set MISSING.
    QTest::qWait(1300);
    QCOMPARE(f.diagnostics.sdCard(), QString("OK")); // results stay as they were
}

void TestDiagnostics::serialLoopback_data()
{
    // Flow control 0, 1 and 2 are none, RTS/CTS and XON/XOFF, as the row names say.
    QTest::addColumn<QString>("port"); // "pty" for the pseudo-terminal's slave
    QTest::addColumn<int>("peer");
    QTest::addColumn<int>("flowCtrl");
    QTest::addColumn<QString>("expected");

    const int echo = int(PtyPair::Peer::Echo);
    // "NONE" and an empty name both mean no port: the result is MISSING and nothing reaches the
    // pty.
    QTest::newRow("NONE") << "NONE" << echo << 1 << "MISSING";
    QTest::newRow("empty") << "" << echo << 1 << "MISSING";
    // An open failure carries its reason in parentheses after ERROR.
    QTest::newRow("cannot open") << "/nonexistent/ttyS9" << echo << 1 << "ERROR (Could not open)";
    QTest::newRow("echo, no flow control") << "pty" << echo << 0 << "OK";
    QTest::newRow("echo, RTS/CTS") << "pty" << echo << 1 << "OK";
    QTest::newRow("echo, XON/XOFF") << "pty" << echo << 2 << "OK";
    QTest::newRow("silent peer") << "pty" << int(PtyPair::Peer::Silent) << 1 << "ERROR";
    QTest::newRow("peer answers something else") << "pty" << int(PtyPair::Peer::Garble) << 1 << "ERROR";
}

void TestDiagnostics::serialLoopback()
{
    QFETCH(QString, port);
    QFETCH(int, peer);
    QFETCH(int, flowCtrl);
    QFETCH(QString, expected);

    // The pty is built for every row, so rows that never open it can check that it received
    // nothing.
    PtyPair pty{PtyPair::Peer(peer)};
    QVERIFY(pty.isValid());
    Fixture f;
    // setProperty by name goes through the same property the screen uses.
    f.diagnostics.setProperty("serialPort", port == "pty" ? pty.slave() : port);
    f.diagnostics.setProperty("serialFlowCtrl", flowCtrl);
    // Counted after the fixture exists, so only descriptors the cycle opens and keeps would change
    // it.
    const int descriptors = openFileDescriptors();
    f.runCycle();
    QCOMPARE(f.diagnostics.serialPortTest(), expected);
    // An unchanged count shows the cycle closed the port before returning.
    QCOMPARE(openFileDescriptors(), descriptors); // the port is closed again
    if (port == "pty")
        QTRY_COMPARE(pty.received(), 1); // exactly the one test byte went out
    else
        QCOMPARE(pty.received(), 0);
}

void TestDiagnostics::serialWriteTimeout()
{
    // A peer that never reads: once the line's buffer is full the test byte cannot leave.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    QVERIFY(master >= 0);
    QVERIFY(grantpt(master) == 0 && unlockpt(master) == 0);
    const QString slave = QString::fromLocal8Bit(ptsname(master));
    // The slave is opened non-blocking, so the filling writes stop with an error instead of
    // hanging once the buffers are full.
    const int filler = ::open(ptsname(master), O_RDWR | O_NOCTTY | O_NONBLOCK);
    QVERIFY(filler >= 0);
    termios raw{};
    // Raw mode turns off echo and line processing, so the written bytes only fill the queues.
    tcgetattr(filler, &raw);
    cfmakeraw(&raw);
    tcsetattr(filler, TCSANOW, &raw);
    // The kernel moves data between its buffers in the background: fill until it stays full.
    const QByteArray block(4096, 'x');
    // Stops after three 10 ms rounds in a row in which no write got through, about 30 ms of a full
    // line.
    for (int settled = 0; settled < 3;) {
        bool wrote = false;
        while (::write(filler, block.constData(), size_t(block.size())) > 0)
            wrote = true;
        // Any write that got through resets the count to zero.
        settled = wrote ? 0 : settled + 1;
        ::usleep(10000);
    }

    Fixture f;
    f.diagnostics.setSerialFlowCtrl(0);
    f.diagnostics.setSerialPort(slave);
    f.runCycle();
    // The single test byte cannot be written, and the result names the timeout.
    QCOMPARE(f.diagnostics.serialPortTest(), QString("ERROR (Write timeout)"));
    ::close(filler);
    ::close(master);
}

void TestDiagnostics::serialPortList()
{
    Fixture f;
    // The expected list is "NONE" followed by the port names the system reports, in that order.
    QStringList system{"NONE"};
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        system << info.portName();
    if (system.contains("ttyUSB0"))
        QSKIP("this machine has a ttyUSB0, which the cycle selects on its own");

    f.runCycle();
    QCOMPARE(f.diagnostics.serialPorts(), system);

    // The virtual port joins the end of the list while its file exists.
    QVERIFY(writeFile(f.root.filePath("vcom"), ""));
    QSignalSpy changed(&f.diagnostics, &Diagnostics::serialPortsChanged);
    f.runCycle();
    // The virtual port is listed by its full path, not by a bare name.
    QCOMPARE(f.diagnostics.serialPorts(), QStringList(system) << f.root.filePath("vcom"));
    // The list changed once. The next cycle, with the same list, emits nothing more.
    QCOMPARE(changed.count(), 1);
    f.runCycle();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(f.diagnostics.serialPort(), QString("NONE")); // nothing chosen on its own

    // Neither an unknown name nor the virtual port has a description.
    QCOMPARE(f.diagnostics.serialPortDescr("no-such-port"), QString());
    QCOMPARE(f.diagnostics.serialPortDescr(f.root.filePath("vcom")), QString());
}

void TestDiagnostics::manualResults_data()
{
    // One row per result a technician enters by hand rather than the cycle measuring it.
    QTest::addColumn<QByteArray>("property");
    for (const char* name :
         {"buzzer", "leds", "speaker", "barcodeScan", "cardScan", "lightSensor", "rgbTest"})
        QTest::newRow(name) << QByteArray(name);
}

void TestDiagnostics::manualResults()
{
    QFETCH(QByteArray, property);
    Fixture f;
    SignalRecorder recorder(&f.diagnostics);
    // setProperty returns true only for a known, writable property.
    QVERIFY(f.diagnostics.setProperty(property, "OK"));
    QVERIFY(f.diagnostics.setProperty(property, "OK"));
    QVERIFY(f.diagnostics.setProperty(property, "ERROR"));
    QCOMPARE(f.diagnostics.property(property).toString(), QString("ERROR"));
    // Three sets but two signals: repeating "OK" changes nothing and emits nothing.
    QCOMPARE(recorder.names(), QStringList({property + "Changed", property + "Changed"}));
    // A cycle leaves the technician's answers alone.
    f.runCycle();
    QCOMPARE(f.diagnostics.property(property).toString(), QString("ERROR"));
}

void TestDiagnostics::serialSettings()
{
    Fixture f;
    SignalRecorder recorder(&f.diagnostics);
    // The warning for each real change is registered just before the call that logs it.
    QTest::ignoreMessage(QtWarningMsg, "[Diagnostics] ------------- Serial Port changed : ttyS1");
    f.diagnostics.setSerialPort("ttyS1");
    f.diagnostics.setSerialPort("ttyS1");
    QTest::ignoreMessage(QtWarningMsg, "[Diagnostics] ------------- Serial Flow ctrl changed : 2");
    f.diagnostics.setSerialFlowCtrl(2);
    f.diagnostics.setSerialFlowCtrl(2);
    // The repeated values emit nothing, which leaves one signal for each setting.
    QCOMPARE(recorder.names(), (QStringList{"serialPortChanged", "serialFlowCtrlChanged"}));
    QCOMPARE(f.diagnostics.serialPort(), QString("ttyS1"));
    QCOMPARE(f.diagnostics.serialFlowCtrl(), 2);
}

namespace {

// The values behind the report fixture.
Diagnostics::Summary fixtureSummary()
{
    // These values reproduce report.txt. The empty board firmware is a case the report must lay
    // out as well.
    Diagnostics::Summary s;
    s.deviceUid = "0123456789ABCDEF";
    s.date = "2024-02-04 10:41";
    s.sam = "SAM not present";
    s.barcodeFirmware = "BC-2.3.1";
    s.rfidFirmware = "RFID-FW 4.18.2 build 2024-01-30 (release)"; // longer than the field
    s.boardFirmware = "";
    s.appVersion = "1.0.21-1-r4o2310d";
    // leds and lightSensor are empty, like manual tests nobody answered.
    s.results = {{"rtc", "OK"},          {"ethernet", "ERROR"},
                 {"usbHub", "OK"},       {"usbHost", "OK"},
                 {"ftdi", "MISSING"},    {"mPCIe1", "OK"},
                 {"touch", "OK"},        {"sdCard", "MISSING"},
                 {"ignition", "OK"},     {"temperature", "OK"},
                 {"voltage", "ERROR"},   {"rfidUsb", "OK"},
                 {"barcodeUsb", "OK"},   {"sam", "MISSING"},
                 {"buzzer", "OK"},       {"leds", ""},
                 {"barcodeScan", "OK"},  {"cardScan", "ERROR"},
                 {"rfidService", "OK"},  {"barcodeService", "ERROR"},
                 {"boardService", "OK"}, {"lightSensor", ""},
                 {"rgbTest", "OK"},      {"speaker", "OK"},
                 {"poleId", "MISSING"},  {"serialPortTest", "ERROR (Write timeout)"}};
    return s;
}

} // namespace

void TestDiagnostics::reportText()
{
    const QString report = Diagnostics::reportText(fixtureSummary());
    // Compared byte for byte against the fixture, as UTF-8.
    QCOMPARE(report.toUtf8(), readAll(kFixtures + "/report.txt"));

    const QStringList lines = report.split('\n');
    // Every line is padded to 53 characters except the title and the RFID firmware. The firmware
    // line is not cut: the 18-character label plus the 41-character value make 59.
    QCOMPARE(lines.size(), 37);
    for (const QString& line : lines) {
        if (line.startsWith(" RFID Firmware"))
            QCOMPARE(line, QString(" RFID Firmware    RFID-FW 4.18.2 build 2024-01-30 (release)"));
        else if (line != " DEVICE TEST REPORT")
            QVERIFY2(line.size() == 53, qPrintable(line));
    }
}

void TestDiagnostics::qrPayloadOrder()
{
    // Each result's value is its own name, so its place in the payload shows the field order.
    Diagnostics::Summary s;
    s.deviceUid = "uid";
    s.date = "date";
    s.sam = "samUid";
    s.barcodeFirmware = "bcFw";
    s.rfidFirmware = "rfidFw";
    s.boardFirmware = "boardFw";
    s.appVersion = "app";
    for (const char* name :
         {"rtc",      "ethernet",      "usbHub",         "mPCIe1",       "rfidUsb",     "barcodeUsb",
          "ftdi",     "usbHost",       "touch",          "sdCard",       "buzzer",      "leds",
          "ignition", "temperature",   "voltage",        "sam",          "speaker",     "barcodeScan",
          "cardScan", "rfidService",   "barcodeService", "boardService", "lightSensor", "rgbTest",
          "poleId",   "serialPortTest"})
        s.results.insert(name, name);
    // 7 header fields, then 2 empty fields, then 26 results, making 35 fields and 34 separators.
    // An empty Summary gives exactly 34 semicolons.
    QCOMPARE(
        Diagnostics::qrPayload(s),
        QString(
            "uid;date;samUid;bcFw;rfidFw;boardFw;app;;;rtc;ethernet;usbHub;mPCIe1;rfidUsb;barcodeUsb;"
            "ftdi;usbHost;touch;sdCard;buzzer;leds;ignition;temperature;voltage;sam;speaker;barcodeScan;"
            "cardScan;rfidService;barcodeService;boardService;lightSensor;rgbTest;poleId;serialPortTest"));

    // Empty values keep their separators.
    QCOMPARE(Diagnostics::qrPayload(Diagnostics::Summary()), QString(34, ';'));

    // A separator inside a value would shift every later field: it becomes a comma.
    s.deviceUid = "K;1";
    s.boardFirmware = "2.4;rc1";
    s.results.insert("poleId", ";");
    // Still 35 fields, so every semicolon inside a value was replaced. Index 0 is the device id, 5
    // the board firmware, 33 poleId and 34 serialPortTest.
    const QStringList fields = Diagnostics::qrPayload(s).split(';');
    QCOMPARE(fields.size(), 35);
    QCOMPARE(fields.at(0), QString("K,1"));
    QCOMPARE(fields.at(5), QString("2.4,rc1"));
    QCOMPARE(fields.at(33), QString(","));
    QCOMPARE(fields.at(34), QString("serialPortTest"));
}

void TestDiagnostics::saveReportUnwritableDirectory()
{
    Fixture f;
    // A directory below a regular file cannot exist, whoever runs the test.
    QVERIFY(writeFile(f.root.filePath("plainfile"), "x"));
    // The report directory sits below a regular file, so it can never be created.
    f.diagnostics.setReportDir(f.root.filePath("plainfile/reports"));
    QFile probe(f.root.filePath("plainfile/reports/probe.txt"));
    QVERIFY(!probe.open(QIODevice::WriteOnly));
    // The error text comes from the system for this very path, so the expected messages need not
    // hard-code it.
    const QString error = probe.errorString();

    QSignalSpy finished(&f.diagnostics, &Diagnostics::saveReportFinished);
    // The report is logged at info level before the save, starting with a 53-dash rule and the
    // title.
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^\\[Diagnostics\\] \n-{53}\n DEVICE TEST REPORT\n"));
    // The file is named TestReport_yyyyMMdd_hhmm.txt in the report directory. The pattern accepts
    // any minute.
    QTest::ignoreMessage(QtInfoMsg,
                         QRegularExpression("^\\[Diagnostics\\] Saving Diagnostics report to : " +
                                            QRegularExpression::escape(f.root.filePath("plainfile")) +
                                            "/reports/TestReport_\\d{8}_\\d{4}\\.txt$"));
    QTest::ignoreMessage(QtCriticalMsg, qPrintable("[Diagnostics] ERROR: Could not save file : " + error));
    f.diagnostics.saveReport();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    // A failed save reports false and a message carrying the same error text.
    QCOMPARE(finished.at(0).at(1).toString(), "Could not save Test Report\nERROR: " + error);
}

void TestDiagnostics::saveReportDiskFull()
{
    Fixture f;
    // The report's file name for this minute and the next both lead to a device that is always full.
    const QDateTime now = QDateTime::currentDateTime();
    // Both this minute's name and the next minute's are links to /dev/full, whose writes always
    // fail with no space. The save fails even if the minute turns over.
    for (const QDateTime& t : {now, now.addSecs(60)})
        QVERIFY(QFile::link("/dev/full",
                            f.root.filePath("reports/TestReport_" + t.toString("yyyyMMdd_hhmm") + ".txt")));
    QSignalSpy finished(&f.diagnostics, &Diagnostics::saveReportFinished);
    // The exact error text depends on where the write fails, so only the prefix is matched.
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression("^\\[Diagnostics\\] ERROR: Could not save file : .+"));
    f.diagnostics.saveReport();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QVERIFY2(finished.at(0).at(1).toString().startsWith("Could not save Test Report\nERROR: "),
             qPrintable(finished.at(0).at(1).toString()));
}

void TestDiagnostics::staleSaveFilesRemovedFromReportDir()
{
    // A report save killed between writing its temporary file and renaming it.
    Fixture f;
    const QDir dir(f.root.filePath("reports"));
    // The stale names are a report name followed by ".txt." and exactly six characters. The second
    // date lies in the future, and it is removed all the same.
    const QStringList stale{"TestReport_20240204_1041.txt.AbC123", "TestReport_20261213_0500.txt.zzzzzz"};
    // These stay: the report itself, a seven-character suffix, a four-character ".lock", and a
    // six-character suffix on a name that is not a report.
    const QStringList kept{"TestReport_20240204_1041.txt", "TestReport_20240204_1041.txt.AbCdEfG",
                           "TestReport_20240204_1041.txt.lock", "notes.txt.AbC123"};
    for (const QString& name : stale + kept)
        QVERIFY(writeFile(dir.filePath(name), "x"));
    LogCapture log;
    // Setting the directory alone triggers the cleanup. No save is needed.
    f.diagnostics.setReportDir(dir.path());
    QStringList left = dir.entryList(QDir::Files);
    QStringList expected = kept;
    left.sort();
    expected.sort();
    QCOMPARE(left, expected);
    // One warning per removed file, with its full path. Both lists are sorted, since removal order
    // is not fixed.
    QStringList warnings = log.texts(QtWarningMsg);
    QStringList removed;
    for (const QString& name : stale)
        removed << "[Diagnostics] WARN: Removed a temporary file left by an interrupted save : " +
                       dir.filePath(name);
    warnings.sort();
    removed.sort();
    QCOMPARE(warnings, removed);
}

namespace {

QJsonObject healthyBoard()
{
    // Every value lies inside the limits tested below: 35 degrees, 24 V, a working clock and a
    // non-zero pole id.
    return {{"active", true},
            {"ignition", true},
            {"poleId", "POLE-0042"},
            {"temperature", 35.0},
            {"voltage", 24.0},
            {"uptime", 100},
            {"hardwareStatus", QJsonObject{{"rtcFailed", false}}}};
}

// The object is taken by value, so the caller's object is left unchanged.
QJsonObject with(QJsonObject object, const QString& key, const QJsonValue& value)
{
    object.insert(key, value);
    return object;
}

} // namespace

void TestDiagnostics::boardResults_data()
{
    QTest::addColumn<bool>("send");
    QTest::addColumn<bool>("service");
    QTest::addColumn<QJsonObject>("device");
    // rtc, ignition, temperature, voltage, boardService, poleId
    QTest::addColumn<QStringList>("expected");

    const QJsonObject ok = healthyBoard();
    const QStringList allOk{"OK", "OK", "OK", "OK", "OK", "OK"};
    // With no status yet, rtc and ignition read OK. Temperature, voltage and the service read
    // ERROR, and the pole id reads MISSING.
    QTest::newRow("nothing reported")
        << false << true << QJsonObject() << QStringList{"OK", "OK", "ERROR", "ERROR", "ERROR", "MISSING"};
    QTest::newRow("healthy") << true << true << ok << allOk;
    // A service flagged down gives the same results as no status at all, whatever the device data
    // says.
    QTest::newRow("service down") << true << false << ok
                                  << QStringList{"OK", "OK", "ERROR", "ERROR", "ERROR", "MISSING"};
    QTest::newRow("device inactive") << true << true << with(ok, "active", false)
                                     << QStringList{"OK", "OK", "ERROR", "ERROR", "ERROR", "MISSING"};
    QTest::newRow("clock failed") << true << true
                                  << with(ok, "hardwareStatus", QJsonObject{{"rtcFailed", true}})
                                  << QStringList{"ERROR", "OK", "OK", "OK", "OK", "OK"};
    QTest::newRow("ignition off") << true << true << with(ok, "ignition", false)
                                  << QStringList{"OK", "ERROR", "OK", "OK", "OK", "OK"};
    // 70.0 and 15.0 are errors while 69.9 and 15.1 pass, so temperature must lie strictly between
    // 15 and 70.
    QTest::newRow("70.0 degrees") << true << true << with(ok, "temperature", 70.0)
                                  << QStringList{"OK", "OK", "ERROR", "OK", "OK", "OK"};
    QTest::newRow("69.9 degrees") << true << true << with(ok, "temperature", 69.9) << allOk;
    QTest::newRow("15.0 degrees") << true << true << with(ok, "temperature", 15.0)
                                  << QStringList{"OK", "OK", "ERROR", "OK", "OK", "OK"};
    QTest::newRow("15.1 degrees") << true << true << with(ok, "temperature", 15.1) << allOk;
    // 9.0 and 40.0 are errors while 9.1 and 39.9 pass, so voltage must lie strictly between 9 and
    // 40.
    QTest::newRow("9.0 V") << true << true << with(ok, "voltage", 9.0)
                           << QStringList{"OK", "OK", "OK", "ERROR", "OK", "OK"};
    QTest::newRow("9.1 V") << true << true << with(ok, "voltage", 9.1) << allOk;
    QTest::newRow("40.0 V") << true << true << with(ok, "voltage", 40.0)
                            << QStringList{"OK", "OK", "OK", "ERROR", "OK", "OK"};
    QTest::newRow("39.9 V") << true << true << with(ok, "voltage", 39.9) << allOk;
    // Sixteen zeros give ERROR but fifteen pass, so only that exact value is refused. An empty id
    // reads MISSING.
    QTest::newRow("pole id all zeros") << true << true << with(ok, "poleId", "0000000000000000")
                                       << QStringList{"OK", "OK", "OK", "OK", "OK", "ERROR"};
    QTest::newRow("pole id fifteen zeros") << true << true << with(ok, "poleId", "000000000000000") << allOk;
    QTest::newRow("pole id empty") << true << true << with(ok, "poleId", "")
                                   << QStringList{"OK", "OK", "OK", "OK", "OK", "MISSING"};
}

void TestDiagnostics::boardResults()
{
    QFETCH(bool, send);
    QFETCH(bool, service);
    QFETCH(QJsonObject, device);
    QFETCH(QStringList, expected);

    Fixture f;
    // The results are read right after the message, without a cycle: the status message alone
    // updates them.
    if (send)
        f.boardStatus(device, service);
    QStringList actual;
    for (const char* name : {"rtc", "ignition", "temperature", "voltage", "boardService", "poleId"})
        actual << f.diagnostics.property(name).toString();
    QCOMPARE(actual, expected);
}

void TestDiagnostics::validatorResults_data()
{
    QTest::addColumn<bool>("send");
    QTest::addColumn<QJsonObject>("rfid");
    QTest::addColumn<QJsonObject>("barcode");
    // sam, rfidService, barcodeService, then the SAM line of the report
    QTest::addColumn<QStringList>("expected");

    // samNoAtr has no "atr" key. That alone separates the OK and ERROR SAM rows.
    const QJsonObject sam{{"slot", 0}, {"atr", "3B 8F 80 01"}, {"uid", "SAM-UID-1"}};
    const QJsonObject samNoAtr{{"slot", 1}, {"uid", "SAM-UID-2"}};
    const QJsonObject active{{"active", true}, {"state", 2}};
    const QJsonObject barcodeUp{{"active", true}};
    QTest::newRow("nothing reported") << false << QJsonObject() << QJsonObject()
                                      << QStringList{"ERROR", "ERROR", "ERROR", "SAM not present"};
    // An inactive reader makes both sam and rfidService ERROR, yet the known SAM's UID still
    // reaches the report.
    QTest::newRow("reader down, SAM known")
        << true << QJsonObject{{"active", false}, {"state", 5}, {"sams", QJsonArray{sam}}} << barcodeUp
        << QStringList{"ERROR", "ERROR", "OK", "SAM-UID-1"};
    // With no "sams" key, or an empty list, sam reads MISSING and the report says no SAM is
    // present.
    QTest::newRow("no SAM") << true << active << barcodeUp
                            << QStringList{"MISSING", "OK", "OK", "SAM not present"};
    QTest::newRow("empty SAM list") << true << with(active, "sams", QJsonArray()) << barcodeUp
                                    << QStringList{"MISSING", "OK", "OK", "SAM not present"};
    // The barcode result is independent: an inactive barcode gives ERROR next to a good SAM.
    QTest::newRow("SAM answers") << true << with(active, "sams", QJsonArray{sam})
                                 << QJsonObject{{"active", false}}
                                 << QStringList{"OK", "OK", "ERROR", "SAM-UID-1"};
    QTest::newRow("SAM without answer") << true << with(active, "sams", QJsonArray{samNoAtr}) << barcodeUp
                                        << QStringList{"ERROR", "OK", "OK", "SAM-UID-2"};
    // Only the first SAM counts, even when a later one has an ATR.
    QTest::newRow("first SAM decides") << true << with(active, "sams", QJsonArray{samNoAtr, sam}) << barcodeUp
                                       << QStringList{"ERROR", "OK", "OK", "SAM-UID-2"};
}

void TestDiagnostics::validatorResults()
{
    QFETCH(bool, send);
    QFETCH(QJsonObject, rfid);
    QFETCH(QJsonObject, barcode);
    QFETCH(QStringList, expected);

    Fixture f;
    if (send)
        f.validatorStatus(rfid, barcode);
    // The summary builds the report and the QR payload from the same state as the properties.
    const Diagnostics::Summary summary = f.diagnostics.summary(QDateTime::currentDateTime());
    QCOMPARE((QStringList{f.diagnostics.property("sam").toString(),
                          f.diagnostics.property("rfidService").toString(),
                          f.diagnostics.property("barcodeService").toString(), summary.sam}),
             expected);
    // The report and the QR code read the same values.
    QCOMPARE(summary.results.value("sam"), expected.at(0));
    QCOMPARE(summary.results.value("barcodeService"), expected.at(2));
}

void TestDiagnostics::ethernetResult_data()
{
    QTest::addColumn<QStringList>("states"); // sent in order
    QTest::addColumn<QString>("expected");
    QTest::newRow("nothing reported") << QStringList() << "ERROR";
    QTest::newRow("connected") << QStringList{"Connected"} << "OK";
    QTest::newRow("disconnected") << QStringList{"Disconnected"} << "ERROR";
    // Only the exact "Connected" gives OK. The comparison is case-sensitive.
    QTest::newRow("lower case") << QStringList{"connected"} << "ERROR";
    // The last state received decides, so losing the link after connecting gives ERROR.
    QTest::newRow("link lost") << QStringList{"Connected", "Unavailable"} << "ERROR";
}

void TestDiagnostics::ethernetResult()
{
    QFETCH(QStringList, states);
    QFETCH(QString, expected);
    Fixture f;
    for (const QString& state : states)
        f.ethernetState(state);
    QCOMPARE(f.diagnostics.property("ethernet").toString(), expected);
}

void TestDiagnostics::forwardedSignals_data()
{
    QTest::addColumn<QString>("proxy");
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QJsonObject>("message");
    // Sorted, so the comparison ignores the order the signals are emitted in.
    QTest::addColumn<QStringList>("expected"); // sorted

    // Ignition off and a failed clock make every board result differ from its initial value, so
    // all six signals fire.
    QJsonObject board = healthyBoard();
    board["ignition"] = false;
    board["hardwareStatus"] = QJsonObject{{"rtcFailed", true}};
    QTest::newRow("board status") << "board"
                                  << "tessel/board/status"
                                  << QJsonObject{{"service", true}, {"device", board}}
                                  << QStringList{"boardServiceChanged", "ignitionChanged",
                                                 "poleIdChanged",       "rtcChanged",
                                                 "temperatureChanged",  "voltageChanged"};
    QTest::newRow("ignition event") << "board"
                                    << "tessel/board/event"
                                    << QJsonObject{{"name", "IgnitionChanged"}, {"data", 0}}
                                    << QStringList{"ignitionChanged"};
    // Info messages carry only firmware versions, and no result changes.
    QTest::newRow("board info") << "board"
                                << "tessel/board/info"
                                << QJsonObject{{"device", QJsonObject{{"firmwareVersion", "1"}}}}
                                << QStringList();
    QTest::newRow("ethernet state") << "ethernet"
                                    << "tessel/network/ethernet/state"
                                    << QJsonObject{{"interface", "eth0"}, {"stateStr", "Connected"}}
                                    << QStringList{"ethernetChanged"};
    // The whole-network status leaves the ethernet result alone. Only the ethernet proxy's state
    // moves it.
    QTest::newRow("network status") << "network"
                                    << "tessel/network/status" << QJsonObject{{"stateStr", "Connected"}}
                                    << QStringList();
    QTest::newRow("validator status")
        << "validator"
        << "tessel/zuv/status"
        << QJsonObject{{"service", true},
                       {"device", QJsonObject{{"rfid", QJsonObject{{"active", true}, {"state", 2}}},
                                              {"barcode", QJsonObject{{"active", true}}}}}}
        << QStringList{"barcodeServiceChanged", "rfidServiceChanged", "samChanged"};
    QTest::newRow("validator info")
        << "validator"
        << "tessel/zuv/info"
        << QJsonObject{{"device", QJsonObject{{"rfid", QJsonObject{{"firmware", "2.0"}}},
                                              {"barcode", QJsonObject{{"firmware", "3.0"}}}}}}
        << QStringList();
}

void TestDiagnostics::forwardedSignals()
{
    QFETCH(QString, proxy);
    QFETCH(QString, topic);
    QFETCH(QJsonObject, message);
    QFETCH(QStringList, expected);

    Fixture f;
    SignalRecorder recorder(&f.diagnostics);
    // The validator is the default target, and the other names pick the matching proxy.
    manager::ServiceProxy* target = &f.validator;
    if (proxy == "board")
        target = &f.board;
    else if (proxy == "ethernet")
        target = f.network.ethernet();
    else if (proxy == "network")
        target = &f.network;
    f.send(*target, topic, message);
    QStringList names = recorder.names();
    names.sort();
    QCOMPARE(names, expected);
}

void TestDiagnostics::reportLoggedCut()
{
    // A firmware version of 200 KB from the validator: the log gets a few hundred characters of it.
    Fixture f;
    // 200 × 1024 = 204800 characters for each firmware value.
    const QString big(200 * 1024, 'v');
    f.send(f.validator, "tessel/zuv/info",
           QJsonObject{{"device", QJsonObject{{"rfid", QJsonObject{{"firmware", big}}},
                                              {"barcode", QJsonObject{{"firmware", big}}}}}});
    f.runCycle();
    LogCapture log;
    f.diagnostics.saveReport();
    // Report log entries begin with "[Diagnostics] " and a newline, and exactly one save means
    // exactly one such entry.
    const QStringList report = log.startingWith("[Diagnostics] \n");
    QCOMPARE(report.size(), 1);
    QVERIFY(report.first().contains(big.left(200))); // the value is there, cut
    // The text after the cut starts with "... (204", the leading digits of the original
    // 204800-character length.
    QVERIFY(report.first().contains("... (204"));
    // Every logged line, the report's included, stays under 1000 characters.
    for (const QString& text : log.texts())
        for (const QString& line : text.split('\n'))
            QVERIFY2(line.size() < 1000, qPrintable(line.left(200)));
}

void TestDiagnostics::saveReportFile()
{
    const QString appVersion = QCoreApplication::applicationVersion();
    // The report prints the application version, so it is set to the fixture's value and restored
    // at the end.
    QCoreApplication::setApplicationVersion("1.0.21-1-r4o2310d");
    Fixture f;
    // The state behind the report fixture, reached the way the device reaches it.
    f.addUsbDevice("1-1", "0451\n", "2077\n", "USB 2.0 Hub\n");
    f.addUsbDevice("1-1.2", "1199\n", "9071\n");
    f.addUsbDevice("1-1.3", "0ab1\n", "0007\n");
    f.addUsbDevice("1-1.4", "0781\n", "5567\n");
    f.addUsbDevice("1-1.6", "05e0\n", "1200\n");
    f.addUsbDevice("1-1.7", "222a\n", "0001\n");
    f.send(f.validator, "tessel/zuv/info",
           QJsonObject{
               {"device", QJsonObject{{"rfid", QJsonObject{{"firmware", "RFID-FW 4.18.2 build 2024-01-30 "
                                                                        "(release)"}}},
                                      {"barcode", QJsonObject{{"firmware", "BC-2.3.1"}}}}}});
    // An active reader with no SAM gives MISSING, and an inactive barcode gives ERROR, both as in
    // the fixture.
    f.validatorStatus(QJsonObject{{"active", true}, {"state", 2}}, QJsonObject{{"active", false}});
    // 40.0 V is outside the accepted range, so voltage reads ERROR.
    f.boardStatus(with(healthyBoard(), "voltage", 40.0));
    f.ethernetState("Disconnected");
    // The manual results the fixture shows. leds and lightSensor stay empty.
    f.diagnostics.setBuzzer("OK");
    f.diagnostics.setBarcodeScan("OK");
    f.diagnostics.setCardScan("ERROR");
    f.diagnostics.setRgbTest("OK");
    f.diagnostics.setSpeaker("OK");
    f.runCycle();

    QSignalSpy finished(&f.diagnostics, &Diagnostics::saveReportFinished);
    f.diagnostics.saveReport();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    const QStringList files = QDir(f.root.filePath("reports")).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    const QString path = f.root.filePath("reports") + "/" + files.first();
    // The success message carries the path as built from the report directory.
    QCOMPARE(finished.at(0).at(1).toString(), "Test report saved successfully:\n" + path);

    // The fixture's date is replaced by the minute the report was written in.
    const QRegularExpressionMatch name =
        QRegularExpression("^TestReport_(\\d{4})(\\d\\d)(\\d\\d)_(\\d\\d)(\\d\\d)\\.txt$")
            .match(files.first());
    QVERIFY2(name.hasMatch(), qPrintable(files.first()));
    const QByteArray date =
        QString("%1-%2-%3 %4:%5")
            .arg(name.captured(1), name.captured(2), name.captured(3), name.captured(4), name.captured(5))
            .toUtf8();
    QByteArray expected = readAll(kFixtures + "/report.txt");
    expected.replace("2024-02-04 10:41", date);
    QCOMPARE(readAll(path), expected);

    // Saved again within the minute from the working directory: the same file, replaced.
    const QString cwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(f.root.filePath("reports")));
    // A relative report directory, so the success message below shows the path as "./" plus the
    // file name.
    f.diagnostics.setReportDir(".");
    f.diagnostics.setBuzzer("ERROR");
    f.diagnostics.saveReport();
    QDir::setCurrent(cwd);
    QCoreApplication::setApplicationVersion(appVersion);
    QCOMPARE(finished.count(), 2);
    const QString second = finished.at(1).at(1).toString();
    // If the minute changed, the second save went to a new name and the same-file check cannot
    // hold.
    if (second != "Test report saved successfully:\n./" + files.first())
        QSKIP("the minute changed between the two reports");
    // The label is 18 characters, and 33 spaces plus "OK" make the 53-character line. With
    // "ERROR", 30 spaces keep it at 53.
    const QByteArray buzzer(" Buzzer           ");
    QVERIFY(expected.contains(buzzer + QByteArray(33, ' ') + "OK\n"));
    expected.replace(buzzer + QByteArray(33, ' ') + "OK\n", buzzer + QByteArray(30, ' ') + "ERROR\n");
    QCOMPARE(readAll(path), expected);
    // Still one file: the second save replaced the first instead of adding another.
    QCOMPARE(QDir(f.root.filePath("reports")).entryList(QDir::Files).size(), 1);
}

void TestDiagnostics::generateQrDecodes_data()
{
    QTest::addColumn<QString>("deviceId");
    QTest::addColumn<QString>("boardFirmware");
    QTest::addColumn<QString>("shownFirmware"); // field 6 of the payload
    QTest::newRow("ascii") << "0123456789ABCDEF"
                           << "2.4.1"
                           << "2.4.1";
    // Greek text checks that non-ASCII values survive the QR encoding and decoding.
    QTest::newRow("greek") << QString::fromUtf8("Ακυρωτής-07") << QString::fromUtf8("Έκδοση δοκιμής 2")
                           << QString::fromUtf8("Έκδοση δοκιμής 2");
    // The semicolon in the firmware appears as a comma in field 6.
    QTest::newRow("separator in a value") << "0123456789ABCDEF"
                                          << "2.4;rc1"
                                          << "2.4,rc1";
}

void TestDiagnostics::generateQrDecodes()
{
    QFETCH(QString, deviceId);
    QFETCH(QString, boardFirmware);
    QFETCH(QString, shownFirmware);
    Fixture f;
    f.deviceId = deviceId; // held by reference, as the owner fills it in after construction
    f.send(f.board, "tessel/board/info",
           QJsonObject{{"device", QJsonObject{{"firmwareVersion", boardFirmware}}}});
    f.boardStatus(healthyBoard());
    f.diagnostics.setSpeaker("OK");
    f.runCycle();

    // Payloads are built just before and just after generateQr, which reads the clock itself. If
    // the minute changes in between, the decoded text matches one of the two.
    const QString before = Diagnostics::qrPayload(f.diagnostics.summary(QDateTime::currentDateTime()));
    const QString qr = f.diagnostics.generateQr();
    const QString after = Diagnostics::qrPayload(f.diagnostics.summary(QDateTime::currentDateTime()));
    const QStringList fields = before.split(';');
    // 35 fields, as in qrPayloadOrder. Index 0 is the device id and index 5 the board firmware.
    QCOMPARE(fields.size(), 35);
    QCOMPARE(fields.at(0), deviceId);
    QCOMPARE(fields.at(5), shownFirmware);

    // The QR comes back as a data URI holding SVG text.
    const QString prefix = "data:image/svg,<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    QVERIFY2(qr.startsWith(prefix), qPrintable(qr.left(prefix.size())));
    // Each dark module is its own 1×1 square in the path, starting at (1,1).
    QVERIFY(qr.contains("<path d=\"M1,1h1v1h-1z M2,1h1v1h-1z"));
    // The data URI prefix is stripped, and the decoder reads the raw SVG.
    const QString decoded = QrDecoder::decodeSvg(qr.mid(int(strlen("data:image/svg,"))));
    QVERIFY2(decoded == before || decoded == after, qPrintable(decoded + "\n" + before));
}

QTEST_MAIN(TestDiagnostics)
#include "tst_diagnostics.moc"
