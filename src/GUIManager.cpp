/*
 * Drives the window's screen and message from three things: the validator's status, the vehicle's
 * ignition and the maintenance session. Each change to these runs setIdleScreen() or a timed
 * setScreen(), and when the screen timer expires it returns to that idle choice. Construction sets
 * up logging, configuration, the QML context, the broker connection and the signal wiring, in that
 * order; load() then loads the window, sets the language and records the start in the event log.
 * Configuration-backed properties read the configuration on every call, and onConfigChanged()
 * emits their change signals. Reader enabling is worked out in one place, applyReaderRule(), run
 * from a zero-interval single-shot timer.
 */
#include "GUIManager.h"

#include "Common/Config.h"
#include "Common/ImageCache.h"
#include "Common/LocalPicture.h"
#include "Common/Logger.h"
#include "GUIManagerLog.h"
#include "Model/Event.h"
#include "Model/IPv4.h"
#include "Model/Transaction.h"
#include "Model/ValidatorConfig.h"
#include "Peripheral/Connection.h"
#include "Peripheral/Ethernet.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QFileInfo>
#include <QJsonDocument>
#include <QQmlContext>
#include <QQuickStyle>
#include <QUrl>
#include <QtQml>

#include <csignal>

using guimanagerlog::critical;
using guimanagerlog::info;
using guimanagerlog::warn;
using manager::clipped;

namespace {
const QString kValidSound = QStringLiteral("/opt/tessel/kestrel/Valid.wav");
const QString kInvalidSound = QStringLiteral("/opt/tessel/kestrel/Invalid.wav");
const QString kTranslation = QStringLiteral(":/qml/translations/Kestrel_el_GR.qm");

// An address as anyone near the screen or the log may see it: the password, if any, as four
// dots, as the validator page shows it. Works on text, so that an address too broken to parse
// is masked as well: the password is what follows the first colon of the authority up to its
// last "@".
QString maskedUrl(const QString& text)
{
    const int scheme = text.indexOf("://");
    if (scheme < 0)
        return text;
    const int start = scheme + 3;
    int end = text.size();
    // The authority ends at the first '/', '?' or '#' after the scheme, so an '@' in the path or
    // query is never taken for the one before the host.
    for (const QChar stop : {QChar('/'), QChar('?'), QChar('#')}) {
        const int i = text.indexOf(stop, start);
        if (i >= 0 && i < end)
            end = i;
    }
    // The last '@' of the authority is used, so a password that itself holds '@' is still masked
    // whole.
    const int at = text.lastIndexOf('@', end - 1);
    const int colon = text.indexOf(':', start);
    if (at < start || colon < 0 || colon >= at || colon + 1 == at)
        return text;
    return text.left(colon + 1) + QStringLiteral("\u2022\u2022\u2022\u2022") + text.mid(at);
}

// With no event-log path the session keeps its own default state file; otherwise "login.ini" sits
// in the event log's directory.
QString loginStateFile(const QString& eventLogFile)
{
    return eventLogFile.isEmpty() ? SessionManager::defaultStateFile()
                                  : QFileInfo(eventLogFile).absolutePath() + "/login.ini";
}

// The serial number typed where its own file cannot be written: beside the event log, in the data
// directory (-d) on a device.
QString keptDeviceIdFile(const QString& eventLogFile)
{
    // An empty event-log path stands for the event log's default file, so the side file then lands
    // beside the executable.
    return QFileInfo(eventLogFile.isEmpty() ? EventManager::defaultFilename() : eventLogFile).absolutePath() +
           "/deviceid";
}

// A trial of broker settings changed over the broker, kept beside the event log.
QString trialStateFile(const QString& eventLogFile)
{
    return QFileInfo(eventLogFile.isEmpty() ? EventManager::defaultFilename() : eventLogFile).absolutePath() +
           "/connection-trial.json";
}

// Values go through QVariant::toString(), so one with no string form, such as a list or a nested
// map, shows as empty text.
QString mapText(const QVariantMap& map)
{
    QString text = "QMap(";
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        text += "(" + it.key() + ", " + it.value().toString() + ")";
    return text + ")";
}
} // namespace

// Keys take the form "section/name". onConfigChanged() reacts to any key under "log" or "mqtt" as
// a whole, and to the "gui" keys one by one.
const QVariantMap GUIManager::Defaults = {
    {"log/level", 2},
    {"log/syslog", true},
    {"log/stderr", true},
    {"log/color", false},
    {"mqtt/host", QString("localhost")},
    {"mqtt/port", 1883},
    {"mqtt/username", QString()},
    {"mqtt/password", QString()},
    {"mqtt/base", QString("tessel/ui")},
    {"gui/settingsPin", QString("4826")},
    {"gui/showCursor", true},
    {"gui/deviceId", QString("/etc/serialnumber")},
    {"gui/locale", QString("el_GR")},
    {"gui/displayOffMin", 3},
    {"gui/shutdownDelaySec", 60},
    {"gui/showErrorDesc", false},
    {"gui/screenSaverBg", QString("black")},
    {"gui/screenSaverImg", QString("qrc:/qml/images/Icons/tessel.png")},
    {"gui/animSwitchSec", 0},
    {"gui/highVisibility", false},
    {"topics/barcode", QString("tessel/barcode")},
    {"topics/zuv", QString("tessel/zuv")},
    {"topics/board", QString("tessel/board")},
    {"topics/inspector", QString("tessel/inspector")},
    {"topics/network", QString("tessel/network")},
    {"topics/device", QString("tessel/device")},
};

// Each topic is read from the configuration once, here; onConfigChanged() has no branch for the
// "topics" keys. An empty eventLogFile places the event log at its default path, and the login,
// serial-number and trial files beside it.
GUIManager::GUIManager(Config& config, const QString& eventLogFile, QObject* parent)
    : QObject(parent), m_deviceId(config, keptDeviceIdFile(eventLogFile)), m_config(config),
      m_validator(m_mqtt, config.get("topics/zuv").toString(), nullptr),
      m_board(m_mqtt, config.get("topics/board").toString(), nullptr),
      m_inspector(m_mqtt, config.get("topics/inspector").toString(), nullptr),
      m_network(m_mqtt, config.get("topics/network").toString(), nullptr),
      m_update(m_mqtt, config.get("topics/device").toString(), nullptr),
      m_clock(m_mqtt, config.get("topics/device").toString(), nullptr),
      m_session(config, loginStateFile(eventLogFile)),
      m_eventLog(config, eventLogFile.isEmpty() ? EventManager::defaultFilename() : eventLogFile),
      m_diagnostics(m_deviceId.value(), m_board, m_network, m_validator),
      m_remote(config, m_mqtt, m_session, trialStateFile(eventLogFile))
{
    m_qmlContext = m_engine.rootContext();
    // Their durations are promises to the passenger (3000 ms results) and to the technician
    // (the display-off minutes): a coarse timer may be 5 % off either way.
    m_screenTimer.setSingleShot(true);
    m_screenTimer.setTimerType(Qt::PreciseTimer);
    m_displayOffTimer.setSingleShot(true);
    m_displayOffTimer.setTimerType(Qt::PreciseTimer);
    // A zero-interval single shot: starting it again while it is pending only re-arms it. Every
    // scheduleReaderRule() made within one pass of the event loop therefore ends in a single
    // applyReaderRule().
    m_readerTimer.setSingleShot(true);
    m_readerTimer.setInterval(0);

    connect(&m_deviceId, &DeviceId::changed, this, &GUIManager::deviceIdChanged);
    connect(&m_deviceId, &DeviceId::saveFailed, this, &GUIManager::errorOccured);
    // Both connections are made first, so a change or a failed save reported by start() already
    // reaches the window.
    m_deviceId.start();
    // Logging is configured before the default-PIN warning below, so that warning already follows
    // the configured level and outputs.
    initLog();
    // Once, at start: the shipped PIN is printed in every manual.
    if (m_session.defaultPin())
        warn("WARN: The settings PIN is the shipped default: set your own (gui/settingsPin)");
    initConfig();
    initQml();
    initMqtt();
    initManagers();
}

GUIManager::~GUIManager()
{
    // load() hands this object to the window as a child; the engine member deletes the window
    // before this object is gone, which must not delete us a second time.
    setParent(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Set-up

void GUIManager::initLog()
{
    // Runs again from onConfigChanged() whenever any "log/" key changes, so a new level or output
    // takes effect without a restart.
    manager::Logger* logger = manager::Logger::instance();
    logger->setLevel(m_config.get("log/level").toInt());
    logger->setStderr(m_config.get("log/stderr").toBool());
    logger->setSyslog(m_config.get("log/syslog").toBool());
    logger->setColor(m_config.get("log/color").toBool());
}

void GUIManager::initConfig()
{
    connect(&m_config, &Config::configChanged, this, &GUIManager::onConfigChanged);
    connect(&m_config, &Config::configFileChanged, this, &GUIManager::onConfigFileChanged);
    m_config.print();
}

void GUIManager::initQml()
{
    QQuickStyle::setStyle("Material");
    info("QtQuick Style name is : " + QQuickStyle::name());
    // The engine takes ownership of each provider; the raw pointer is kept only so the cache can
    // be warmed below.
    auto* images = new ImageCache;
    m_engine.addImageProvider(ImageCache::kName, images);
    m_engine.addImageProvider(LocalPicture::kName, new LocalPicture);
    // The pictures of the first screen and of the result pages made with it, in the order the window
    // asks for them: decoded on a worker while the window loads, not on this thread before its first
    // frame.
    // The high-visibility pages have white symbols, dark ones on the warning's amber.
    const bool hv = m_config.get("gui/highVisibility").toBool();
    const QString symbols = hv ? "-white.png" : ".png";
    const QString warnings = hv ? "-dark.png" : ".png";
    images->warm({"qml/images/Badges/gr.png", "qml/images/Symbols/valid" + symbols,
                  "qml/images/Symbols/invalid" + symbols, "qml/images/Symbols/warning" + warnings,
                  "qml/images/Symbols/retry" + warnings, "qml/images/background.ppm",
                  "qml/images/Badges/uk.png"});

    qmlRegisterType<Transaction>("com.tessel.ticketing.transaction", 1, 0, "Transaction");
    qmlRegisterType<manager::Connection>("com.tessel.network.connection", 1, 0, "Connection");
    qmlRegisterType<IPv4>("com.tessel.network.ipv4", 1, 0, "IPv4");

    // These must be set before load() loads the window, or its first bindings would read undefined
    // names.
    m_qmlContext->setContextProperty("manager", this);
    m_qmlContext->setContextProperty("board", &m_board);
    m_qmlContext->setContextProperty("inspector", &m_inspector);
    {
        // The window starts with the map of an empty transaction, so "transaction" is a map even
        // before the first ticket.
        Transaction empty;
        m_qmlContext->setContextProperty("transaction", empty.toMap());
    }
    m_qmlContext->setContextProperty("eventLogManager", &m_eventLog);
    m_qmlContext->setContextProperty("network", &m_network);
    m_qmlContext->setContextProperty("validatorManager", &m_validator);

    connect(&m_screenTimer, &QTimer::timeout, this, &GUIManager::onScreenTimeout);

    // Busy for 10 s: if nothing has chosen a screen by then, onScreenTimeout() runs
    // setIdleScreen().
    setScreen("Busy", 10000);
    setTranslatedMessage(QT_TR_NOOP("Initializing"));
    setShowCursor(m_config.get("gui/showCursor").toBool());
}

void GUIManager::initManagers()
{
    connect(&m_validator, &manager::Validator::statusChanged, this, &GUIManager::onValidatorStatusChanged);
    connect(&m_validator, &manager::Validator::cardDetected, this,
            [](const QString& uid, const QString& type) {
                warn(QString("Validator card detected : uid=%1, type=%2").arg(clipped(uid), clipped(type)));
            });
    connect(&m_validator, &manager::Validator::cardRemoved, this, [] { warn("Validator card removed"); });
    // A retry is only logged during a maintenance session or with the ignition off; otherwise the
    // invalid sound plays and the retry page shows for 3 s.
    connect(&m_validator, &manager::Validator::cardRetry, this, [this] {
        warn("Validator card retry");
        if (m_session.sessionActive() || !m_board.ignition())
            return;
        playSound(kInvalidSound);
        setScreen("Retry", 3000);
    });
    connect(&m_validator, &manager::Validator::reasonChanged, this, &GUIManager::onValidatorReasonChanged);
    // Direct: the transaction lives only for the emission.
    connect(&m_validator, &manager::Validator::ticketValidated, this, &GUIManager::onTicketValidated,
            Qt::DirectConnection);
    connect(&m_validator, &manager::Validator::maintenanceBarcodeScanned, this,
            &GUIManager::onMaintenanceBarcodeScanned);
    connect(&m_board, &manager::Board::ignitionChanged, this, &GUIManager::onIgnitionChanged);
    connect(&m_board, &manager::Board::delayShutdownForChanged, this, &GUIManager::updateBoardShutdownDelay);
    connect(&m_session, &SessionManager::accessGranted, this, &GUIManager::settingsAccessGranted);
    connect(&m_session, &SessionManager::accessDenied, this, &GUIManager::settingsAccessDenied);
    // When the session expires, the idle choice runs again and replaces whatever the session had
    // shown.
    connect(&m_session, &SessionManager::expired, this, &GUIManager::setIdleScreen);
    connect(&m_session, &SessionManager::sessionActiveChanged, this, &GUIManager::onSessionActiveChanged);
    connect(&m_session, &SessionManager::loginWaitSecsChanged, this, &GUIManager::loginWaitSecsChanged);
    connect(&m_session, &SessionManager::lockedOut, this, &GUIManager::onLockedOut);
    connect(&m_remote, &RemoteInterface::connectionRolledBack, this, &GUIManager::onConnectionRolledBack);
    connect(&m_validator, &manager::Validator::readersReported, &m_remote, &RemoteInterface::serviceHeard);
    connect(&m_remote, &RemoteInterface::connected, this,
            [this] { setTranslatedMessage(QT_TR_NOOP("Connected")); });
    // showOutOfOrder() switches to the out-of-order page as a side effect; the message is set only
    // when that switch was allowed.
    connect(&m_remote, &RemoteInterface::disconnected, this, [this] {
        if (showOutOfOrder())
            setTranslatedMessage(QT_TR_NOOP("Disconnected"));
    });
    connect(&m_session, &SessionManager::lockoutEnded, &m_remote, &RemoteInterface::publishStatus);
    connect(&m_session, &SessionManager::defaultPinChanged, this, [this] {
        m_remote.publishStatus();
        emit defaultPinChanged();
    });
    connect(&m_displayOffTimer, &QTimer::timeout, this, &GUIManager::onDisplayOffTimeout);
    // Each screen change also decides whether the display-off countdown runs; see
    // onScreenChanged().
    connect(this, &GUIManager::screenChanged, this, &GUIManager::onScreenChanged);
    connect(&m_inspector, &manager::Inspector::systemRebootStarted, this, [this] {
        setScreen("Busy", 30000);
        setTranslatedMessage(QT_TR_NOOP("Rebooting"));
    });
    connect(&m_inspector, &manager::Inspector::systemShutdownStarted, this, [this] {
        setScreen("Busy", 30000);
        setTranslatedMessage(QT_TR_NOOP("Shutting down"));
    });

    // The readers follow one rule, applied again whenever one of its inputs changes, on every
    // report of the readers (one that disagrees is asked again) and on every connection (a
    // request made while the broker was away went nowhere).
    connect(&m_readerTimer, &QTimer::timeout, this, &GUIManager::applyReaderRule);
    connect(this, &GUIManager::screenChanged, this, &GUIManager::scheduleReaderRule);
    connect(&m_validator, &manager::Validator::statusChanged, this, &GUIManager::scheduleReaderRule);
    connect(&m_validator, &manager::Validator::readersReported, this, &GUIManager::scheduleReaderRule);
    connect(&m_board, &manager::Board::ignitionChanged, this, &GUIManager::scheduleReaderRule);
    connect(&m_mqtt, &manager::MqttClient::connected, this, &GUIManager::scheduleReaderRule);
}

void GUIManager::load()
{
    // The context properties set in initQml() must already exist here. Parenting this object to
    // the first root object ties it to the window; the destructor undoes this.
    m_engine.load(QUrl("qrc:/qml/main.qml"));
    if (!m_engine.rootObjects().isEmpty())
        setParent(m_engine.rootObjects().first());
    // This runs after the window has loaded, so the retranslation inside setLanguage() reaches
    // bindings that already exist.
    setLanguage(m_config.get("gui/locale").toString());
    m_eventLog.push(new Event("General", Event::ApplicationStarted, QString(), QDateTime::currentDateTime()));
}

void GUIManager::setLanguage(const QString& name)
{
    // An unchanged name returns at once. A failed load or install returns before m_language is
    // set, so a later call with the same name tries again.
    if (name == m_language)
        return;
    info("Language changed : " + clipped(name));
    if (m_translator.isEmpty()) {
        info("Loading translation file : " + kTranslation);
        if (!m_translator.load(kTranslation)) {
            critical("ERROR: Failed to load translation file");
            return;
        }
    }
    // Any locale whose language is English, such as "en_GB", removes the translator, so the source
    // texts show; any other language installs the one translation file.
    const QLocale locale(name);
    if (locale.language() == QLocale::English) {
        QCoreApplication::removeTranslator(&m_translator);
    } else if (!QCoreApplication::installTranslator(&m_translator)) {
        critical("ERROR: Failed to install translator");
        return;
    }
    QLocale::setDefault(locale);
    m_language = name;
    // m_language is set before the configuration is written. If that write comes back through
    // onConfigChanged(), setLanguage() sees the same name and returns.
    m_config.set("gui/locale", name);
    // Every binding of the window runs again, so every qsTr() there fetches its text anew.
    m_engine.retranslate();
    emit languageChanged();
    // Texts made here, not in the window, are made again in the new language.
    if (m_messageSource)
        setTranslatedMessage(m_messageSource);
    // The last ticket's map is rebuilt from its stored data under the new default locale.
    if (!m_lastTransaction.isEmpty())
        m_qmlContext->setContextProperty("transaction", Transaction(m_lastTransaction).toMap());
}

void GUIManager::setMessage(const QString& text)
{
    // A plain text drops the translatable source, so a later language change will not replace this
    // text.
    m_messageSource = nullptr;
    if (text == m_message)
        return;
    m_message = text;
    emit messageChanged();
}

void GUIManager::setTranslatedMessage(const char* source)
{
    // The source is stored after setMessage(), because setMessage() clears it.
    setMessage(tr(source));
    m_messageSource = source;
}

// ---------------------------------------------------------------------------------------------
// Configuration-backed properties: the change signal comes from the configuration reaction.

bool GUIManager::showCursor() const
{
    return m_config.get("gui/showCursor").toBool();
}

void GUIManager::setShowCursor(bool value)
{
    // The configuration is written only on a real change. The change signal then arrives through
    // onConfigChanged(), not from here; the other setters below work the same way.
    if (value != showCursor())
        m_config.set("gui/showCursor", value);
}

bool GUIManager::showErrorDesc() const
{
    return m_config.get("gui/showErrorDesc").toBool();
}

void GUIManager::setShowErrorDesc(bool value)
{
    if (value != showErrorDesc())
        m_config.set("gui/showErrorDesc", value);
}

int GUIManager::displayOffMin() const
{
    return m_config.get("gui/displayOffMin").toInt();
}

void GUIManager::setDisplayOffMin(int value)
{
    if (value != displayOffMin())
        m_config.set("gui/displayOffMin", value);
}

int GUIManager::shutdownDelaySec() const
{
    return m_config.get("gui/shutdownDelaySec").toInt();
}

void GUIManager::setShutdownDelaySec(int value)
{
    if (value != shutdownDelaySec())
        m_config.set("gui/shutdownDelaySec", value);
}

QColor GUIManager::screenSaverBg() const
{
    // An unknown colour name gives an invalid QColor.
    return QColor(m_config.get("gui/screenSaverBg").toString());
}

QString GUIManager::screenSaverImg() const
{
    return LocalPicture::source(m_config.get("gui/screenSaverImg").toString());
}

int GUIManager::animSwitchSec() const
{
    return m_config.get("gui/animSwitchSec").toInt();
}

void GUIManager::setAnimSwitchSec(int value)
{
    if (value != animSwitchSec())
        m_config.set("gui/animSwitchSec", value);
}

bool GUIManager::highVisibility() const
{
    return m_config.get("gui/highVisibility").toBool();
}

void GUIManager::setHighVisibility(bool value)
{
    if (value != highVisibility())
        m_config.set("gui/highVisibility", value);
}

// ---------------------------------------------------------------------------------------------
// Screens and timers

void GUIManager::setScreen(const QString& name)
{
    // Without a timeout the same name returns early and leaves any running timer alone. A new name
    // stops the timer, so the screen stays until something else changes it.
    if (name == m_screen)
        return;
    info("Setting screen : " + clipped(name));
    m_screen = name;
    m_screenTimer.stop();
    emit screenChanged();
}

void GUIManager::setScreen(const QString& value, int timeout)
{
    info(QString("Setting screen : %1 (timeout=%2 msec)").arg(value).arg(timeout));
    // The timer is always restarted and screenChanged() is always emitted, even for the same
    // screen. A second valid ticket during the "Valid" page therefore gets a full 3 s again.
    m_screenTimer.start(timeout);
    m_screen = value;
    emit screenChanged();
}

void GUIManager::onScreenTimeout()
{
    info("Screen timeout : " + m_screen);
    if (m_screen == "Login")
        leaveLogin();
    else
        setIdleScreen();
}

void GUIManager::leaveLogin()
{
    // setIdleScreen() keeps the login when the validator status falls through to the out-of-order
    // case, because showOutOfOrder() refuses to replace "Login".
    setIdleScreen();
    // The out-of-order screen refuses to replace the login, so that a broker hiccup does not
    // pull the PIN pad away; leaving the login on purpose must still work with the validator down.
    if (m_screen != "Login" || m_session.sessionActive())
        return;
    // Reached only when the login is still showing and no session is active. This call to
    // setScreen() has no timeout, so the page it sets stays.
    if (m_board.ignition()) {
        setScreen("OutOfOrder");
        setMessage(validatorReason());
    } else {
        setScreen("ScreenSaver");
    }
}

QString GUIManager::validatorReason() const
{
    // The reason code alone, or the code and then the reason text on a second line when
    // gui/showErrorDesc is on.
    QString text = m_validator.reasonCode();
    if (showErrorDesc())
        text += "\n" + m_validator.reason();
    return text;
}

void GUIManager::showScreenSaver()
{
    // The vehicle is off and the system shuts down soon: nobody is served meanwhile.
    setScreen("ScreenSaver");
}

void GUIManager::setIdleScreen()
{
    // Stopped first, so that a pending timeout cannot later override the choice made here.
    m_screenTimer.stop();
    // The checks run in priority order: ignition off, then no serial number, then an active
    // session, then the validator's status.
    if (!m_board.ignition()) {
        showScreenSaver();
        return;
    }
    if (deviceId().isEmpty()) {
        setScreen("InitPage");
        return;
    }
    // During a session the current screen, such as the settings, is left as it is.
    if (m_session.sessionActive())
        return;
    const QString status = m_validator.status();
    if (status == "init") {
        setScreen("Busy");
        setTranslatedMessage(QT_TR_NOOP("Please Wait"));
    } else if (status == "out-of-service") {
        setScreen("OutOfService");
    } else if (status == "online" || status == "degraded") {
        setScreen("ScanScreens");
    } else {
        // This covers every status other than init, out-of-service, online and degraded, including
        // an empty one.
        setOutOfOrderScreen(validatorReason());
    }
}

void GUIManager::setOutOfOrderScreen(const QString& message)
{
    if (showOutOfOrder())
        setMessage(message);
}

// This method has a side effect: it switches to "OutOfOrder" and returns true, or changes nothing
// and returns false, so the caller sets a message only after a real switch.
bool GUIManager::showOutOfOrder()
{
    // The serial-number entry, like the PIN pad, must not be pulled away by a broker hiccup.
    if (m_screen == "Login" || deviceId().isEmpty() || !m_board.ignition() || m_session.sessionActive())
        return false;
    setScreen("OutOfOrder");
    return true;
}

// A toggle. During a session it opens the settings; from the login it leaves the login; from
// anywhere else it opens the login for 15 s.
void GUIManager::setMaintenanceScreen()
{
    if (m_session.sessionActive())
        setScreen("Settings");
    else if (m_screen == "Login")
        leaveLogin();
    else
        setScreen("Login", 15000);
}

void GUIManager::onValidatorStatusChanged()
{
    info("Validator status changed : " + clipped(m_validator.status()));
    setIdleScreen();
}

void GUIManager::onValidatorReasonChanged()
{
    warn("Validator reason changed : " + clipped(m_validator.reasonCode()) + " " +
         clipped(m_validator.reason()));
    // While the status is "init", the "Please Wait" message from setIdleScreen() stays.
    if (m_validator.status() != "init")
        setMessage(validatorReason());
}

void GUIManager::onTicketValidated(const Transaction& transaction)
{
    const QVariantMap map = transaction.toMap();
    warn("Validator ticket validated : " + QString::number(int(transaction.type())));
    warn(QString("Valid : ") + (transaction.valid() ? "true" : "false"));
    warn("Contents : " + clipped(mapText(map)));
    // The map and the stored data are updated even during a session or with the ignition off; only
    // the sound and the result page are skipped then.
    m_qmlContext->setContextProperty("transaction", map);
    m_lastTransaction = transaction.data();
    if (m_session.sessionActive() || !m_board.ignition())
        return;
    if (transaction.valid()) {
        playSound(kValidSound);
        setScreen("Valid", 3000);
    } else if (transaction.denyReasonId() == 103 || transaction.denyReasonId() == 207) {
        playSound(kInvalidSound);
        setScreen("AlreadyValid", 3000);
    } else {
        playSound(kInvalidSound);
        setScreen("Invalid", 3000);
    }
}

void GUIManager::onIgnitionChanged()
{
    if (m_board.ignition()) {
        m_eventLog.push(new Event("Board", Event::IgnitionOn, QString(), QDateTime::currentDateTime()));
        // Ignition back on cancels a shutdown that ignition off scheduled.
        m_inspector.abortShutdown();
        setIdleScreen();
    } else {
        m_eventLog.push(new Event("Board", Event::IgnitionOff, QString(), QDateTime::currentDateTime()));
        m_session.logoutRequest();
        // Ignition off ends any maintenance session and schedules a shutdown gui/shutdownDelaySec
        // seconds later.
        m_inspector.scheduleShutdown(shutdownDelaySec());
        showScreenSaver();
    }
}

void GUIManager::onScreenChanged()
{
    const int minutes = displayOffMin();
    // A value of 0 turns the whole feature off: no countdown, and the display is not switched back
    // on either.
    if (minutes == 0)
        return;
    if (m_screen == "OutOfOrder" || m_screen == "OutOfService") {
        info(QString("Staring Display OFF timer : %1 min(s)").arg(minutes));
        // The countdown runs only on the out-of-order and out-of-service pages; for example, 3
        // minutes is 180000 ms.
        m_displayOffTimer.start(minutes * 60000);
        return;
    }
    if (m_displayOffTimer.isActive()) {
        info("Stopping Display OFF timer.");
        m_displayOffTimer.stop();
    }
    // Any other screen stops the countdown and powers the display back on if it had been turned
    // off.
    if (!m_board.peripheralPower("display")) {
        info("Turning on Display.");
        m_board.setPeripheralPower("display", true);
    }
}

void GUIManager::onDisplayOffTimeout()
{
    warn("WARN: Turning off Display due to inactivity.");
    m_board.setPeripheralPower("display", false);
}

void GUIManager::onSessionActiveChanged()
{
    // One clock reading for the stamp and the text, so the two never disagree.
    const QDateTime stamp = QDateTime::currentDateTime();
    const QString now = stamp.toString(Qt::TextDate);
    if (!m_session.sessionActive()) {
        // A pop-up left open needs nothing any more; the settings go with the screen.
        m_readerPopups = ReaderRule::NoPopup;
        setIdleScreen();
        m_eventLog.push(
            new EventLogout("General", Event::MaintenanceLogout, QString("Date : %4").arg(now), stamp));
    } else {
        const User user = m_session.user();
        m_eventLog.push(new EventLogin("General", Event::MaintenanceLogin,
                                       QString("User ID : %1\nFirst name : %2\nLast name : %3\nDate : %4")
                                           .arg(user.id)
                                           .arg(user.name, user.surname, now),
                                       stamp));
    }
    m_remote.publishStatus();
    scheduleReaderRule();
    emit sessionActiveChanged();
}

void GUIManager::setReaderPopup(const QString& popup, bool open)
{
    // An unknown name maps to NoPopup and is refused with a warning.
    const ReaderRule::Popup flag = ReaderRule::popupNamed(popup);
    if (flag == ReaderRule::NoPopup) {
        warn("WARN: Unknown reader pop-up : " + clipped(popup));
        return;
    }
    // A pop-up that opens once the session has ended asks for nothing.
    if (open && !m_session.sessionActive())
        return;
    // The pop-ups form a bit mask. For example, with a mask of 0, opening a pop-up whose flag is 2
    // gives 2, and closing it gives 0 again. An unchanged mask schedules nothing.
    const int popups = open ? (m_readerPopups | flag) : (m_readerPopups & ~flag);
    if (popups == m_readerPopups)
        return;
    m_readerPopups = popups;
    scheduleReaderRule();
}

void GUIManager::scheduleReaderRule()
{
    m_readerTimer.start();
}

void GUIManager::applyReaderRule()
{
    ReaderRule::Situation situation;
    situation.sessionActive = m_session.sessionActive();
    situation.ignition = m_board.ignition();
    situation.screen = m_screen;
    situation.status = m_validator.status();
    situation.popups = m_readerPopups;
    // Each input is read at the moment the timer fires, so several changes made within one pass of
    // the event loop are judged together.
    const ReaderRule::Readers wanted = ReaderRule::wanted(situation);
    // Each asks the reader only when its last report, or a request on its way, disagrees.
    if (wanted.rfid)
        m_validator.enableRfid();
    else
        m_validator.disableRfid();
    if (wanted.barcode)
        m_validator.enableBarcode();
    else
        m_validator.disableBarcode();
}

void GUIManager::onLockedOut(int wrongPins, int seconds)
{
    const QDateTime stamp = QDateTime::currentDateTime();
    m_eventLog.push(new Event("General", Event::MaintenanceLockout,
                              QString("Wrong PINs : %1\nLocked for : %2 s\nDate : %3")
                                  .arg(wrongPins)
                                  .arg(seconds)
                                  .arg(stamp.toString(Qt::TextDate)),
                              stamp));
    m_remote.publishStatus();
}

void GUIManager::onConnectionRolledBack(const QStringList& keys)
{
    const QDateTime stamp = QDateTime::currentDateTime();
    // The integer division drops the remainder; for example, 90500 ms is written as 90 s.
    m_eventLog.push(new Event("General", Event::RemoteConfigRolledBack,
                              QString("Not proved within %1 s\nRestored : %2\nDate : %3")
                                  .arg(ConnectionTrial::kTrialMs / 1000)
                                  .arg(keys.join(", "), stamp.toString(Qt::TextDate)),
                              stamp));
}

void GUIManager::settingsLoginRequest(const QString& pin)
{
    m_session.loginRequest(pin);
}

void GUIManager::settingsLogoutRequest()
{
    m_session.logoutRequest();
}

void GUIManager::shutdownRequest()
{
    // Should the system still be running after 30 s, the screen timeout returns to the idle
    // choice.
    setScreen("Busy", 30000);
    setTranslatedMessage(QT_TR_NOOP("Shutting down"));
    m_inspector.systemShutdown();
}

void GUIManager::rebootRequest()
{
    setScreen("Busy", 30000);
    setTranslatedMessage(QT_TR_NOOP("Rebooting"));
    m_inspector.systemReboot();
}

void GUIManager::exitRequest()
{
    setScreen("Busy", 30000);
    setTranslatedMessage(QT_TR_NOOP("Exiting"));
    // The loop ends after two seconds, which leaves the window time to show the "Exiting" page
    // first.
    QTimer::singleShot(2000, qApp, [] { QCoreApplication::exit(0); });
}

void GUIManager::exitOnSignal(int signal)
{
    // Only SIGTERM and SIGINT have names; any other number is logged as "signal N".
    const QString name = signal == SIGTERM  ? QStringLiteral("SIGTERM")
                         : signal == SIGINT ? QStringLiteral("SIGINT")
                                            : QString("signal %1").arg(signal);
    // A first signal exits through exitRequest() and its two-second delay; a second signal while
    // that delay runs exits at once.
    if (m_exitingOnSignal) {
        info(name + " again : exiting now");
        QCoreApplication::exit(0);
        return;
    }
    m_exitingOnSignal = true;
    info("Exiting on " + name);
    exitRequest();
}

void GUIManager::playSound(const QString& file)
{
    m_inspector.audioPlay(file);
}

// ---------------------------------------------------------------------------------------------
// Remote interface and configuration reactions

void GUIManager::initMqtt()
{
    // Runs at construction and again whenever any "mqtt/" key changes.
    m_remote.initMqtt();
    setTranslatedMessage(QT_TR_NOOP("Connecting"));
}

void GUIManager::onConfigChanged(const QVariantMap& changes)
{
    qDebug().noquote()
        << "[GUIManager] Config changed : " +
               clipped(QJsonDocument(QJsonObject::fromVariantMap(Config::loggable(changes))).toJson());
    // One notification may carry several keys (a file edit, a remote set): each is acted on.
    const auto has = [&changes](const char* key) { return changes.contains(QLatin1String(key)); };
    // A key counts only when a name follows the section and its slash: "log/level" is in "log",
    // but "log/" and "logger/x" are not.
    const auto anyIn = [&changes](const QString& section) {
        for (auto it = changes.constBegin(); it != changes.constEnd(); ++it)
            if (it.key().startsWith(section + "/") && it.key().size() > section.size() + 1)
                return true;
        return false;
    };
    if (has("gui/deviceId")) {
        info("Device id changed. Re-loading");
        m_deviceId.load();
    }
    if (has("gui/showCursor")) {
        info(QString("Cursor changed : ") + (showCursor() ? "visible" : "hidden"));
        emit showCursorChanged();
    }
    if (has("gui/displayOffMin")) {
        info(QString("Display OFF interval changed : %1 min(s)").arg(displayOffMin()));
        emit displayOffMinChanged();
    }
    if (has("gui/shutdownDelaySec")) {
        info(QString("Shutdown delay changed : %1 sec(s)").arg(shutdownDelaySec()));
        // The board delay is brought in line before the window hears of the new value.
        updateBoardShutdownDelay();
        emit shutdownDelaySecChanged();
    }
    // When this change came from setLanguage() itself, m_language already matches and the call
    // returns at once.
    if (has("gui/locale"))
        setLanguage(changes.value("gui/locale").toString());
    if (has("gui/showErrorDesc")) {
        info(QString("Show Error description changed : ") + (showErrorDesc() ? "YES" : "NO"));
        // The current message is rebuilt at once, with or without the description.
        setMessage(validatorReason());
        emit showErrorDescChanged();
    }
    if (has("gui/screenSaverBg")) {
        info("Screen-saver background changed : " + clipped(changes.value("gui/screenSaverBg").toString()));
        emit screenSaverBgChanged();
    }
    if (has("gui/screenSaverImg")) {
        info("Screen-saver image changed : " + clipped(changes.value("gui/screenSaverImg").toString()));
        emit screenSaverImgChanged();
    }
    if (has("gui/animSwitchSec")) {
        info("GIFs animation changed : " + clipped(changes.value("gui/animSwitchSec").toString()) +
             " msec(s)");
        emit animSwitchSecChanged();
    }
    if (has("gui/highVisibility")) {
        info(QString("High visibility changed : ") + (highVisibility() ? "on" : "off"));
        emit highVisibilityChanged();
    }
    if (anyIn("log")) {
        info("Log configuration changed. Applying.");
        initLog();
    }
    if (anyIn("mqtt")) {
        info("MQTT configuration changed. Applying.");
        initMqtt();
    }
    // The configuration is published after every notification, including ones that have no branch
    // above.
    m_remote.publishConfig();
}

void GUIManager::onConfigFileChanged()
{
    warn("WARN: Configuration file changed!");
    m_config.print();
}

void GUIManager::setDeviceId(const QString& id)
{
    m_deviceId.set(id);
}

void GUIManager::saveDeviceIdRequest(const QString& deviceId)
{
    m_deviceId.saveRequest(deviceId);
    // The idle choice runs again, which leaves the serial-number page once deviceId() is no longer
    // empty.
    setIdleScreen();
}

void GUIManager::updateBoardShutdownDelay()
{
    // The board is asked to keep power for 60 s longer than the shutdown that onIgnitionChanged()
    // schedules. For example, 60 gives 120; an equal current value skips both the write and the
    // warning.
    const int target = shutdownDelaySec() + 60;
    const int current = m_board.delayShutdownFor();
    if (current == target)
        return;
    warn(QString("WARN: Updating board shutdown delay to : %1 sec(s) (prev=%2)").arg(target).arg(current));
    m_board.setDelayShutdownFor(target);
}

void GUIManager::onMaintenanceBarcodeScanned(const QJsonObject& object)
{
    info("Maintenance Barcode scanned");
    // Barcodes scanned outside a maintenance session change nothing.
    if (!m_session.sessionActive()) {
        warn("WARN: Maintenance session is not active. Ignoring.");
        return;
    }
    QStringList applied;
    if (object.contains("validator")) {
        const QString text = object.value("validator").toObject().value("obc").toString();
        const QUrl url(text);
        // A missing "obc" gives empty text, and an empty QUrl is never valid, so it only produces
        // the warning.
        if (!url.isValid()) {
            warn("WARN: OBC URL is not valid : " + clipped(maskedUrl(text)));
        } else {
            info("Applying Validator configuration");
            applied << QString("OBC : %1").arg(maskedUrl(url.toString()));
            m_validator.config()->setObuUrl(url);
            m_validator.saveConfig();
        }
    }
    const QJsonObject network = object.value("network").toObject();
    if (network.contains("eth0")) {
        const QJsonObject eth0 = network.value("eth0").toObject();
        manager::Ethernet* ethernet = m_network.ethernet();
        // The eth0 part applies only when the active interface is "eth0"; otherwise it is dropped
        // with a warning.
        if (ethernet->interface() != "eth0") {
            warn("WARN: Active ethernet interface is not 'eth0' : " + clipped(ethernet->interface()));
        } else {
            const QString method = eth0.value("method").toString();
            const QString address = eth0.value("address").toString();
            const QString netmask = eth0.value("netmask").toString();
            const QString gateway = eth0.value("gateway").toString();
            const QString dns0 = eth0.value("dns0").toString();
            const QString dns1 = eth0.value("dns1").toString();
            // The values are recorded as received, even when the method is not "manual" and they
            // are cleared below.
            applied << QString("Method : %1").arg(method) << QString("Address : %1").arg(address)
                    << QString("Netmask : %1").arg(netmask) << QString("Gateway : %1").arg(gateway)
                    << QString("DNS #0 : %1").arg(dns0) << QString("DNS #1 : %1").arg(dns1);
            IPv4* config = ethernet->config();
            // Any method other than "manual", including a missing one, becomes "auto", and every
            // address field is emptied.
            const bool manual = method == "manual";
            ethernet->setMethod(manual ? "manual" : "auto");
            config->setAddress(manual ? address : QString());
            config->setMask(manual ? netmask : QString());
            config->setGateway(manual ? gateway : QString());
            config->setDns0(manual ? dns0 : QString());
            config->setDns1(manual ? dns1 : QString());
            info("Applying Ethernet configuration to eth0");
            ethernet->save();
        }
    }
    // With nothing applied there is no sound, no LED and no signal.
    if (applied.isEmpty())
        return;
    playSound(kValidSound);
    m_board.setLedValid();
    emit barcodeConfigurationApplied(applied);
}
