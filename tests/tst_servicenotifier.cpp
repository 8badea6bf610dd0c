// The real program under systemd's notification protocol, the test in systemd's place on the
// socket: READY=1 once the window has drawn (the X server shows a screen when it comes), WATCHDOG=1
// at half the watchdog time from the GUI thread, none while that thread is blocked, and none at all
// when the unit asks for no watchdog.
#include "support/BrokerFixture.h"
#include "support/EndProcess.h"
#include "support/ScreenPixels.h"
#include "support/VirtualDisplay.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

// The whole X screen, which the program's window fills.
QImage captureScreen(const QString& display)
{
    xcb_connection_t* connection = xcb_connect(display.toLatin1().constData(), nullptr);
    QImage image;
    if (!xcb_connection_has_error(connection)) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        const int width = screen->width_in_pixels;
        const int height = screen->height_in_pixels;
        xcb_get_image_reply_t* pixels = xcb_get_image_reply(
            connection,
            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0, width, height, ~0u),
            nullptr);
        if (pixels && xcb_get_image_data_length(pixels) >= width * height * 4)
            image = QImage(xcb_get_image_data(pixels), width, height, width * 4, QImage::Format_RGB32).copy();
        free(pixels);
    }
    xcb_disconnect(connection);
    return image;
}

struct Datagram
{
    qint64 at = 0; // ms since the program was started
    QByteArray text;
};

} // namespace

class TestServiceNotifier : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void readyThenPings_data();
    void readyThenPings();
    void pingsStopWhileGuiThreadBlocked();

private:
    // Starts the program with the watchdog time (empty: none) and extra environment; returns
    // once READY=1 has come.
    bool startProgram(const QByteArray& watchdogUsec, const QByteArray& freeze = QByteArray());
    void read();
    int readyIndex() const;
    // Times between READY=1 and each WATCHDOG=1 after it, in order.
    QList<qint64> pingGaps() const;

    QTemporaryDir m_dir;
    int m_socket = -1;
    QSocketNotifier* m_notifier = nullptr;
    QList<Datagram> m_received;
    QElapsedTimer m_clock;
    VirtualDisplay m_display;
    QImage m_empty;   // the X screen before the program started
    QImage m_atReady; // and when the first READY=1 came
    QProcess m_program;
    QByteArray m_log;
};

void TestServiceNotifier::init()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(m_display.start(), qPrintable(m_display.errorString()));
    m_received.clear();
    m_empty = captureScreen(m_display.name());
    QVERIFY(!m_empty.isNull());
    m_atReady = QImage();
    m_log.clear();
    m_socket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    QVERIFY(m_socket >= 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(m_dir.filePath("notify"));
    QVERIFY(size_t(path.size()) < sizeof(address.sun_path));
    ::unlink(path.constData());
    qstrcpy(address.sun_path, path.constData());
    QVERIFY(::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0);
    m_notifier = new QSocketNotifier(m_socket, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TestServiceNotifier::read);
}

void TestServiceNotifier::cleanup()
{
    endProcess(&m_program);
    delete m_notifier;
    m_notifier = nullptr;
    ::close(m_socket);
    m_socket = -1;
    m_display.stop();
}

void TestServiceNotifier::read()
{
    char buffer[4096];
    ssize_t n;
    while ((n = ::recv(m_socket, buffer, sizeof(buffer), 0)) > 0) {
        // One datagram may carry several assignments, one a line.
        for (const QByteArray& line : QByteArray(buffer, int(n)).split('\n')) {
            if (line.isEmpty())
                continue;
            m_received.append({m_clock.elapsed(), line});
            // What the X server shows the moment the first READY=1 comes.
            if (line == "READY=1" && readyIndex() == m_received.size() - 1)
                m_atReady = captureScreen(m_display.name());
        }
    }
}

int TestServiceNotifier::readyIndex() const
{
    for (int i = 0; i < m_received.size(); ++i)
        if (m_received.at(i).text == "READY=1")
            return i;
    return -1;
}

QList<qint64> TestServiceNotifier::pingGaps() const
{
    QList<qint64> gaps;
    const int ready = readyIndex();
    qint64 last = m_received.value(ready).at;
    for (int i = ready + 1; i < m_received.size(); ++i) {
        if (m_received.at(i).text != "WATCHDOG=1")
            continue;
        gaps << m_received.at(i).at - last;
        last = m_received.at(i).at;
    }
    return gaps;
}

bool TestServiceNotifier::startProgram(const QByteArray& watchdogUsec, const QByteArray& freeze)
{
    // Drawn on the X server with OpenGL (Mesa), as on the device.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    env.remove("QT_QUICK_BACKEND");
    env.remove("WAYLAND_DISPLAY");
    env.insert("DISPLAY", m_display.name());
    env.insert("NOTIFY_SOCKET", m_dir.filePath("notify"));
    if (!watchdogUsec.isEmpty())
        env.insert("WATCHDOG_USEC", watchdogUsec);
    if (!freeze.isEmpty())
        env.insert("KESTREL_TEST_FREEZE", freeze);
    m_program.setProcessEnvironment(env);
    m_program.setWorkingDirectory(m_dir.path());
    // No broker: the window draws all the same.
    m_program.start(KESTREL_APP, {"-e", "-d", m_dir.filePath("data"), "-H", "127.0.0.1", "-P",
                                  QString::number(BrokerFixture::freePort())});
    m_clock.start();
    if (!m_program.waitForStarted(10000))
        return false;
    QElapsedTimer waited;
    waited.start();
    while (readyIndex() < 0 && waited.elapsed() < 60000 && m_program.state() == QProcess::Running) {
        QTest::qWait(20);
        m_log += m_program.readAllStandardError();
    }
    m_log += m_program.readAllStandardError();
    return readyIndex() >= 0;
}

void TestServiceNotifier::readyThenPings_data()
{
    QTest::addColumn<QByteArray>("watchdogUsec");
    QTest::addColumn<int>("interval"); // ms expected between pings; 0 for none
    QTest::newRow("no watchdog") << QByteArray() << 0;
    QTest::newRow("watchdog 4 s") << QByteArray("4000000") << 2000;
}

void TestServiceNotifier::readyThenPings()
{
    QFETCH(QByteArray, watchdogUsec);
    QFETCH(int, interval);
    QVERIFY2(startProgram(watchdogUsec), m_log.constData());
    // Not before the screen shows a page, and the start-up said nothing else.
    QVERIFY2(!ScreenPixels::screenOf(m_atReady).isEmpty() &&
                 ScreenPixels::difference(m_empty, m_atReady, m_empty.rect()) > 10,
             "READY=1 came before the window was drawn");
    QCOMPARE(readyIndex(), 0);
    QCOMPARE(std::count_if(m_received.cbegin(), m_received.cend(),
                           [](const Datagram& d) { return d.text == "READY=1"; }),
             1);

    QTest::qWait(9000);
    const QList<qint64> gaps = pingGaps();
    if (interval == 0) {
        QCOMPARE(m_received.size(), 1);
        return;
    }
    // Never a silence as long as the watchdog time, which would have systemd restart the program;
    // the timer itself at half that time.
    QVERIFY2(gaps.size() >= 3, qPrintable(QString::number(gaps.size())));
    QList<qint64> sorted = gaps;
    std::sort(sorted.begin(), sorted.end());
    QVERIFY2(sorted.last() < 2 * interval, qPrintable(QString::number(sorted.last())));
    const qint64 median = sorted.at(sorted.size() / 2);
    QVERIFY2(median > interval * 7 / 10 && median < interval * 13 / 10, qPrintable(QString::number(median)));
}

void TestServiceNotifier::pingsStopWhileGuiThreadBlocked()
{
    // Pings every second; the GUI thread sleeps 5 s, two seconds after READY=1.
    QVERIFY2(startProgram("2000000", "2000:5000"), m_log.constData());
    QTest::qWait(11000);
    m_log += m_program.readAllStandardError();
    QVERIFY2(m_log.contains("[ServiceNotifier] WARN: Blocking the GUI thread for 5000 ms"),
             m_log.constData());
    const QList<qint64> gaps = pingGaps();
    // One silence longer than the 2 s watchdog time (systemd restarts the program there), the
    // pings before and after it on time.
    const auto longest = std::max_element(gaps.cbegin(), gaps.cend());
    QVERIFY(longest != gaps.cend());
    QVERIFY2(*longest >= 4000, qPrintable(QString::number(*longest)));
    QVERIFY2(std::distance(gaps.cbegin(), longest) >= 1, "no ping before the block");
    QVERIFY2(std::distance(longest, gaps.cend()) >= 3, "the pings did not come back after the block");
    for (auto it = gaps.cbegin(); it != gaps.cend(); ++it)
        if (it != longest)
            QVERIFY2(*it < 2000, qPrintable(QString::number(*it)));
}

QTEST_GUILESS_MAIN(TestServiceNotifier)
#include "tst_servicenotifier.moc"
