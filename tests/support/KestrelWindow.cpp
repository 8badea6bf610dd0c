/*
 * Drives the real program from outside: it is started as a child (through the launcher when one is
 * set), its window is found by title with xdotool, its standard error is split into log lines, its
 * pixels are read from the X server over one lazily opened xcb connection, and taps go through
 * xdotool. start() sets the environment, window id and working directory that runTool(),
 * capture(), tap() and save() depend on, so it must come first. stop() ends both the connection
 * and the child, and start() calls it so a second start begins clean.
 */
#include "support/KestrelWindow.h"

#include "support/EndProcess.h"

#include "support/ScreenPixels.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <csignal>
#include <cstdlib>
#include <sys/prctl.h>
#include <xcb/xcb.h>

namespace {

class AppProcess : public QProcess
{
protected:
    // Runs in the child before exec: the kernel sends SIGKILL to the program when the process that
    // started it dies, so a crashed test leaves no window behind.
    void setupChildProcess() override { prctl(PR_SET_PDEATHSIG, SIGKILL); }
};

const QString kScreenChanged = QStringLiteral("[QML] Screen changed : ");

} // namespace

KestrelWindow::KestrelWindow() = default;

KestrelWindow::~KestrelWindow()
{
    stop();
}

bool KestrelWindow::start(const QString& program, const QString& workDir, const QString& display,
                          const QStringList& arguments, int timeoutMillis)
{
    stop();
    m_workDir = workDir;
    m_lines.clear();
    m_pending.clear();
    m_windowId.clear();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The test runner may run offscreen; the program must draw in the X server with OpenGL (Mesa).
    env.remove("QT_QPA_PLATFORM");
    env.remove("QT_QUICK_BACKEND");
    env.remove("WAYLAND_DISPLAY");
    // Kept for runTool() and capture(), so xdotool and the xcb connection reach the same X server
    // as the program.
    env.insert("DISPLAY", display);
    m_toolEnvironment = env;

    m_process = std::make_unique<AppProcess>();
    m_process->setProcessEnvironment(env);
    m_process->setWorkingDirectory(workDir);
    // Only standard error is read, by lines().
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    // With launcher {"setpriv", "--reuid=nobody"} this runs setpriv with "--reuid=nobody",
    // program, "-e" and the arguments.
    if (m_launcher.isEmpty())
        m_process->start(program, QStringList{"-e"} + arguments);
    else
        m_process->start(m_launcher.first(), m_launcher.mid(1) + QStringList{program, "-e"} + arguments);
    if (!m_process->waitForStarted(10000)) {
        m_error = "cannot start " + program + ": " + m_process->errorString();
        return false;
    }

    QDeadlineTimer deadline(timeoutMillis);
    while (m_windowId.isEmpty()) {
        QByteArray out;
        // When the search fails or finds nothing, the id stays empty and the loop tries again 200
        // ms later.
        if (runTool("xdotool", {"search", "--onlyvisible", "--name", "^Validator$"}, &out))
            m_windowId = QString::fromLatin1(out).split('\n', Qt::SkipEmptyParts).value(0);
        if (!m_windowId.isEmpty())
            break;
        // Gives up as soon as the program has exited rather than waiting out the time-out; the
        // error carries the last 3000 characters of its log.
        if (deadline.hasExpired() || !isRunning()) {
            m_error = "no window \"Validator\" appeared; log:\n" + lines().join('\n').right(3000);
            return false;
        }
        QTest::qWait(200);
    }
    return true;
}

void KestrelWindow::stop()
{
    if (m_xcb) {
        xcb_disconnect(m_xcb);
        m_xcb = nullptr;
    }
    if (!m_process)
        return;
    endProcess(m_process.get(), 5000);
    // Drains what is left on standard error first, so lines() still returns the whole log after
    // stop() until the next start().
    lines();
    m_process.reset();
}

int KestrelWindow::terminate(int graceMillis)
{
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return -1;
    m_process->terminate();
    const bool ended = m_process->waitForFinished(graceMillis);
    // A program that ignored SIGTERM within the grace period is killed by stop() below and reports
    // -1, like a crash.
    const int code = ended && m_process->exitStatus() == QProcess::NormalExit ? m_process->exitCode() : -1;
    stop();
    return code;
}

bool KestrelWindow::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}

QStringList KestrelWindow::lines()
{
    if (m_process)
        m_pending += m_process->readAllStandardError();
    int end;
    // A trailing partial line stays in m_pending until its newline arrives: pending "a\nb" appends
    // "a" and keeps "b".
    while ((end = m_pending.indexOf('\n')) >= 0) {
        m_lines.append(QString::fromUtf8(m_pending.left(end)));
        m_pending.remove(0, end + 1);
    }
    return m_lines;
}

int KestrelWindow::waitForLine(const QString& fragment, int from, int timeoutMillis)
{
    QDeadlineTimer deadline(timeoutMillis);
    for (;;) {
        const QStringList all = lines();
        for (int i = qMax(0, from); i < all.size(); ++i)
            if (all.at(i).contains(fragment))
                return i;
        // The lines are scanned before this check, so output written just before the program
        // exited is still searched once.
        if (deadline.hasExpired() || !isRunning())
            return -1;
        QTest::qWait(20);
    }
}

double KestrelWindow::stamp(int index)
{
    // "[   11.232] x" gives 11.232; an index past the end yields an empty line, no match and -1.
    static const QRegularExpression pattern(QStringLiteral("^\\[\\s*(\\d+\\.\\d+)\\]"));
    const QRegularExpressionMatch match = pattern.match(lines().value(index));
    return match.hasMatch() ? match.captured(1).toDouble() : -1;
}

bool KestrelWindow::waitForScreen(const QString& screen, int from, int timeoutMillis)
{
    QDeadlineTimer deadline(timeoutMillis);
    // The exact line: "Valid" must not be taken for "AlreadyValid" nor "Invalid".
    int index = -1;
    // The loop's ++i resumes the search after a line that contains the text but does not end with
    // it: waiting for "Scan", the line ending in "ScanScreens" is found by waitForLine() and
    // skipped here.
    for (int i = from; index < 0; ++i) {
        // The log wait and the pixel wait below share one deadline, so the whole call never
        // exceeds timeoutMillis.
        i = waitForLine(kScreenChanged + screen, i, int(deadline.remainingTime()));
        if (i < 0)
            break;
        if (lines().at(i).endsWith(kScreenChanged + screen))
            index = i;
    }
    if (index < 0) {
        m_error = QString("the log never said \"%1%2\"; last lines:\n%3")
                      .arg(kScreenChanged, screen, lines().mid(from).join('\n').right(3000));
        return false;
    }
    // The window draws the page a frame or two after the log line.
    QString seen;
    do {
        // Polled every 50 ms; whatever the classifier last saw goes into the error message.
        m_lastCapture = capture();
        seen = ScreenPixels::screenOf(m_lastCapture);
        if (seen == screen)
            return true;
        QTest::qWait(50);
    } while (!deadline.hasExpired());
    const QString path = save(m_lastCapture, "failed-" + screen);
    m_error = QString("the log says %1 but the pixels show \"%2\" (capture: %3)").arg(screen, seen, path);
    return false;
}

bool KestrelWindow::waitForPixels(const QString& name, const std::function<bool(const QImage&)>& test,
                                  int timeoutMillis)
{
    QDeadlineTimer deadline(timeoutMillis);
    for (;;) {
        m_lastCapture = capture();
        // A null capture, as when the X connection failed, never passes; the test runs at least
        // once even with a deadline already past.
        if (!m_lastCapture.isNull() && test(m_lastCapture))
            return true;
        if (deadline.hasExpired())
            break;
        QTest::qWait(50);
    }
    m_error =
        QString("the window never showed %1 (capture: %2)").arg(name, save(m_lastCapture, "failed-" + name));
    return false;
}

bool KestrelWindow::waitForStill(const QRect& area, int timeoutMillis)
{
    QDeadlineTimer deadline(timeoutMillis);
    QImage before = capture();
    do {
        QTest::qWait(100);
        const QImage now = capture();
        if (!now.isNull() && ScreenPixels::difference(before, now, area) == 0)
            return true;
        // The baseline moves on each pass, so the area must stay unchanged across one 100 ms
        // interval, not since the first capture.
        before = now;
    } while (!deadline.hasExpired());
    m_error = QStringLiteral("the window never stood still");
    return false;
}

bool KestrelWindow::tap(int x, int y, int times, int delayMillis)
{
    // Coordinates are relative to the window; the trailing "1" is the left button.
    QStringList args{"mousemove", "--window", m_windowId, QString::number(x), QString::number(y), "click"};
    if (times > 1)
        args << "--repeat" << QString::number(times) << "--delay" << QString::number(delayMillis);
    args << "1";
    return runTool("xdotool", args);
}

QImage KestrelWindow::capture()
{
    // Straight from the X server: a capture tool per call is far too slow on a loaded machine.
    if (!m_xcb) {
        // The connection is kept for later captures and closed only by stop().
        m_xcb = xcb_connect(m_toolEnvironment.value("DISPLAY").toLatin1().constData(), nullptr);
        if (xcb_connection_has_error(m_xcb)) {
            xcb_disconnect(m_xcb);
            m_xcb = nullptr;
            m_error = QStringLiteral("cannot connect to the X server to capture");
            return QImage();
        }
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_xcb)).data;
    // The window's origin in root coordinates; m_windowId is the decimal id xdotool printed.
    xcb_translate_coordinates_reply_t* where = xcb_translate_coordinates_reply(
        m_xcb, xcb_translate_coordinates(m_xcb, m_windowId.toUInt(), screen->root, 0, 0), nullptr);
    xcb_get_image_reply_t* pixels =
        xcb_get_image_reply(m_xcb,
                            xcb_get_image(m_xcb, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0,
                                          screen->width_in_pixels, screen->height_in_pixels, ~0u),
                            nullptr);
    QImage window;
    // Checks for 4 bytes a pixel before wrapping the buffer: a 1024 x 768 root needs at least
    // 3,145,728 bytes.
    if (where && pixels &&
        xcb_get_image_data_length(pixels) >= screen->width_in_pixels * screen->height_in_pixels * 4) {
        // 24-bit visual, 32 bits a pixel, blue first: Qt's RGB32 on this little-endian machine.
        const QImage root(xcb_get_image_data(pixels), screen->width_in_pixels, screen->height_in_pixels,
                          screen->width_in_pixels * 4, QImage::Format_RGB32);
        // The window sits one pixel above the screen's top edge: that row stays black.
        window = QImage(480, 800, QImage::Format_RGB32);
        window.fill(Qt::black);
        QPainter painter(&window);
        // Drawing the root at minus the window's offset puts the window's origin at (0, 0): with
        // dst_y = -1 the root is drawn one row lower and row 0 keeps the black fill.
        painter.drawImage(-where->dst_x, -where->dst_y, root);
    }
    // Both replies are malloc'd by xcb; free() of a null reply does nothing.
    free(where);
    free(pixels);
    return window;
}

QString KestrelWindow::save(const QImage& image, const QString& name) const
{
    const QString path = QDir(m_workDir).filePath(name + ".png");
    image.save(path);
    return path;
}

bool KestrelWindow::runTool(const QString& tool, const QStringList& arguments, QByteArray* out,
                            int timeoutMillis)
{
    QProcess process;
    process.setProcessEnvironment(m_toolEnvironment);
    process.start(tool, arguments);
    if (!process.waitForStarted(5000)) {
        m_error = "cannot run " + tool + ": " + process.errorString();
        return false;
    }
    // Read while it runs: a capture is larger than a pipe's buffer.
    QByteArray data;
    QDeadlineTimer deadline(timeoutMillis);
    // The event loop runs meanwhile, so the program's own output keeps flowing too.
    while (process.state() != QProcess::NotRunning) {
        QTest::qWait(10);
        data += process.readAllStandardOutput();
        // Killed on time-out so a hung tool cannot stall the test.
        if (deadline.hasExpired()) {
            process.kill();
            process.waitForFinished(1000);
            m_error = tool + " timed out";
            return false;
        }
    }
    // Picks up output written between the last poll and the exit.
    data += process.readAllStandardOutput();
    if (out)
        *out = data;
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}
