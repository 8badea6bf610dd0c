#pragma once

#include <QImage>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QProcess;
struct xcb_connection_t;

// The real program in a real window on an X server, watched and touched from outside only: its own
// log lines on standard error (-e), captures of its window's pixels from the X server and
// xdotool's clicks at window coordinates. The window is found by its title, "Validator".
class KestrelWindow
{
public:
    KestrelWindow();
    ~KestrelWindow();
    KestrelWindow(const KestrelWindow&) = delete;
    KestrelWindow& operator=(const KestrelWindow&) = delete;

    // A command the program is started through, its arguments before the program's path (setpriv,
    // to run it as another user). Set before start().
    void setLauncher(const QStringList& launcher) { m_launcher = launcher; }
    // Starts `program` with `arguments` (plus -e) in workDir on the display and waits for its window.
    bool start(const QString& program, const QString& workDir, const QString& display,
               const QStringList& arguments = {}, int timeoutMillis = 60000);
    void stop();
    // Sends SIGTERM as a service manager would and returns the exit status, or -1 when the program
    // crashed or had to be killed.
    int terminate(int graceMillis = 10000);
    bool isRunning() const;

    // Log lines so far; mark() is the position a later wait starts from.
    QStringList lines();
    int mark() { return lines().size(); }
    // Index of the first line at or after `from` holding the fragment, waiting up to the time-out; -1 if
    // none.
    int waitForLine(const QString& fragment, int from = 0, int timeoutMillis = 30000);
    // The seconds stamp the logger put in front of a line ("[   11.232] ..."), or -1.
    double stamp(int index);

    // Waits for the program to say it shows `screen` ("[QML] Screen changed : <screen>", from `from`)
    // and for the window's pixels to show it too. On failure errorString() says which witness
    // disagreed and the last capture is saved beside the working directory's files.
    bool waitForScreen(const QString& screen, int from, int timeoutMillis = 30000);
    // The screen the last waitForScreen() or waitForPixels() captured.
    QImage lastCapture() const { return m_lastCapture; }

    // Waits until `test` holds for a capture and keeps that capture (lastCapture()). Each capture is
    // judged once: QTRY_VERIFY judges its expression again after the wait, and a screen still moving
    // can fail on a fresh capture what the last one passed. On failure the last capture is saved as
    // "failed-<name>".
    bool waitForPixels(const QString& name, const std::function<bool(const QImage&)>& test,
                       int timeoutMillis = 10000);
    // Waits until two captures in a row are the same over `area`: a page has finished sliding in.
    bool waitForStill(const QRect& area = QRect(0, 0, 480, 800), int timeoutMillis = 10000);
    // Clicks at window coordinates; `times` clicks `delayMillis` apart.
    bool tap(int x, int y, int times = 1, int delayMillis = 100);
    // The window as the X server has it, 480 x 800 (a row the screen cuts off stays black).
    QImage capture();
    // Saves a capture into the working directory under `name`.png; returns its path.
    QString save(const QImage& image, const QString& name) const;

    QString errorString() const { return m_error; }

private:
    bool runTool(const QString& tool, const QStringList& arguments, QByteArray* out = nullptr,
                 int timeoutMillis = 15000);

    std::unique_ptr<QProcess> m_process;
    QStringList m_launcher;
    QProcessEnvironment m_toolEnvironment;
    QString m_workDir;
    QString m_windowId;
    QByteArray m_pending;
    QStringList m_lines;
    QImage m_lastCapture;
    xcb_connection_t* m_xcb = nullptr;
    QString m_error;
};
