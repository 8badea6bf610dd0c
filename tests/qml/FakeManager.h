#pragma once

#include <QColor>
#include <QObject>
#include <QStringList>
#include <QTranslator>
#include <QVariantMap>

class QQmlContext;

// Stands in for GUIManager in the Qt Quick Tests: the same names for QML, every request recorded.
class FakeManager : public QObject
{
    Q_OBJECT
    // What only the tests use; everything else must be as GUIManager has it.
    Q_CLASSINFO("testOnly",
                "maintenanceRequests,saveRequests,savedDeviceId,loginRequests,lastLoginPin,"
                "logoutRequests,lastPowerRequest,setTransaction,emitError,setMarkedTranslation,"
                "resetRecords,recorded,setScreen,translationSources,programTexts,eventNames,setLoginWaitSecs,"
                "setSessionActive,readerPopups,setDefaultPin")
    Q_PROPERTY(QString screen READ screen WRITE setScreen NOTIFY screenChanged)
    Q_PROPERTY(QString deviceId READ deviceId WRITE setDeviceId NOTIFY deviceIdChanged)
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
    // Always empty: a binding that joins it runs again on a language change. The window needs
    // none, setLanguage() has the engine run every binding again.
    Q_PROPERTY(QString dynTr READ dynTr NOTIFY languageChanged)
    Q_PROPERTY(QString message READ message WRITE setMessage NOTIFY messageChanged)
    Q_PROPERTY(bool showCursor MEMBER m_showCursor NOTIFY showCursorChanged)
    Q_PROPERTY(QColor screenSaverBg MEMBER m_screenSaverBg NOTIFY screenSaverBgChanged)
    Q_PROPERTY(QString screenSaverImg MEMBER m_screenSaverImg NOTIFY screenSaverImgChanged)
    Q_PROPERTY(int animSwitchSec MEMBER m_animSwitchSec NOTIFY animSwitchSecChanged)
    Q_PROPERTY(bool highVisibility MEMBER m_highVisibility NOTIFY highVisibilityChanged)
    Q_PROPERTY(bool showErrorDesc MEMBER m_showErrorDesc NOTIFY showErrorDescChanged)
    Q_PROPERTY(int displayOffMin MEMBER m_displayOffMin NOTIFY displayOffMinChanged)
    Q_PROPERTY(int shutdownDelaySec MEMBER m_shutdownDelaySec NOTIFY shutdownDelaySecChanged)
    Q_PROPERTY(int loginWaitSecs READ loginWaitSecs NOTIFY loginWaitSecsChanged)
    Q_PROPERTY(bool sessionActive READ sessionActive NOTIFY sessionActiveChanged)
    Q_PROPERTY(bool defaultPin READ defaultPin NOTIFY defaultPinChanged)
    // Set by the test runner from tests/qml/fakes/manager/*.qml.
    Q_PROPERTY(QObject* diagnostics MEMBER m_diagnostics CONSTANT)
    Q_PROPERTY(QObject* clock MEMBER m_clock CONSTANT)
    Q_PROPERTY(QObject* update MEMBER m_update CONSTANT)

    // What the window asked for.
    Q_PROPERTY(int maintenanceRequests MEMBER m_maintenanceRequests NOTIFY recorded)
    Q_PROPERTY(int saveRequests MEMBER m_saveRequests NOTIFY recorded)
    Q_PROPERTY(QString savedDeviceId MEMBER m_savedDeviceId NOTIFY recorded)
    Q_PROPERTY(int loginRequests MEMBER m_loginRequests NOTIFY recorded)
    Q_PROPERTY(QString lastLoginPin MEMBER m_lastLoginPin NOTIFY recorded)
    Q_PROPERTY(int logoutRequests MEMBER m_logoutRequests NOTIFY recorded)
    Q_PROPERTY(QString lastPowerRequest MEMBER m_lastPowerRequest NOTIFY recorded)
    // The pop-ups that say they need a reader, in the order they opened.
    Q_PROPERTY(QStringList readerPopups MEMBER m_readerPopups NOTIFY recorded)

public:
    explicit FakeManager(QQmlContext* context, QObject* parent = nullptr);

    QString screen() const { return m_screen; }
    QString deviceId() const { return m_deviceId; }
    void setDeviceId(const QString& id);
    QString language() const { return m_language; }
    void setLanguage(const QString& name);
    QString dynTr() const { return QString(); }
    QString message() const { return m_message; }
    void setMessage(const QString& text);
    int loginWaitSecs() const { return m_loginWaitSecs; }
    // Read-only to QML as on GUIManager; the tests set the lock-out here.
    Q_INVOKABLE void setLoginWaitSecs(int secs);
    bool sessionActive() const { return m_sessionActive; }
    Q_INVOKABLE void setSessionActive(bool active);
    bool defaultPin() const { return m_defaultPin; }
    Q_INVOKABLE void setDefaultPin(bool shipped);

    Q_INVOKABLE void setTransaction(const QVariantMap& transaction);
    Q_INVOKABLE void emitError(const QString& error) { emit errorOccured(error); }
    // Every text comes back as «source» while on: shows which texts follow a language change
    // whatever the .ts holds.
    Q_INVOKABLE void setMarkedTranslation(bool on);
    Q_INVOKABLE void resetRecords();
    // The English texts of the Greek translation that Greek replaces: [{context, source}].
    Q_INVOKABLE QVariantList translationSources() const;
    // The words the program's C++ writes itself and the screens translate, from the real classes.
    Q_INVOKABLE QStringList programTexts() const;
    Q_INVOKABLE QStringList eventNames() const;

signals:
    void screenChanged();
    void deviceIdChanged();
    void languageChanged();
    void messageChanged();
    void showCursorChanged();
    void screenSaverBgChanged();
    void screenSaverImgChanged();
    void animSwitchSecChanged();
    void highVisibilityChanged();
    void showErrorDescChanged();
    void displayOffMinChanged();
    void shutdownDelaySecChanged();
    void loginWaitSecsChanged();
    void sessionActiveChanged();
    void defaultPinChanged();
    void errorOccured(const QString& error);
    void settingsAccessGranted();
    void settingsAccessDenied();
    void barcodeConfigurationApplied(const QStringList& configList);
    void recorded();

public slots:
    void setScreen(const QString& name);
    void setMaintenanceScreen();
    void saveDeviceIdRequest(const QString& deviceId);
    void settingsLoginRequest(const QString& pin);
    void settingsLogoutRequest();
    void rebootRequest() { recordPower("reboot"); }
    void shutdownRequest() { recordPower("shutdown"); }
    void exitRequest() { recordPower("exit"); }
    void setReaderPopup(const QString& popup, bool open);

public:
    void setChild(const QString& name, QObject* object);

private:
    void recordPower(const QString& request)
    {
        m_lastPowerRequest = request;
        emit recorded();
    }

    class MarkingTranslator : public QTranslator
    {
    public:
        using QTranslator::QTranslator;
        QString translate(const char* context, const char* sourceText, const char* disambiguation,
                          int n) const override;
        bool isEmpty() const override { return false; }
    };

    QQmlContext* m_context;
    QTranslator m_translator;
    MarkingTranslator m_marking;
    QString m_screen;
    QString m_deviceId;
    QString m_language;
    QString m_message;
    bool m_showCursor = true;
    QColor m_screenSaverBg = Qt::black;
    QString m_screenSaverImg;
    int m_animSwitchSec = 0;
    bool m_highVisibility = false;
    int m_maintenanceRequests = 0;
    int m_saveRequests = 0;
    QString m_savedDeviceId;
    int m_loginRequests = 0;
    QString m_lastLoginPin;
    int m_logoutRequests = 0;
    QString m_lastPowerRequest;
    QStringList m_readerPopups;
    bool m_showErrorDesc = false;
    int m_displayOffMin = 3;
    int m_shutdownDelaySec = 60;
    int m_loginWaitSecs = 0;
    bool m_sessionActive = false;
    // As on a device fresh from the factory.
    bool m_defaultPin = true;
    QObject* m_diagnostics = nullptr;
    QObject* m_clock = nullptr;
    QObject* m_update = nullptr;
};
