/*
 * Probes the hardware on a timer and turns the device services' state into OK, ERROR or MISSING
 * words for the diagnostics screen. check() runs the USB, SD card and serial port probes and
 * stores their results in members. setResult emits a change signal only when a value differs. The
 * other results are computed from Board, Network and Validator on every read, and their change
 * signals are forwarded so the screen reads them again. summary() gathers every string property at
 * one moment, and reportText, qrPayload, saveReport and generateQr all build their output from
 * that one Summary.
 */
#include "Diagnostics.h"
#include "Common/FileSync.h"
#include "Common/Logger.h"

#include "Common/QrCodeGenerator.h"
#include "Common/StaleFiles.h"
#include "Model/SAM.h"
#include "Model/ValidatorBarcode.h"
#include "Model/ValidatorRfid.h"
#include "Peripheral/Board.h"
#include "Peripheral/Ethernet.h"
#include "Peripheral/Network.h"
#include "Peripheral/Validator.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMetaProperty>
#include <QSerialPort>

using manager::clipped;

namespace {

// Prefix put on each log line of this class.
const QString kTag = QStringLiteral("[Diagnostics] ");
// First entry of the port list and the starting value of m_serialPort; testSerialPort treats it
// like an empty port name and reports MISSING.
const QString kNone = QStringLiteral("NONE");
// Result words written by this class (the report keeps them in English; the screen translates
// them in the context "Diagnostics").
const QString kOk = QStringLiteral(QT_TRANSLATE_NOOP("Diagnostics", "OK"));
const QString kError = QStringLiteral(QT_TRANSLATE_NOOP("Diagnostics", "ERROR"));
const QString kMissing = QStringLiteral(QT_TRANSLATE_NOOP("Diagnostics", "MISSING"));
// These stay plain char pointers, so they are turned into QString with fromLatin1 where they are
// returned.
const char* const kCouldNotOpen = QT_TRANSLATE_NOOP("Diagnostics", "ERROR (Could not open)");
const char* const kCouldNotWrite = QT_TRANSLATE_NOOP("Diagnostics", "ERROR (Could not write)");
const char* const kWriteTimeout = QT_TRANSLATE_NOOP("Diagnostics", "ERROR (Write timeout)");
const QString kSeparator = QString(53, QLatin1Char('-'));
// Field width given to QString::arg: a positive width pads on the left, so "OK" becomes 33 spaces
// then "OK". A value longer than 35 is not cut and pushes past the column.
const int kValueWidth = 35;
// How long testSerialPort waits for its single byte to leave the port.
const int kWriteTimeoutMsec = 50;
// Total time, counted from the first read attempt, that testSerialPort waits for the byte to come
// back.
const int kReadBudgetMsec = 50;

struct ReportLine
{
    const char* label; // padded to the label width
    // Name of the result property; reportText looks it up in Summary::results, where summary()
    // stored it under that name.
    const char* result;
};

// The result lines of the report, in the order the technician signs them off.
const ReportLine kReportResults[] = {
    {" RTC              ", "rtc"},          {" Ethernet         ", "ethernet"},
    {" USB Hub          ", "usbHub"},       {" USB Host         ", "usbHost"},
    {" FTDI             ", "ftdi"},         {" mPCIe #1         ", "mPCIe1"},
    {" Touch            ", "touch"},        {" SD Card          ", "sdCard"},
    {" Ignition         ", "ignition"},     {" Temperature      ", "temperature"},
    {" Voltage          ", "voltage"},      {" RFID             ", "rfidUsb"},
    {" Barcode          ", "barcodeUsb"},   {" SAM              ", "sam"},
    {" Buzzer           ", "buzzer"},       {" Front LEDs       ", "leds"},
    {" Barcode Scan     ", "barcodeScan"},  {" Card Scan        ", "cardScan"},
    {" RFID Manager     ", "rfidService"},  {" Barocde Manager  ", "barcodeService"},
    {" Board Manager    ", "boardService"}, {" Light Sensor     ", "lightSensor"},
    {" Display RGB Test ", "rgbTest"},
};

// The result fields of the QR code, after the identity fields.
const char* const kQrResults[] = {
    "rtc",      "ethernet",       "usbHub",         "mPCIe1",       "rfidUsb",     "barcodeUsb",
    "ftdi",     "usbHost",        "touch",          "sdCard",       "buzzer",      "leds",
    "ignition", "temperature",    "voltage",        "sam",          "speaker",     "barcodeScan",
    "cardScan", "rfidService",    "barcodeService", "boardService", "lightSensor", "rgbTest",
    "poleId",   "serialPortTest",
};

// Appends the value right-aligned after the label, e.g. label " RTC              " (18 chars) plus
// "OK" gives a 53-character line, matching kSeparator.
QString valueLine(const QString& label, const QString& value)
{
    return QString(label + QStringLiteral("%1")).arg(value, kValueWidth);
}

// Code 1 (the default of m_serialFlowCtrl) is hardware flow control and 2 is software; 0, negative
// or any other value means none.
QSerialPort::FlowControl flowControl(int code)
{
    switch (code) {
    case 1:
        return QSerialPort::HardwareControl;
    case 2:
        return QSerialPort::SoftwareControl;
    default:
        return QSerialPort::NoFlowControl;
    }
}

} // namespace

// The six words this class can put in a result, so the screen can translate them in the
// "Diagnostics" context.
QStringList Diagnostics::ownTexts()
{
    return {kOk, kError, kMissing, kCouldNotOpen, kCouldNotWrite, kWriteTimeout};
}

// check() reads this table by position 0 to 6, so reordering it sends results to the wrong
// properties. The path is a directory name under m_usbDevicesRoot, and "*" accepts whatever device
// is found there.
const QVector<Diagnostics::UsbDevice> Diagnostics::m_usbDevices = {
    {"USB Hub #1", "0451:2077", "1-1"}, {"mPCIE #1", "*", "1-1.2"},     {"RFID", "0ab1:0007", "1-1.3"},
    {"USB Host", "*", "1-1.4"},         {"FTDI", "0403:6015", "1-1.5"}, {"Barcode", "*", "1-1.6"},
    {"Touch", "222a:0001", "1-1.7"},
};

// Only references are kept to the id and the services, so they must outlive this object.
Diagnostics::Diagnostics(const QString& deviceId, manager::Board& board, manager::Network& network,
                         manager::Validator& validator, QObject* parent)
    : QObject(parent), m_deviceId(deviceId), m_board(board), m_network(network), m_validator(validator)
{
    // The timer is only connected here; start() sets its interval and starts it.
    connect(&m_timer, &QTimer::timeout, this, &Diagnostics::check);

    // The computed results change with the services: pass their changes on to the screen.
    connect(&m_network, &manager::Network::ethernetChanged, this, &Diagnostics::ethernetChanged);
    // The Ethernet proxy itself never changes, only its state does.
    connect(m_network.ethernet(), &manager::Ethernet::stateChanged, this, &Diagnostics::ethernetChanged);
    // The board's signals carry raw state; forwarding them as argument-less change signals makes
    // the screen call the READ method, which turns the state into a result word.
    connect(&m_board, &manager::Board::rtcFailedChanged, this, &Diagnostics::rtcChanged);
    connect(&m_board, &manager::Board::ignitionChanged, this, &Diagnostics::ignitionChanged);
    connect(&m_board, &manager::Board::temperatureChanged, this, &Diagnostics::temperatureChanged);
    connect(&m_board, &manager::Board::voltageChanged, this, &Diagnostics::voltageChanged);
    connect(&m_board, &manager::Board::statusChanged, this, &Diagnostics::boardServiceChanged);
    connect(&m_board, &manager::Board::poleIdChanged, this, &Diagnostics::poleIdChanged);
    connect(m_validator.rfid(), &ValidatorRfid::samChanged, this, &Diagnostics::samChanged);
    connect(m_validator.rfid(), &ValidatorRfid::activeChanged, this, &Diagnostics::rfidServiceChanged);
    connect(m_validator.barcode(), &ValidatorBarcode::activeChanged, this,
            &Diagnostics::barcodeServiceChanged);
    // Runs the stale-file clean-up once for the default directory "."; a later setReportDir cleans
    // the new directory too.
    setReportDir(m_reportDir);
}

void Diagnostics::setReportDir(const QString& path)
{
    m_reportDir = path;
    // The pattern matches the names saveReport gives, so only leftovers of report saves are
    // removed.
    for (const QString& stale :
         manager::removeStaleSaveFiles(m_reportDir, QStringLiteral("TestReport_*.txt")))
        qWarning().noquote() << kTag +
                                    "WARN: Removed a temporary file left by an interrupted save : " + stale;
}

// Results computed from the device services, read fresh each time.

QString Diagnostics::rtc() const
{
    return m_board.rtcFailed() ? kError : kOk;
}

QString Diagnostics::ethernet() const
{
    // Only the exact state "Connected" passes; any other state, including an empty one, is ERROR.
    return m_network.ethernet()->state() == QLatin1String("Connected") ? kOk : kError;
}

QString Diagnostics::ignition() const
{
    return m_board.ignition() ? kOk : kError;
}

QString Diagnostics::temperature() const
{
    const double t = m_board.temperature();
    // Both bounds are excluded: 42.5 gives OK, while exactly 15.0 or 70.0 gives ERROR.
    return t > 15.0 && t < 70.0 ? kOk : kError;
}

QString Diagnostics::voltage() const
{
    const double v = m_board.voltage();
    // Again exclusive bounds: 12.0 gives OK, 9.0 or 40.0 gives ERROR.
    return v > 9.0 && v < 40.0 ? kOk : kError;
}

QString Diagnostics::sam() const
{
    const ValidatorRfid* rfid = m_validator.rfid();
    // The checks run in order: an inactive service gives ERROR, an active one with no SAM gives
    // MISSING, and a SAM with an empty ATR gives ERROR.
    if (!rfid->active())
        return kError;
    const SAM* sam = rfid->sam();
    if (!sam)
        return kMissing;
    return sam->atr().isEmpty() ? kError : kOk;
}

QString Diagnostics::rfidService() const
{
    return m_validator.rfid()->active() ? kOk : kError;
}

QString Diagnostics::barcodeService() const
{
    return m_validator.barcode()->active() ? kOk : kError;
}

QString Diagnostics::boardService() const
{
    return m_board.status() == QLatin1String("online") ? kOk : kError;
}

QString Diagnostics::poleId() const
{
    const QString id = m_board.poleId();
    // No id gives MISSING; sixteen '0' characters give ERROR; any other id gives OK.
    if (id.isEmpty())
        return kMissing;
    return id == QString(16, QLatin1Char('0')) ? kError : kOk;
}

// Each check cycle computes every probe again; comparing first means an unchanged result emits
// nothing, so the screen is not refreshed every second for nothing.
void Diagnostics::setResult(QString& member, const QString& value, Signal changed)
{
    if (member == value)
        return;
    member = value;
    emit(this->*changed)();
}

void Diagnostics::setBuzzer(const QString& value)
{
    setResult(m_buzzer, value, &Diagnostics::buzzerChanged);
}

void Diagnostics::setLeds(const QString& value)
{
    setResult(m_leds, value, &Diagnostics::ledsChanged);
}

void Diagnostics::setSpeaker(const QString& value)
{
    setResult(m_speaker, value, &Diagnostics::speakerChanged);
}

void Diagnostics::setBarcodeScan(const QString& value)
{
    setResult(m_barcodeScan, value, &Diagnostics::barcodeScanChanged);
}

void Diagnostics::setCardScan(const QString& value)
{
    setResult(m_cardScan, value, &Diagnostics::cardScanChanged);
}

void Diagnostics::setLightSensor(const QString& value)
{
    setResult(m_lightSensor, value, &Diagnostics::lightSensorChanged);
}

void Diagnostics::setRgbTest(const QString& value)
{
    setResult(m_rgbTest, value, &Diagnostics::rgbTestChanged);
}

// Logged at warning level with the name clipped, since the name comes from the screen or from the
// port list.
void Diagnostics::setSerialPort(const QString& port)
{
    if (m_serialPort == port)
        return;
    qWarning().noquote() << kTag + "------------- Serial Port changed : " + clipped(port);
    m_serialPort = port;
    emit serialPortChanged();
}

void Diagnostics::setSerialFlowCtrl(int code)
{
    if (m_serialFlowCtrl == code)
        return;
    qWarning().noquote() << kTag + "------------- Serial Flow ctrl changed : " + QString::number(code);
    m_serialFlowCtrl = code;
    emit serialFlowCtrlChanged();
}

// The first check runs at once, so the screen has results before the first tick. An interval of 0
// gives that single check and leaves the timer stopped, so running() stays false; 1 gives a check
// every 1000 ms.
void Diagnostics::start(int intervalSec)
{
    qInfo().noquote() << kTag + QString("Starting Diagnostic check (interval=%1 sec)").arg(intervalSec);
    check();
    if (intervalSec != 0) {
        m_timer.setSingleShot(false);
        m_timer.start(1000 * intervalSec);
    }
}

void Diagnostics::stop()
{
    qInfo().noquote() << kTag + "Stopping Diagnostic check";
    m_timer.stop();
}

// Runs on the event loop, and the serial test can block it for about 100 ms. The port test runs
// before the port list is refreshed, so a port that updateSerialPorts selects here is first tested
// on the next cycle.
void Diagnostics::check()
{
    setResult(m_usbHub, testUsb(m_usbDevices[0]), &Diagnostics::usbHubChanged);
    setResult(m_mPCIe1, testUsb(m_usbDevices[1]), &Diagnostics::mPCIe1Changed);
    setResult(m_rfidUsb, testUsb(m_usbDevices[2]), &Diagnostics::rfidUsbChanged);
    setResult(m_usbHost, testUsb(m_usbDevices[3]), &Diagnostics::usbHostChanged);
    setResult(m_ftdi, testUsb(m_usbDevices[4]), &Diagnostics::ftdiChanged);
    setResult(m_barcodeUsb, testUsb(m_usbDevices[5]), &Diagnostics::barcodeUsbChanged);
    setResult(m_touch, testUsb(m_usbDevices[6]), &Diagnostics::touchChanged);
    setResult(m_sdCard, testSdCard(), &Diagnostics::sdCardChanged);
    setResult(m_serialPortTest, testSerialPort(), &Diagnostics::serialPortTestChanged);
    updateSerialPorts();
}

QString Diagnostics::testUsb(const UsbDevice& device) const
{
    // A missing directory gives MISSING. Otherwise the id is "vendor:product" from the sysfs
    // files, e.g. "0403:6015", and it passes when it contains the expected text. If the files
    // cannot be read the id is just ":", which fails unless the expected id is a wildcard.
    const QString dir = m_usbDevicesRoot + "/" + device.path;
    if (!QFileInfo::exists(dir))
        return kMissing;
    const QString vendor = readFile(dir + "/idVendor");
    const QString productId = readFile(dir + "/idProduct");
    const QString product = readFile(dir + "/product");
    const QString deviceId = vendor + ":" + productId;
    qDebug().noquote() << kTag + "name=" + device.name + " deviceId=" + clipped(deviceId) +
                              " expected=" + device.id + " product=" + clipped(product);
    // A wildcard entry passes as soon as the directory exists, whatever the files held; the values
    // are still logged above for the technician.
    if (device.id == "any" || device.id == "*")
        return kOk;
    return deviceId.contains(device.id) ? kOk : kError;
}

QString Diagnostics::readFile(const QString& path)
{
    QFile file(path);
    // A failure is logged and gives an empty string, which the caller's comparison then rejects.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qCritical().noquote() << kTag + "ERROR: Failed to open fle : " + path;
        return {};
    }
    QByteArray data = file.readAll();
    // Anything from the first NUL on is dropped, and trimming removes the newline that ends sysfs
    // values.
    const int zero = data.indexOf('\0');
    if (zero >= 0)
        data.truncate(zero);
    return QString::fromUtf8(data).trimmed();
}

QString Diagnostics::testSdCard() const
{
    // Only checks that the partition's device node exists; nothing is read or mounted.
    return QFileInfo::exists(m_sdCardPath) ? kOk : kMissing;
}

// Loopback test at 9600 8N1: one 'A' is written and must come back within the read budget. A
// device that echoes nothing, or other bytes, gives ERROR.
QString Diagnostics::testSerialPort() const
{
    if (m_serialPort.isEmpty() || m_serialPort == kNone)
        return kMissing;

    QSerialPort port;
    // A listed port is opened from its info. Any other name, such as the virtual port's full path,
    // is passed as a port name, which QSerialPort also accepts as a system location.
    const QSerialPortInfo info = serialPortInfo(m_serialPort);
    if (info.isNull())
        port.setPortName(m_serialPort);
    else
        port.setPort(info);
    port.setBaudRate(QSerialPort::Baud9600, QSerialPort::AllDirections);
    port.setDataBits(QSerialPort::Data8);
    port.setParity(QSerialPort::NoParity);
    port.setStopBits(QSerialPort::OneStop);
    port.setFlowControl(flowControl(m_serialFlowCtrl));
    if (!port.open(QIODevice::ReadWrite))
        return QString::fromLatin1(kCouldNotOpen);

    // The port closes itself when it goes out of scope, on every path below.
    if (port.write("A", 1) != 1)
        return QString::fromLatin1(kCouldNotWrite);
    if (!port.waitForBytesWritten(kWriteTimeoutMsec))
        return QString::fromLatin1(kWriteTimeout);

    QElapsedTimer budget;
    budget.start();
    // With nothing buffered, it waits only for what is left of the budget, e.g. 30 ms after 20 ms
    // have passed. A time-out continues so that the loop condition ends the loop. Data without an
    // 'A' is thrown away and the wait goes on.
    while (budget.elapsed() < kReadBudgetMsec) {
        if (port.bytesAvailable() == 0 && !port.waitForReadyRead(int(kReadBudgetMsec - budget.elapsed()))) {
            // A time-out ends the loop by itself; any other failure (device gone) would only spin.
            if (port.error() != QSerialPort::TimeoutError)
                break;
            continue;
        }
        if (port.readAll().contains('A'))
            return kOk;
    }
    return kError;
}

void Diagnostics::updateSerialPorts()
{
    // Short names from QSerialPortInfo, plus the virtual port's full path when that path exists.
    QStringList ports{kNone};
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        ports << info.portName();
    if (QFileInfo::exists(m_virtualPortPath))
        ports << m_virtualPortPath;
    // Compared as an ordered list; the signal fires only when the list changed.
    if (ports != m_serialPorts) {
        m_serialPorts = ports;
        emit serialPortsChanged();
    }
    // While ttyUSB0 is listed, every cycle selects it again, so a different choice only lasts
    // until the next check.
    if (m_serialPorts.contains(QStringLiteral("ttyUSB0")))
        setSerialPort(QStringLiteral("ttyUSB0"));
}

// Looks the port up by its short name; a name that is not listed gives a null info.
QSerialPortInfo Diagnostics::serialPortInfo(const QString& portName) const
{
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        if (info.portName() == portName)
            return info;
    }
    return {};
}

// Unlisted names, such as the virtual port path, get an empty description.
QString Diagnostics::serialPortDescr(const QString& portName) const
{
    const QSerialPortInfo info = serialPortInfo(portName);
    return info.isNull() ? QString() : info.description();
}

// propertyOffset skips QObject's own properties, and the type check keeps only the QString
// properties. Every result therefore lands in results under its property name, while serialPorts
// (a list) and serialFlowCtrl (an int) are left out. Computed results are read through their READ
// methods at this moment.
Diagnostics::Summary Diagnostics::summary(const QDateTime& now) const
{
    Summary s;
    s.deviceUid = m_deviceId;
    s.date = now.toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    const SAM* sam = m_validator.rfid()->sam();
    s.sam = sam ? sam->uid() : QStringLiteral("SAM not present");
    s.barcodeFirmware = m_validator.barcode()->firmware();
    s.rfidFirmware = m_validator.rfid()->firmware();
    s.boardFirmware = m_board.info().value(QStringLiteral("firmware")).toString();
    s.appVersion = QCoreApplication::applicationVersion();
    const QMetaObject* meta = metaObject();
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (property.userType() == QMetaType::QString)
            s.results.insert(QString::fromLatin1(property.name()), property.read(this).toString());
    }
    return s;
}

// Fixed layout: the identity block, then one line per kReportResults entry. A result missing from
// the hash prints as a blank value. Bundle and Image Version always print "<null>".
QString Diagnostics::reportText(const Summary& s)
{
    QStringList lines;
    lines << kSeparator << QStringLiteral(" DEVICE TEST REPORT") << kSeparator;
    lines << valueLine(" Device UID       ", s.deviceUid);
    lines << valueLine(" Date             ", s.date);
    lines << valueLine(" SAM              ", s.sam);
    lines << valueLine(" Barcode Firmware ", s.barcodeFirmware);
    lines << valueLine(" RFID Firmware    ", s.rfidFirmware);
    lines << valueLine(" Board Firmware   ", s.boardFirmware);
    lines << valueLine(" App Version      ", s.appVersion);
    lines << valueLine(" Bundle Version   ", QStringLiteral("<null>"));
    lines << valueLine(" Image Version    ", QStringLiteral("<null>"));
    lines << kSeparator;
    for (const ReportLine& line : kReportResults)
        lines << valueLine(QString::fromLatin1(line.label),
                           s.results.value(QString::fromLatin1(line.result)));
    lines << kSeparator;
    return lines.join(QLatin1Char('\n'));
}

// Fields in order: seven identity values, two empty placeholders, then the 26 kQrResults values.
// That makes 35 fields and 34 separators, and a reader splits them by position.
QString Diagnostics::qrPayload(const Summary& s)
{
    QStringList fields{s.deviceUid,     s.date,       s.sam,     s.barcodeFirmware, s.rfidFirmware,
                       s.boardFirmware, s.appVersion, QString(), QString()};
    for (const char* result : kQrResults)
        fields << s.results.value(QString::fromLatin1(result));
    // A separator inside a value would shift every later field.
    for (QString& field : fields)
        field.replace(QLatin1Char(';'), QLatin1Char(','));
    return fields.join(QLatin1Char(';'));
}

void Diagnostics::saveReport()
{
    // The same moment dates the report's contents and its file name, so the two agree.
    const QDateTime now = QDateTime::currentDateTime();
    const QString report = reportText(summary(now));
    const QString path =
        QStringLiteral("%1/%2_%3.txt")
            .arg(m_reportDir, QStringLiteral("TestReport"), now.toString(QStringLiteral("yyyyMMdd_hhmm")));
    // The report holds values from the services: each of its lines is cut in the log.
    QStringList logged = report.split(QLatin1Char('\n'));
    for (QString& line : logged)
        line = clipped(line);
    qInfo().noquote() << kTag + "\n" + logged.join(QLatin1Char('\n'));
    qInfo().noquote() << kTag + "Saving Diagnostics report to : " + path;

    // A regular file is written beside it and renamed over it: a report saved twice in a minute
    // replaces the first, and a power cut mid-write must leave that one whole. Something else in
    // its place (a device) cannot be replaced that way and is written as it is.
    const QFileInfo existing(path);
    // canonicalFilePath follows symlinks, so a link to a regular file is saved aside and renamed,
    // while a link to a device is written in place.
    const bool special = existing.exists() && !QFileInfo(existing.canonicalFilePath()).isFile();
    const QByteArray data = report.toUtf8();
    QString error;
    if (special) {
        QFile file(path);
        // A full disk shows only when the data leaves the buffer: check the write and the flush.
        const bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                             file.write(data) == data.size() && file.flush();
        if (!written)
            error = file.errorString();
        // Closing flushes once more, so an error that only shows at close still fails the save.
        file.close();
        if (written && file.error() != QFileDevice::NoError)
            error = file.errorString();
    } else {
        // Gives an empty string on success and the reason otherwise.
        error = manager::saveWhole(path, data);
    }
    if (!error.isEmpty()) {
        qCritical().noquote() << kTag + "ERROR: Could not save file : " + error;
        // The screen gets the outcome and a message to show in both cases.
        emit saveReportFinished(false, "Could not save Test Report\nERROR: " + error);
        return;
    }
    emit saveReportFinished(true, "Test report saved successfully:\n" + path);
}

// The payload uses the current time, so each call may show a different minute. The SVG has a
// border of 1 module and medium error correction. A failed encoding gives an empty string, and a
// success is returned as a data URL with the SVG text unencoded after the comma.
QString Diagnostics::generateQr() const
{
    const QString payload = qrPayload(summary(QDateTime::currentDateTime()));
    QrCodeGenerator generator;
    const QString svg = generator.generateSvgQr(payload, 1, qrcodegen::QrCode::Ecc::MEDIUM);
    if (svg.isEmpty())
        return {};
    return QStringLiteral("data:image/svg,") + svg;
}
