#include "Common/Config.h"
#include "GUIManager.h"
#include "SessionManager.h"
#include "support/SignalRecorder.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Collects every message of the process while alive.
class LogCapture
{
public:
    LogCapture()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler(&LogCapture::handler);
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    static const QList<QPair<QtMsgType, QString>>& lines() { return s_lines; }
    static QStringList texts()
    {
        QStringList out;
        for (const auto& line : s_lines)
            out << line.second;
        return out;
    }
    static bool contains(QtMsgType type, const QString& text)
    {
        return s_lines.contains(qMakePair(type, text));
    }

private:
    static void handler(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        s_lines.append(qMakePair(type, text));
    }
    static QList<QPair<QtMsgType, QString>> s_lines;
    QtMessageHandler m_previous;
};
QList<QPair<QtMsgType, QString>> LogCapture::s_lines;

} // namespace

class TestSessionManager : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Config> m_config;

    QTimer* sessionTimer(SessionManager& session)
    {
        return session.findChild<QTimer*>("sessionTimer", Qt::FindDirectChildrenOnly);
    }

private slots:
    void init()
    {
        QFile::remove(m_dir.filePath("gui.conf"));
        m_config = std::make_unique<Config>(m_dir.filePath("gui.conf"), GUIManager::Defaults);
    }
    void cleanup() { m_config.reset(); }

    void loginMatchesExactly_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("entered");
        QTest::addColumn<bool>("granted");

        QTest::newRow("default PIN") << QString("4826") << QString("4826") << true;
        QTest::newRow("trailing space") << QString("4826") << QString("4826 ") << false;
        QTest::newRow("leading space") << QString("4826") << QString(" 4826") << false;
        QTest::newRow("prefix") << QString("4826") << QString("482") << false;
        QTest::newRow("longer") << QString("4826") << QString("48261") << false;
        QTest::newRow("empty entry") << QString("4826") << QString("") << false;
        QTest::newRow("case matters") << QString("ab12") << QString("AB12") << false;
        QTest::newRow("configured text") << QString("ab12") << QString("ab12") << true;
        QTest::newRow("empty PIN, empty entry") << QString("") << QString("") << true;
        QTest::newRow("empty PIN, text") << QString("") << QString("4826") << false;
    }
    void loginMatchesExactly()
    {
        QFETCH(QString, configured);
        QFETCH(QString, entered);
        QFETCH(bool, granted);
        m_config->set("gui/settingsPin", configured);

        SessionManager session(*m_config);
        SignalRecorder rec(&session);
        LogCapture log;
        session.loginRequest(entered);

        QCOMPARE(session.sessionActive(), granted);
        QCOMPARE(session.property("sessionActive").toBool(), granted);
        QVERIFY(log.contains(QtInfoMsg, "[SessionManager] Login requested with PIN"));
        if (granted) {
            QCOMPARE(rec.names(), QStringList({"accessGranted", "sessionActiveChanged"}));
            QVERIFY(log.contains(QtInfoMsg, "[SessionManager] User logged-in : TESSEL, Admin"));
        } else {
            QCOMPARE(rec.names(), QStringList({"accessDenied"}));
            QVERIFY(log.contains(QtWarningMsg, "[SessionManager] WARN: User entered wrong pin"));
            QCOMPARE(session.remainingTime(), -1);
        }
    }

    // The entered text and the configured PIN are secrets at every log level.
    void pinNeverLogged()
    {
        m_config->set("gui/settingsPin", "73915");
        SessionManager session(*m_config);
        LogCapture log;
        session.loginRequest("73914");
        session.loginRequest("73915");
        session.logoutRequest();
        m_config->set("gui/settingsPin", "55021");

        QVERIFY(!log.lines().isEmpty());
        QVERIFY(log.contains(QtDebugMsg, "[SessionManager] Entered PIN    : ********"));
        for (const QString& line : log.texts()) {
            QVERIFY2(!line.contains("7391"), qPrintable(line));
            QVERIFY2(!line.contains("55021"), qPrintable(line));
        }
    }

    void loginStartsTenMinuteSession()
    {
        SessionManager session(*m_config);
        session.loginRequest("4826");

        const QTimer* timer = sessionTimer(session);
        QVERIFY(timer);
        QVERIFY(timer->isActive());
        QVERIFY(timer->isSingleShot());
        QCOMPARE(timer->interval(), 600000);
        QVERIFY(session.remainingTime() > 599000 && session.remainingTime() <= 600000);

        const User user = session.user();
        QCOMPARE(user.id, 0);
        QCOMPARE(user.name, QString("TESSEL"));
        QCOMPARE(user.surname, QString("Admin"));
    }

    void wrongPinKeepsActiveSession()
    {
        SessionManager session(*m_config);
        session.loginRequest("4826");
        SignalRecorder rec(&session);
        session.loginRequest("0000");
        QCOMPARE(rec.names(), QStringList({"accessDenied"}));
        QVERIFY(session.sessionActive());
        QVERIFY(sessionTimer(session)->isActive());
    }

    void reloginRestartsSession()
    {
        SessionManager session(*m_config);
        session.loginRequest("4826");
        QTest::qWait(40);
        QVERIFY(session.remainingTime() <= 600000 - 30);

        SignalRecorder rec(&session);
        session.loginRequest("4826");
        QCOMPARE(rec.names(), QStringList({"accessGranted", "sessionActiveChanged"}));
        QVERIFY(session.remainingTime() > 600000 - 30);
        QVERIFY(session.sessionActive());
    }

    // The list is rebuilt on every configuration change: the new PIN counts at once, the old one
    // no longer, and the running session and its user survive the rebuild.
    void pinChangeTakesEffectDuringSession()
    {
        SessionManager session(*m_config);
        session.loginRequest("4826");

        m_config->set("gui/settingsPin", "1111");
        QVERIFY(session.sessionActive());
        QCOMPARE(session.user().name, QString("TESSEL"));
        QVERIFY(sessionTimer(session)->isActive());

        SignalRecorder rec(&session);
        session.loginRequest("4826");
        session.loginRequest("1111");
        QCOMPARE(rec.names(), QStringList({"accessDenied", "accessGranted", "sessionActiveChanged"}));
    }

    void pinChangeFromFileAndRemote()
    {
        SessionManager session(*m_config);
        m_config->fromJson(QJsonObject{{"gui", QJsonObject{{"settingsPin", "2468"}}}});
        session.loginRequest("2468");
        QVERIFY(session.sessionActive());
    }

    void logout()
    {
        SessionManager session(*m_config);
        session.loginRequest("4826");
        SignalRecorder rec(&session);
        LogCapture log;
        session.logoutRequest();

        QCOMPARE(rec.names(), QStringList({"sessionActiveChanged"}));
        QVERIFY(!session.sessionActive());
        QCOMPARE(session.remainingTime(), -1);
        QCOMPARE(log.texts(), QStringList({"[SessionManager] User logged-out : TESSEL, Admin"}));
    }

    void logoutWithoutSessionIsSilent()
    {
        SessionManager session(*m_config);
        SignalRecorder rec(&session);
        LogCapture log;
        session.logoutRequest();
        session.loginRequest("4826");
        session.logoutRequest();
        rec.clear();
        session.logoutRequest();
        QVERIFY(rec.names().isEmpty());
        QCOMPARE(log.texts().last(), QString("[SessionManager] User logged-out : TESSEL, Admin"));
        QCOMPARE(log.texts().count("[SessionManager] User logged-out : TESSEL, Admin"), 1);
    }

    // The ten minutes are shortened here; what matters is what the timeout does.
    void expiryEndsSession()
    {
        SessionManager session(*m_config);
        session.loginRequest("4826");
        SignalRecorder rec(&session);
        LogCapture log;
        sessionTimer(session)->start(20);

        QTRY_VERIFY(!session.sessionActive());
        QCOMPARE(rec.names(), QStringList({"sessionActiveChanged"}));
        QCOMPARE(log.texts(), QStringList({"[SessionManager] Session expired",
                                           "[SessionManager] User logged-out : TESSEL, Admin"}));
        QCOMPARE(log.lines().first().first, QtWarningMsg);
        QCOMPARE(session.remainingTime(), -1);
    }

    void resetTimerGivesFullInterval()
    {
        SessionManager session(*m_config);
        session.loginRequest("4826");
        QTest::qWait(40);
        QVERIFY(session.remainingTime() <= 600000 - 30);
        session.resetTimer();
        QVERIFY(session.remainingTime() > 600000 - 30);
        QVERIFY(session.sessionActive());
    }

    // Before any login the timer has no interval and would fire at once, and after a logout it
    // would report the expiry of a session that no longer exists.
    void resetTimerWithoutSessionDoesNothing()
    {
        SessionManager session(*m_config);
        SignalRecorder rec(&session);
        LogCapture log;
        session.resetTimer();
        session.loginRequest("4826");
        session.logoutRequest();
        session.resetTimer();
        QTest::qWait(20);

        QVERIFY(!sessionTimer(session)->isActive());
        QCOMPARE(rec.names(), QStringList({"accessGranted", "sessionActiveChanged", "sessionActiveChanged"}));
        QVERIFY(!log.texts().contains("[SessionManager] Session expired"));
    }
};

QTEST_GUILESS_MAIN(TestSessionManager)
#include "tst_sessionmanager.moc"
