// The real program under systemd's notification protocol, the test in systemd's place on the
// socket: READY=1 once the window has drawn (the X server shows a screen when it comes), WATCHDOG=1
// at a quarter of the watchdog time from the GUI thread, none while the program is frozen, none at
// all when the unit asks for no watchdog, and one warning when the first frame is late.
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
#include <functional>
#include <signal.h>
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

// The test in a window manager's place, one that holds new windows back: a window the program
// maps is not shown (so it draws nothing) until release().
class WindowHolder
{
public:
    ~WindowHolder()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
    }
    bool hold(const QString& display)
    {
        m_connection = xcb_connect(display.toLatin1().constData(), nullptr);
        if (xcb_connection_has_error(m_connection))
            return false;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
        xcb_generic_error_t* error = xcb_request_check(
            m_connection, xcb_change_window_attributes_checked(m_connection, root, XCB_CW_EVENT_MASK, &mask));
        free(error);
        return !error;
    }
    // Handles what the program asked for meanwhile: sizes as asked, windows mapped once released.
    void poll()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            switch (event->response_type & 0x7f) {
            case XCB_MAP_REQUEST:
                m_held << reinterpret_cast<xcb_map_request_event_t*>(event)->window;
                break;
            case XCB_CONFIGURE_REQUEST: {
                const auto* request = reinterpret_cast<xcb_configure_request_event_t*>(event);
                QVector<uint32_t> values;
                const uint16_t mask = request->value_mask &
                                      (XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                       XCB_CONFIG_WINDOW_HEIGHT | XCB_CONFIG_WINDOW_BORDER_WIDTH);
                for (const auto& [bit, value] :
                     {std::pair<uint16_t, uint32_t>{XCB_CONFIG_WINDOW_X, uint32_t(request->x)},
                      {XCB_CONFIG_WINDOW_Y, uint32_t(request->y)},
                      {XCB_CONFIG_WINDOW_WIDTH, request->width},
                      {XCB_CONFIG_WINDOW_HEIGHT, request->height},
                      {XCB_CONFIG_WINDOW_BORDER_WIDTH, request->border_width}})
                    if (mask & bit)
                        values << value;
                xcb_configure_window(m_connection, request->window, mask, values.constData());
                break;
            }
            default:
                break;
            }
            free(event);
        }
        if (m_released) {
            for (const xcb_window_t window : qAsConst(m_held))
                xcb_map_window(m_connection, window);
            m_held.clear();
        }
        xcb_flush(m_connection);
    }
    int held() const { return m_held.size(); }
    void release()
    {
        m_released = true;
        poll();
    }

private:
    xcb_connection_t* m_connection = nullptr;
    QVector<xcb_window_t> m_held;
    bool m_released = false;
};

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
    void pingsStopWhileFrozen();
    void lateFirstFrameWarnedOnce();

private:
    // Starts the program with the watchdog time (empty: none).
    bool launchProgram(const QByteArray& watchdogUsec);
    // Waits until READY=1 has come, or until the condition holds, the program ends or time is up.
    bool waitForReady(int timeoutMillis = 60000, const std::function<bool()>& orUntil = {});
    bool startProgram(const QByteArray& watchdogUsec)
    {
        return launchProgram(watchdogUsec) && waitForReady();
    }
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
    if (m_program.state() != QProcess::NotRunning)
        ::kill(pid_t(m_program.processId()), SIGCONT);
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

bool TestServiceNotifier::launchProgram(const QByteArray& watchdogUsec)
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
    m_program.setProcessEnvironment(env);
    m_program.setWorkingDirectory(m_dir.path());
    // No broker: the window draws all the same.
    m_program.start(KESTREL_APP, {"-e", "-d", m_dir.filePath("data"), "-H", "127.0.0.1", "-P",
                                  QString::number(BrokerFixture::freePort())});
    m_clock.start();
    return m_program.waitForStarted(10000);
}

bool TestServiceNotifier::waitForReady(int timeoutMillis, const std::function<bool()>& orUntil)
{
    QElapsedTimer waited;
    waited.start();
    while (readyIndex() < 0 && waited.elapsed() < timeoutMillis && m_program.state() == QProcess::Running &&
           !(orUntil && orUntil())) {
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
    QTest::newRow("watchdog 4 s") << QByteArray("4000000") << 1000;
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
    // the timer itself at a quarter of that time.
    QVERIFY2(gaps.size() >= 6, qPrintable(QString::number(gaps.size())));
    QList<qint64> sorted = gaps;
    std::sort(sorted.begin(), sorted.end());
    QVERIFY2(sorted.last() < 2 * interval, qPrintable(QString::number(sorted.last())));
    const qint64 median = sorted.at(sorted.size() / 2);
    QVERIFY2(median > interval * 7 / 10 && median < interval * 13 / 10, qPrintable(QString::number(median)));
}

void TestServiceNotifier::pingsStopWhileFrozen()
{
    // Pings every half second; two seconds after READY=1 the program is frozen for 5 s, as systemd
    // sees a program whose GUI thread is stuck.
    QVERIFY2(startProgram("2000000"), m_log.constData());
    QTest::qWait(2000);
    const pid_t pid = pid_t(m_program.processId());
    QCOMPARE(::kill(pid, SIGSTOP), 0);
    QTest::qWait(5000);
    QCOMPARE(::kill(pid, SIGCONT), 0);
    QTest::qWait(4000);
    const QList<qint64> gaps = pingGaps();
    // One silence longer than the 2 s watchdog time (systemd restarts the program there), the
    // pings before and after it on time.
    const auto longest = std::max_element(gaps.cbegin(), gaps.cend());
    QVERIFY(longest != gaps.cend());
    QVERIFY2(*longest >= 4500, qPrintable(QString::number(*longest)));
    QVERIFY2(std::distance(gaps.cbegin(), longest) >= 2, "no pings before the freeze");
    QVERIFY2(std::distance(longest, gaps.cend()) >= 4, "the pings did not come back after the freeze");
    for (auto it = gaps.cbegin(); it != gaps.cend(); ++it)
        if (it != longest)
            QVERIFY2(*it < 1000, qPrintable(QString::number(*it)));
}

void TestServiceNotifier::lateFirstFrameWarnedOnce()
{
    // The window held back from the screen (no frame can be drawn) past the warning's time, then
    // shown: one warning while the program waits, READY=1 only once it has drawn.
    WindowHolder windows;
    QVERIFY(windows.hold(m_display.name()));
    QVERIFY2(launchProgram("4000000"), m_log.constData());
    const QByteArray warning = "[ServiceNotifier] WARN: No frame drawn 20 s after start";
    QVERIFY2(!waitForReady(60000,
                           [&] {
                               windows.poll();
                               return m_log.contains(warning);
                           }),
             "READY=1 before the window was shown");
    QVERIFY2(m_log.contains(warning), m_log.constData());
    QVERIFY(windows.held() > 0);
    windows.release();
    QVERIFY2(waitForReady(30000,
                          [&] {
                              windows.poll();
                              return false;
                          }),
             m_log.constData());
    QTest::qWait(3000);
    m_log += m_program.readAllStandardError();
    QCOMPARE(m_log.count(warning), 1);
}

QTEST_GUILESS_MAIN(TestServiceNotifier)
#include "tst_servicenotifier.moc"
