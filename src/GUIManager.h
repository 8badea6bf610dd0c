#pragma once

#include "Common/MqttClient.h"
#include "DeviceId.h"
#include "Diagnostics.h"
#include "EventManager.h"
#include "Peripheral/Board.h"
#include "Peripheral/Clock.h"
#include "Peripheral/Inspector.h"
#include "Peripheral/Network.h"
#include "Peripheral/Update.h"
#include "Peripheral/Validator.h"
#include "ReaderRule.h"
#include "RemoteInterface.h"
#include "SessionManager.h"

#include <QColor>
#include <QJsonObject>
#include <QObject>
#include <QQmlApplicationEngine>
#include <QTimer>
#include <QTranslator>
#include <QVariantMap>

class Config;
class QQmlContext;
class Transaction;

// The program's central object: owns the broker client, every service proxy, the settings
// session, the event log and the diagnostics; decides the screen; exposes the system to QML and
// presents the program itself as a configurable service on the broker.
class GUIManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString screen READ screen WRITE setScreen NOTIFY screenChanged)
    Q_PROPERTY(QString deviceId READ deviceId WRITE setDeviceId NOTIFY deviceIdChanged)
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
    // Always empty: a binding that joins it runs again on a language change. The window needs
    // none, setLanguage() has the engine run every binding again.
    Q_PROPERTY(QString dynTr READ dynTr NOTIFY languageChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(bool showCursor READ showCursor WRITE setShowCursor NOTIFY showCursorChanged)
    Q_PROPERTY(bool showErrorDesc READ showErrorDesc WRITE setShowErrorDesc NOTIFY showErrorDescChanged)
    Q_PROPERTY(int displayOffMin READ displayOffMin WRITE setDisplayOffMin NOTIFY displayOffMinChanged)
    Q_PROPERTY(
        int shutdownDelaySec READ shutdownDelaySec WRITE setShutdownDelaySec NOTIFY shutdownDelaySecChanged)
    Q_PROPERTY(QColor screenSaverBg READ screenSaverBg NOTIFY screenSaverBgChanged)
    Q_PROPERTY(QString screenSaverImg READ screenSaverImg NOTIFY screenSaverImgChanged)
    Q_PROPERTY(Diagnostics* diagnostics READ diagnostics NOTIFY diagnosticsChanged)
    Q_PROPERTY(manager::Update* update READ update NOTIFY updateChanged)
    Q_PROPERTY(manager::Clock* clock READ clock NOTIFY clockChanged)
    Q_PROPERTY(int animSwitchSec READ animSwitchSec WRITE setAnimSwitchSec NOTIFY animSwitchSecChanged)
    // The result screens in their colour, with larger details, for passengers who see poorly.
    Q_PROPERTY(bool highVisibility READ highVisibility WRITE setHighVisibility NOTIFY highVisibilityChanged)
    // Seconds until the PIN entry takes a PIN again after too many wrong ones; 0 when it does.
    Q_PROPERTY(int loginWaitSecs READ loginWaitSecs NOTIFY loginWaitSecsChanged)
    Q_PROPERTY(bool sessionActive READ sessionActive NOTIFY sessionActiveChanged)
    // The technician's PIN is still the one the program ships with.
    Q_PROPERTY(bool defaultPin READ defaultPin NOTIFY defaultPinChanged)

public:
    static const QVariantMap Defaults;

    // The event log lives beside the executable unless another file is given (tests, demos); the
    // login lock-out state lives beside the event log.
    explicit GUIManager(Config& config, const QString& eventLogFile = QString(), QObject* parent = nullptr);
    ~GUIManager() override;

    void load();

    QString screen() const { return m_screen; }
    void setScreen(const QString& name);
    QString deviceId() const { return m_deviceId.value(); }
    void setDeviceId(const QString& id);
    QString language() const { return m_language; }
    void setLanguage(const QString& name);
    QString dynTr() const { return QString(); }
    QString message() const { return m_message; }
    void setMessage(const QString& text);
    // A message of this program's own (marked with QT_TR_NOOP): it follows the language.
    void setTranslatedMessage(const char* source);

    bool showCursor() const;
    void setShowCursor(bool value);
    bool showErrorDesc() const;
    void setShowErrorDesc(bool value);
    int displayOffMin() const;
    void setDisplayOffMin(int value);
    int shutdownDelaySec() const;
    void setShutdownDelaySec(int value);
    QColor screenSaverBg() const;
    QString screenSaverImg() const;
    int animSwitchSec() const;
    void setAnimSwitchSec(int value);
    bool highVisibility() const;
    void setHighVisibility(bool value);
    int loginWaitSecs() const { return m_session.loginWaitSecs(); }
    bool sessionActive() const { return m_session.sessionActive(); }
    bool defaultPin() const { return m_session.defaultPin(); }

    Diagnostics* diagnostics() { return &m_diagnostics; }
    manager::Update* update() { return &m_update; }
    manager::Clock* clock() { return &m_clock; }

    // Reached by tests and the benchmark; the rest of the program goes through signals.
    manager::MqttClient& mqtt() { return m_mqtt; }
    manager::Validator& validator() { return m_validator; }
    manager::Board& board() { return m_board; }
    manager::Inspector& inspector() { return m_inspector; }
    manager::Network& network() { return m_network; }
    SessionManager& session() { return m_session; }
    EventManager& eventLog() { return m_eventLog; }
    QQmlApplicationEngine& engine() { return m_engine; }
    QTimer& screenTimer() { return m_screenTimer; }
    QTimer& displayOffTimer() { return m_displayOffTimer; }
    QString validatorReason() const;

signals:
    void screenChanged();
    void deviceIdChanged();
    void languageChanged();
    void settingsAccessGranted();
    void settingsAccessDenied();
    void messageChanged();
    void showCursorChanged();
    void showErrorDescChanged();
    void displayOffMinChanged();
    void shutdownDelaySecChanged();
    void errorOccured(const QString& error);
    void diagnosticsChanged();
    void updateChanged();
    void clockChanged();
    void barcodeConfigurationApplied(const QStringList& configList);
    void screenSaverBgChanged();
    void screenSaverImgChanged();
    void animSwitchSecChanged();
    void highVisibilityChanged();
    void loginWaitSecsChanged();
    void sessionActiveChanged();
    void defaultPinChanged();

public slots:
    void settingsLoginRequest(const QString& pin);
    void settingsLogoutRequest();
    void setIdleScreen();
    void setOutOfOrderScreen(const QString& message);
    // The out-of-order screen unless a page that must stay is shown; true when it is shown.
    bool showOutOfOrder();
    void setScreen(const QString& value, int timeout);
    void saveDeviceIdRequest(const QString& deviceId);
    void setMaintenanceScreen();
    void shutdownRequest();
    void rebootRequest();
    void exitRequest();
    // SIGTERM or SIGINT: the same way out as exitRequest(); a second signal leaves at once.
    void exitOnSignal(int signal);
    // A technician's pop-up that needs a reader ("rfidTest", "barcodeTest", "configQr") says it is
    // open or closed; the readers follow ReaderRule. Outside a session no pop-up counts.
    void setReaderPopup(const QString& popup, bool open);

private slots:
    void onScreenTimeout();
    void onValidatorStatusChanged();
    void onValidatorReasonChanged();
    void onTicketValidated(const Transaction& transaction);
    void onIgnitionChanged();
    void onScreenChanged();
    void onDisplayOffTimeout();
    void onSessionActiveChanged();
    void onLockedOut(int wrongPins, int seconds);
    void onConnectionRolledBack(const QStringList& keys);
    void onConfigChanged(const QVariantMap& changes);
    void onConfigFileChanged();
    void onMaintenanceBarcodeScanned(const QJsonObject& object);
    void updateBoardShutdownDelay();
    void applyReaderRule();

private:
    bool m_exitingOnSignal = false;
    void leaveLogin();
    void showScreenSaver();
    void initLog();
    void initConfig();
    void initQml();
    void initMqtt();
    void initManagers();
    void playSound(const QString& file);
    // The readers are set once per turn of the event loop, after everything that turn changed.
    void scheduleReaderRule();

    QString m_screen;
    DeviceId m_deviceId;
    QString m_language;
    QString m_message;
    // The source of a message this program wrote, translated again on a language change; null for
    // a text from outside (a reason code).
    const char* m_messageSource = nullptr;
    // The last result's message, shown again in a new language.
    QJsonObject m_lastTransaction;
    QQmlApplicationEngine m_engine;
    QQmlContext* m_qmlContext = nullptr;
    QTranslator m_translator;
    Config& m_config;
    manager::MqttClient m_mqtt;
    manager::Validator m_validator;
    manager::Board m_board;
    manager::Inspector m_inspector;
    manager::Network m_network;
    manager::Update m_update;
    manager::Clock m_clock;
    QTimer m_screenTimer;
    QTimer m_displayOffTimer;
    QTimer m_readerTimer;
    // The technician's open pop-ups that need a reader (ReaderRule::Popup flags).
    int m_readerPopups = ReaderRule::NoPopup;
    SessionManager m_session;
    EventManager m_eventLog;
    Diagnostics m_diagnostics;
    RemoteInterface m_remote;
};
