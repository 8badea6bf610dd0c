/*
 * Tests the PIN login of SessionManager: exact matching, the lock-out after too many wrong PINs
 * with its doubling wait, the state file that carries the lock-out across restarts, and the
 * ten-minute session timer. Each test builds a SessionManager on a fresh Config and a state file
 * in a temporary directory, with a clock whose two callables read the test's own fields. advance()
 * moves both fields and invokes the lock-out tick by name, so waits of minutes pass at once.
 * LogCapture and SignalRecorder record what each step logs and emits, in order. init() must run
 * before each test, since it resets the files, the clocks and the Config.
 */
#include "Common/Config.h"
#include "GUIManager.h"
#include "SessionManager.h"
#include "support/SignalRecorder.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Collects every message of the process while alive.
class LogCapture
{
public:
    // The lines are static, so a new capture drops whatever an earlier one collected; the tests
    // rely on this to see only what follows the capture.
    LogCapture()
    {
        s_lines.clear();
        // The previous handler is kept only to be put back; messages are not passed on to it, so
        // nothing else sees them while the capture lives.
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
    // Both the type and the whole text must match; a line that merely contains the text does not
    // count.
    static bool contains(QtMsgType type, const QString& text)
    {
        return s_lines.contains(qMakePair(type, text));
    }

private:
    // The context is ignored; only the type and the formatted text are kept.
    static void handler(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        s_lines.append(qMakePair(type, text));
    }
    // Static because qInstallMessageHandler takes a plain function, which cannot carry an
    // instance.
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
    // Starts well above the 1000 a simulated reboot sets, so a restart makes this clock jump
    // backwards as a real monotonic clock does after a reboot.
    qint64 m_now = 0;  // the sessions' monotonic clock, in milliseconds
    qint64 m_wall = 0; // the wall clock, in milliseconds since the epoch

    QString stateFile() const { return m_dir.filePath("login.ini"); }
    // Both callables read the fields on each call, so a change to m_now or m_wall is seen by the
    // session at once; the session must not outlive this object.
    SessionManager::Clock clock()
    {
        return {[this] { return m_now; }, [this] { return m_wall; }};
    }
    // Looked up by object name among direct children only; null if the session has no such child,
    // which the tests that dereference it do not check.
    QTimer* sessionTimer(SessionManager& session)
    {
        return session.findChild<QTimer*>("sessionTimer", Qt::FindDirectChildrenOnly);
    }
    QTimer* lockoutTimer(SessionManager& session)
    {
        return session.findChild<QTimer*>("lockoutTimer", Qt::FindDirectChildrenOnly);
    }
    // Time passes, and the lock-out timer sees it, as its own timeout would.
    void advance(SessionManager& session, qint64 msecs)
    {
        // Both clocks move by the same amount, then the tick is called through the meta-object, so
        // onLockoutTick must be invokable; if it is not, the QVERIFY fails and returns from this
        // helper only.
        m_now += msecs;
        m_wall += msecs;
        QVERIFY(QMetaObject::invokeMethod(&session, "onLockoutTick"));
    }
    QByteArray readStateFile()
    {
        QFile file(stateFile());
        // A missing or unreadable file gives an empty array, which a "cut" then writes back as an
        // empty file.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void writeStateFile(const QByteArray& text)
    {
        QFile file(stateFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

private slots:
    void init()
    {
        // The temporary directory lives as long as the test object, so files left by one test
        // would reach the next.
        QFile::remove(m_dir.filePath("gui.conf"));
        QFile::remove(stateFile());
        m_now = 5000000;
        // A fixed wall time, which lockoutFile_data also uses as the base of its end dates.
        m_wall = QDateTime(QDate(2031, 5, 6), QTime(7, 30)).toMSecsSinceEpoch();
        // The Config is created before any session, since each session reads its PIN from it.
        m_config = std::make_unique<Config>(m_dir.filePath("gui.conf"), GUIManager::Defaults);
    }
    void cleanup() { m_config.reset(); }

    // The rows show the comparison is exact: no trimming, no prefix match, case sensitive; an
    // empty PIN matches only an empty entry.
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
        // Set before the session is built, so the session starts with this PIN.
        m_config->set("gui/settingsPin", configured);

        SessionManager session(*m_config, stateFile(), clock());
        SignalRecorder rec(&session);
        LogCapture log;
        session.loginRequest(entered);

        QCOMPARE(session.sessionActive(), granted);
        QCOMPARE(session.property("sessionActive").toBool(), granted);
        // Logged whatever was entered, so the log does not tell a right entry from a wrong one.
        QVERIFY(log.contains(QtInfoMsg, "[SessionManager] Login requested with PIN"));
        if (granted) {
            QCOMPARE(rec.names(), QStringList({"accessGranted", "sessionActiveChanged"}));
            QVERIFY(log.contains(QtInfoMsg, "[SessionManager] User logged-in : TESSEL, Admin"));
        } else {
            QCOMPARE(rec.names(), QStringList({"accessDenied"}));
            QVERIFY(log.contains(QtWarningMsg, "[SessionManager] WARN: User entered wrong pin"));
            // -1 stands for no running session.
            QCOMPARE(session.remainingTime(), -1);
        }
    }

    // The entered text and the configured PIN are secrets at every log level.
    void pinNeverLogged()
    {
        // The search below uses the four characters both entered texts start with, so even a
        // partial leak of either is caught; the PIN set after the logout checks that a
        // configuration change does not log the new PIN.
        m_config->set("gui/settingsPin", "73915");
        SessionManager session(*m_config, stateFile(), clock());
        LogCapture log;
        session.loginRequest("73914");
        session.loginRequest("73915");
        session.logoutRequest();
        m_config->set("gui/settingsPin", "55021");

        QVERIFY(!log.lines().isEmpty());
        // The entry is logged at debug level with a mask of fixed width, so its length is not
        // shown either.
        QVERIFY(log.contains(QtDebugMsg, "[SessionManager] Entered PIN    : ********"));
        for (const QString& line : log.texts()) {
            QVERIFY2(!line.contains("7391"), qPrintable(line));
            QVERIFY2(!line.contains("55021"), qPrintable(line));
        }
    }

    // Steps: "wrong" and "right" PINs; "+N" seconds passing; "wall+N"/"wall-N", the wall clock set
    // forward or back; "restart" (a new session manager on the same file; "restart+N" after N
    // seconds off, the monotonic clock starting afresh as after a reboot); "cut", a power cut (the
    // file as last written, then a restart); "logout".
    void lockout_data()
    {
        QTest::addColumn<QStringList>("steps");
        // The duration each lockedOut signal reports, compared as a whole list, so an extra or
        // missing lock-out fails the row.
        QTest::addColumn<QList<int>>("lockouts"); // seconds of each lock-out, in order
        QTest::addColumn<int>("wait");            // loginWaitSecs at the end
        QTest::addColumn<bool>("active");         // a session at the end

        // n copies of one step, for example times(3, "wrong") gives three wrong tries.
        const auto times = [](int n, const QString& step) {
            return QStringList(QVector<QString>(n, step).toList());
        };
        const QStringList five = times(5, "wrong");

        QTest::newRow("four wrong, then right")
            << times(4, "wrong") + QStringList{"right"} << QList<int>() << 0 << true;
        QTest::newRow("five wrong: 30 s") << five << QList<int>{30} << 30 << false;
        QTest::newRow("right PIN refused meanwhile")
            << five + QStringList{"right"} << QList<int>{30} << 30 << false;
        // 29 of the 30 seconds passed: one second left, and even the right PIN is refused.
        QTest::newRow("29 s later still refused")
            << five + QStringList{"+29", "right"} << QList<int>{30} << 1 << false;
        QTest::newRow("30 s later open") << five + QStringList{"+30", "right"} << QList<int>{30} << 0 << true;
        // The three tries during the lock-out are refused without counting, and the count starts
        // from zero after it, so four more wrong tries do not lock again.
        QTest::newRow("tries meanwhile do not count")
            << five + times(3, "wrong") + QStringList{"+30"} + times(4, "wrong") << QList<int>{30} << 0
            << false;
        QTest::newRow("again: 60 s") << five + QStringList{"+30"} + five << QList<int>{30, 60} << 60 << false;
        QStringList rounds;
        // Seven rounds of five wrong tries and a full wait, then five more: 30 s doubles to 60,
        // 120, 240 and 480, and the next step, 960, is cut to the 900 s cap, which holds from then
        // on.
        for (int i = 0; i < 7; ++i)
            rounds << five << "+900";
        QTest::newRow("doubling up to 15 min")
            << rounds + five << QList<int>{30, 60, 120, 240, 480, 900, 900, 900} << 900 << false;
        // The right PIN after four wrong tries resets both the count and the doubling, so the next
        // five wrong tries lock for 30 s, not 60.
        QTest::newRow("right PIN resets count and doubling")
            << five + QStringList{"+30"} + times(4, "wrong") + QStringList{"right", "logout"} + five
            << QList<int>{30, 30} << 30 << false;
        QTest::newRow("restart keeps the lock-out")
            << five + QStringList{"restart", "right"} << QList<int>{30} << 30 << false;
        QTest::newRow("restart keeps the count")
            << times(3, "wrong") + QStringList{"restart"} + times(2, "wrong") << QList<int>{30} << 30
            << false;
        QTest::newRow("restart keeps the doubling")
            << five + QStringList{"+30", "restart"} + five << QList<int>{30, 60} << 60 << false;
        // The 40 s the device was off are not counted, so the whole 30 s lock-out is still ahead.
        QTest::newRow("time off does not count")
            << five + QStringList{"restart+40", "right"} << QList<int>{30} << 30 << false;
        QTest::newRow("restart mid-wait: the rest")
            << five + QStringList{"+20", "restart"} << QList<int>{30} << 10 << false;
        // 20 s before the restart and 10 after add up to the 30 s; the 600 s off are not counted.
        QTest::newRow("restart mid-wait, then the rest")
            << five + QStringList{"+20", "restart+600", "+10", "right"} << QList<int>{30} << 0 << true;
        // The file read before the session was destroyed is written back after, undoing any save
        // on the way out; by these two rows the 5 s advance left no save behind, while after the
        // 12 s advance the file already held the 18 s still left.
        QTest::newRow("power cut before a save: all of it")
            << five + QStringList{"+5", "cut"} << QList<int>{30} << 30 << false;
        QTest::newRow("power cut: from the last save")
            << five + QStringList{"+12", "cut"} << QList<int>{30} << 18 << false;
        // The lock-out runs on the monotonic clock only, so a wall clock jump either way changes
        // nothing.
        QTest::newRow("wall clock forward: no effect")
            << five + QStringList{"wall+86400", "right"} << QList<int>{30} << 30 << false;
        QTest::newRow("wall clock back: no effect")
            << five + QStringList{"wall-3600", "+30", "right"} << QList<int>{30} << 0 << true;
        // 10 s passed before the restart, so 20 s are left although the wall clock jumped a day at
        // the restart.
        QTest::newRow("wall clock forward at restart: no effect")
            << five + QStringList{"+10", "restart", "wall+86400", "right"} << QList<int>{30} << 20 << false;
        // An hour with no wrong PIN clears the count, so four more wrong tries do not lock.
        QTest::newRow("quiet hour: counted afresh")
            << times(4, "wrong") + QStringList{"+3600"} + times(4, "wrong") << QList<int>() << 0 << false;
        QTest::newRow("quiet hour: then five")
            << times(4, "wrong") + QStringList{"+3600"} + five << QList<int>{30} << 30 << false;
        // One second short of the hour, the count of four remains and the fifth wrong try locks.
        QTest::newRow("quiet hour: not before")
            << times(4, "wrong") + QStringList{"+3599", "wrong"} << QList<int>{30} << 30 << false;
        // Each wrong try starts the hour again: 3000 s after the fourth is not enough, so the
        // fifth locks.
        QTest::newRow("quiet hour: each wrong PIN starts it again")
            << times(3, "wrong") + QStringList{"+3000", "wrong", "+3000", "wrong"} << QList<int>{30} << 30
            << false;
        QTest::newRow("quiet hour: not by the wall clock")
            << times(4, "wrong") + QStringList{"wall+3600", "wrong"} << QList<int>{30} << 30 << false;
        // 1800 s before the reboot and 1799 after make 3599 s of running time, short of the hour;
        // the 7200 s off do not count.
        QTest::newRow("quiet hour across a restart: time off does not count")
            << times(4, "wrong") + QStringList{"+1800", "restart+7200", "+1799", "wrong"} << QList<int>{30}
            << 30 << false;
        QTest::newRow("quiet hour across a restart: running time adds up")
            << times(4, "wrong") + QStringList{"+1800", "restart+7200", "+1800", "wrong"} << QList<int>() << 0
            << false;
        // The quiet hour clears the wrong tries but not the count of lock-outs, so the next one is
        // 60 s.
        QTest::newRow("quiet hour keeps the doubling")
            << five + QStringList{"+30", "+3600"} + five << QList<int>{30, 60} << 60 << false;
    }
    void lockout()
    {
        QFETCH(QStringList, steps);
        QFETCH(QList<int>, lockouts);
        QFETCH(int, wait);
        QFETCH(bool, active);

        QList<int> locked;
        // Held by pointer so a restart can replace the session while the watch connection follows
        // the new one.
        auto session = std::make_unique<SessionManager>(*m_config, stateFile(), clock());
        const auto watch = [&] {
            // Every lock-out must report exactly the allowed number of wrong PINs; the lambda
            // appends to a list it captures by reference.
            connect(session.get(), &SessionManager::lockedOut, this, [&](int wrong, int secs) {
                QCOMPARE(wrong, SessionManager::WrongPinsAllowed);
                locked << secs;
            });
        };
        watch();
        for (const QString& step : steps) {
            if (step == "wrong") {
                session->loginRequest("0000");
            } else if (step == "right") {
                session->loginRequest("4826");
            } else if (step == "logout") {
                session->logoutRequest();
            } else if (step.startsWith("restart") || step == "cut") {
                // Read before the old session is destroyed, so a "cut" can restore the file as it
                // stood before any save on destruction.
                const QByteArray lastSaved = readStateFile();
                session.reset();
                if (step == "cut")
                    writeStateFile(lastSaved);
                // For "restart+40", mid(7) is "+40" and gives 40000 ms; for "restart" and "cut" it
                // is empty and gives 0, so no reboot.
                const qint64 off = step.mid(7).toLongLong() * 1000;
                if (off > 0) {
                    m_wall += off;
                    // Only the wall clock moves by the time off; the monotonic clock starts afresh
                    // below its earlier value.
                    m_now = 1000; // a reboot
                }
                session = std::make_unique<SessionManager>(*m_config, stateFile(), clock());
                watch();
            } else if (step.startsWith("wall")) {
                // "wall-3600" gives -3600000 ms; the tick is called so the session sees the jump
                // at once.
                m_wall += step.mid(4).toLongLong() * 1000;
                QVERIFY(QMetaObject::invokeMethod(session.get(), "onLockoutTick"));
            } else {
                // Any other step is "+N": toLongLong accepts the plus sign, so "+29" gives 29000
                // ms.
                advance(*session, step.toLongLong() * 1000);
            }
        }
        QCOMPARE(locked, lockouts);
        QCOMPARE(session->loginWaitSecs(), wait);
        QCOMPARE(session->property("loginWaitSecs").toInt(), wait);
        QCOMPARE(session->sessionActive(), active);
        // locked() and an active lock-out timer must agree with the remaining wait.
        QCOMPARE(session->locked(), wait > 0);
        QCOMPARE(lockoutTimer(*session)->isActive(), wait > 0);
    }

    // What the depot is told: lock-outs since the last good login, and whether one holds now.
    void lockoutsCountedUntilGoodLogin()
    {
        SessionManager session(*m_config, stateFile(), clock());
        QSignalSpy ended(&session, &SessionManager::lockoutEnded);
        for (int round = 1; round <= 2; ++round) {
            for (int i = 0; i < 5; ++i)
                session.loginRequest("1111");
            QVERIFY(session.locked());
            QCOMPARE(session.lockouts(), round);
            // One millisecond short of the lock-out's length, lockoutEnded has not come; the next
            // millisecond brings it.
            advance(session, SessionManager::lockoutSecs(round) * 1000 - 1);
            QCOMPARE(ended.count(), round - 1);
            advance(session, 1);
            QCOMPARE(ended.count(), round);
            QVERIFY(!session.locked());
            // The count of lock-outs stays after each one ends and drops to zero only with the
            // good login below.
            QCOMPARE(session.lockouts(), round);
        }
        session.loginRequest("4826");
        QCOMPARE(session.lockouts(), 0);
        QCOMPARE(ended.count(), 2);
    }

    void defaultPin_data()
    {
        QTest::addColumn<QVariant>("configured"); // invalid: not set
        QTest::addColumn<bool>("isDefault");
        // Not set counts as the default, since the Config defaults provide the default PIN; an
        // empty PIN does not.
        QTest::newRow("not set") << QVariant() << true;
        QTest::newRow("set to the shipped one") << QVariant("4826") << true;
        QTest::newRow("own") << QVariant("739150") << false;
        QTest::newRow("empty") << QVariant("") << false;
    }
    void defaultPin()
    {
        QFETCH(QVariant, configured);
        QFETCH(bool, isDefault);
        if (configured.isValid())
            m_config->set("gui/settingsPin", configured);
        SessionManager session(*m_config, stateFile(), clock());
        QCOMPARE(session.defaultPin(), isDefault);

        // A change of the PIN is told once, whichever way it goes.
        QSignalSpy changed(&session, &SessionManager::defaultPinChanged);
        // Flips to the opposite case, so both directions of the signal are checked; the unrelated
        // key below must not emit it.
        m_config->set("gui/settingsPin", isDefault ? "5551" : "4826");
        QCOMPARE(session.defaultPin(), !isDefault);
        QCOMPARE(changed.count(), 1);
        m_config->set("gui/showCursor", false);
        QCOMPARE(changed.count(), 1);
    }

    // Refused without a comparison: the same answer and log whatever was entered.
    void refusedDuringLockout()
    {
        SessionManager session(*m_config, stateFile(), clock());
        for (int i = 0; i < 5; ++i)
            session.loginRequest("1111");
        SignalRecorder rec(&session);
        LogCapture log;
        // The right PIN and a wrong one get the same signal and log line during the lock-out.
        session.loginRequest("4826");
        session.loginRequest("0000");
        QCOMPARE(rec.names(), QStringList({"accessDenied", "accessDenied"}));
        QCOMPARE(log.texts().count("[SessionManager] WARN: Login refused, locked out for 30 more s"), 2);
        QVERIFY(!log.texts().contains("[SessionManager] WARN: User entered wrong pin"));
        // The tries during the lock-out are not counted, and the count was cleared when the
        // lock-out began.
        QCOMPARE(session.wrongPins(), 0);
    }

    void lockoutSignalsAndLog()
    {
        SessionManager session(*m_config, stateFile(), clock());
        for (int i = 0; i < 4; ++i)
            session.loginRequest("1111");
        SignalRecorder rec(&session);
        LogCapture log;
        session.loginRequest("1111");
        // The wait is known before the denial arrives, so the screen shows the lock-out, not the PIN.
        QCOMPARE(rec.names(), QStringList({"loginWaitSecsChanged", "lockedOut", "accessDenied"}));
        QVERIFY(log.contains(QtWarningMsg,
                             "[SessionManager] WARN: 5 wrong PINs in a row, logins refused for 30 s"));
    }

    // The wait counts down a second at a time, each shown for a whole second, and ends by itself.
    void countdown()
    {
        SessionManager session(*m_config, stateFile(), clock());
        for (int i = 0; i < 5; ++i)
            session.loginRequest("1111");
        QTimer* timer = lockoutTimer(session);
        QVERIFY(timer->isActive());
        QVERIFY(timer->isSingleShot());
        QCOMPARE(timer->timerType(), Qt::PreciseTimer);
        QCOMPARE(timer->interval(), 1000);

        QSignalSpy changed(&session, &SessionManager::loginWaitSecsChanged);
        // 30000 - 1300 = 28700 ms left: shown as 29 s, and the next tick set 700 ms ahead, where
        // the shown value next changes.
        advance(session, 1300);
        QCOMPARE(session.loginWaitSecs(), 29);
        QCOMPARE(timer->interval(), 700);
        QCOMPARE(changed.count(), 1);

        LogCapture log;
        // The remaining 28700 ms end the wait; the several seconds in one advance bring one change
        // signal, not one per second.
        advance(session, 28700);
        QCOMPARE(session.loginWaitSecs(), 0);
        QVERIFY(!timer->isActive());
        QCOMPARE(changed.count(), 2);
        QVERIFY(log.contains(QtInfoMsg, "[SessionManager] Lock-out over, PINs are compared again"));
    }

    // What another hand, a corrupt disk, a clock far off or the earlier format (the end as a date)
    // leaves in the file: never more than the lock-out it claims, never a crash.
    void lockoutFile_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("wait");
        QTest::addColumn<int>("wrongBeforeLock"); // wrong PINs that lock next

        // 100 s past the wall time init() sets, so the end lies 100 s ahead when the session
        // starts.
        const QByteArray until =
            QByteArray::number(QDateTime(QDate(2031, 5, 6), QTime(7, 30)).toMSecsSinceEpoch() + 100 * 1000);
        QTest::newRow("none") << QByteArray() << 0 << 5;
        QTest::newRow("garbage") << QByteArray("\x01\x02[lockout\nwrongPins=x\n") << 0 << 5;
        // Two wrong tries are kept, so three more lock.
        QTest::newRow("two wrong") << QByteArray("[lockout]\nwrongPins=2\nlockouts=0\nuntil=0\n") << 0 << 3;
        // A count above the limit locks at the next wrong try.
        QTest::newRow("count too high") << QByteArray("[lockout]\nwrongPins=99\n") << 0 << 1;
        // Negative values count as zero.
        QTest::newRow("negative") << QByteArray("[lockout]\nwrongPins=-3\nlockouts=-1\nuntil=-5\n") << 0 << 5;
        const QByteArray past =
            QByteArray::number(QDateTime(QDate(2031, 5, 6), QTime(7, 29)).toMSecsSinceEpoch());
        // The end date lies 100 s ahead, but a first lock-out lasts only 30 s, so the wait is cut
        // to 30.
        QTest::newRow("end date: 100 s left of a 30 s lock-out")
            << "[lockout]\nwrongPins=0\nlockouts=1\nuntil=" + until + "\n"
            << 30 << 5;
        // After three lock-outs the length is 120 s, so the 100 s left stand.
        QTest::newRow("end date: 100 s left of a 2 min lock-out")
            << "[lockout]\nwrongPins=0\nlockouts=3\nuntil=" + until + "\n"
            << 100 << 5;
        QTest::newRow("end date passed") << "[lockout]\nlockouts=2\nuntil=" + past + "\n" << 0 << 5;
        // The largest qint64 as an end date still gives no more than the 30 s of a first lock-out.
        QTest::newRow("end date far off")
            << QByteArray("[lockout]\nlockouts=1\nuntil=9223372036854775807\n") << 30 << 5;
        QTest::newRow("end without a lock-out") << "[lockout]\nlockouts=0\nuntil=" + until + "\n" << 0 << 5;
        // 11500 ms left is shown as 12 s, rounded up.
        QTest::newRow("12 s left") << QByteArray("[lockout]\nlockouts=1\nleftMsecs=11500\n") << 12 << 5;
        QTest::newRow("more left than the lock-out")
            << QByteArray("[lockout]\nlockouts=1\nleftMsecs=86400000\n") << 30 << 5;
        // With both present, the time left is used and the end date ignored.
        QTest::newRow("left, and an end date") << "[lockout]\nlockouts=1\nleftMsecs=0\nuntil=" + until + "\n"
                                               << 0 << 5;
        // 3599 s of the quiet hour passed: the four wrong tries still count, so one more locks.
        QTest::newRow("four wrong, the hour almost over")
            << QByteArray("[lockout]\nwrongPins=4\nquietMsecs=3599000\n") << 0 << 1;
        QTest::newRow("four wrong, the hour over")
            << QByteArray("[lockout]\nwrongPins=4\nquietMsecs=3600000\n") << 0 << 5;
    }
    void lockoutFile()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, wait);
        QFETCH(int, wrongBeforeLock);
        if (!text.isEmpty())
            writeStateFile(text);
        SessionManager session(*m_config, stateFile(), clock());
        QCOMPARE(session.loginWaitSecs(), wait);
        // Any wait is let run out first, so the wrong tries below are compared rather than
        // refused.
        if (wait > 0)
            advance(session, qint64(wait) * 1000);
        QSignalSpy locked(&session, &SessionManager::lockedOut);
        // One fewer wrong try than needed, then one more that must lock.
        for (int i = 0; i < wrongBeforeLock - 1; ++i)
            session.loginRequest("1111");
        QCOMPARE(locked.count(), 0);
        session.loginRequest("1111");
        QCOMPARE(locked.count(), 1);
    }

    // Where the state cannot be written the lock-out still holds for this run.
    void unwritableStateFile()
    {
        LogCapture log;
        // The parent directory does not exist, so the save fails.
        const QString path = m_dir.filePath("missing/login.ini");
        SessionManager session(*m_config, path, clock());
        for (int i = 0; i < 5; ++i)
            session.loginRequest("1111");
        QCOMPARE(session.loginWaitSecs(), 30);
        QVERIFY(log.contains(QtWarningMsg, "[SessionManager] WARN: Could not save the lock-out state : " +
                                               path + ", it is kept in memory only"));
    }

    void loginStartsTenMinuteSession()
    {
        SessionManager session(*m_config, stateFile(), clock());
        session.loginRequest("4826");

        const QTimer* timer = sessionTimer(session);
        QVERIFY(timer);
        QVERIFY(timer->isActive());
        QVERIFY(timer->isSingleShot());
        // Ten minutes; remainingTime() comes from the real QTimer, not the injected clock, hence
        // the range check.
        QCOMPARE(timer->interval(), 600000);
        QVERIFY(session.remainingTime() > 599000 && session.remainingTime() <= 600000);

        const User user = session.user();
        QCOMPARE(user.id, 0);
        QCOMPARE(user.name, QString("TESSEL"));
        QCOMPARE(user.surname, QString("Admin"));
    }

    void wrongPinKeepsActiveSession()
    {
        SessionManager session(*m_config, stateFile(), clock());
        session.loginRequest("4826");
        SignalRecorder rec(&session);
        // A wrong PIN while logged in only denies; the session and its timer go on.
        session.loginRequest("0000");
        QCOMPARE(rec.names(), QStringList({"accessDenied"}));
        QVERIFY(session.sessionActive());
        QVERIFY(sessionTimer(session)->isActive());
    }

    void reloginRestartsSession()
    {
        SessionManager session(*m_config, stateFile(), clock());
        session.loginRequest("4826");
        // Real time, since the session timer does not use the injected clock.
        QTest::qWait(40);
        // After 40 ms of real time, at least 30 ms must be gone from the ten minutes.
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
        SessionManager session(*m_config, stateFile(), clock());
        session.loginRequest("4826");

        // A PIN change during a session leaves the user logged in; only later logins use the new
        // PIN.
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
        SessionManager session(*m_config, stateFile(), clock());
        // A remote change in the sectioned form takes effect for the next login just as a local
        // set does.
        m_config->fromJson(QJsonObject{{"gui", QJsonObject{{"settingsPin", "2468"}}}});
        session.loginRequest("2468");
        QVERIFY(session.sessionActive());
    }

    void logout()
    {
        SessionManager session(*m_config, stateFile(), clock());
        session.loginRequest("4826");
        SignalRecorder rec(&session);
        LogCapture log;
        session.logoutRequest();

        QCOMPARE(rec.names(), QStringList({"sessionActiveChanged"}));
        QVERIFY(!session.sessionActive());
        QCOMPARE(session.remainingTime(), -1);
        // Logout logs a single line with the user's name and surname.
        QCOMPARE(log.texts(), QStringList({"[SessionManager] User logged-out : TESSEL, Admin"}));
    }

    void logoutWithoutSessionIsSilent()
    {
        SessionManager session(*m_config, stateFile(), clock());
        SignalRecorder rec(&session);
        LogCapture log;
        // Without a session a logout emits and logs nothing; only the logout after the login is
        // logged, and it stays the last line.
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
        SessionManager session(*m_config, stateFile(), clock());
        session.loginRequest("4826");
        SignalRecorder rec(&session);
        LogCapture log;
        // Restarted at 20 ms so the expiry path runs within the test; a single-shot timer fires
        // once.
        sessionTimer(session)->start(20);

        QTRY_VERIFY(!session.sessionActive());
        QCOMPARE(rec.names(), QStringList({"sessionActiveChanged"}));
        QCOMPARE(log.texts(), QStringList({"[SessionManager] Session expired",
                                           "[SessionManager] User logged-out : TESSEL, Admin"}));
        // The expiry is logged as a warning before the logout line.
        QCOMPARE(log.lines().first().first, QtWarningMsg);
        QCOMPARE(session.remainingTime(), -1);
    }

    void resetTimerGivesFullInterval()
    {
        SessionManager session(*m_config, stateFile(), clock());
        session.loginRequest("4826");
        QTest::qWait(40);
        QVERIFY(session.remainingTime() <= 600000 - 30);
        // resetTimer restarts the full ten minutes while a session runs.
        session.resetTimer();
        QVERIFY(session.remainingTime() > 600000 - 30);
        QVERIFY(session.sessionActive());
    }

    // Before any login the timer has no interval and would fire at once, and after a logout it
    // would report the expiry of a session that no longer exists.
    void resetTimerWithoutSessionDoesNothing()
    {
        SessionManager session(*m_config, stateFile(), clock());
        SignalRecorder rec(&session);
        LogCapture log;
        session.resetTimer();
        session.loginRequest("4826");
        session.logoutRequest();
        session.resetTimer();
        // Long enough for a wrongly started zero-interval timer to fire and log an expiry.
        QTest::qWait(20);

        QVERIFY(!sessionTimer(session)->isActive());
        QCOMPARE(rec.names(), QStringList({"accessGranted", "sessionActiveChanged", "sessionActiveChanged"}));
        QVERIFY(!log.texts().contains("[SessionManager] Session expired"));
    }
};

// Runs without a GUI, so no display is needed.
QTEST_GUILESS_MAIN(TestSessionManager)
#include "tst_sessionmanager.moc"
