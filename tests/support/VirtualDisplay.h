#pragma once

#include <QString>

#include <memory>

class QProcess;

// A private X server (Xvfb, 480 x 800, 24 bits) for one end-to-end case. The server picks a free
// display number itself (-displayfd), so cases running side by side never collide.
//
//     VirtualDisplay display;
//     QVERIFY2(display.start(), qPrintable(display.errorString()));
//     environment.insert("DISPLAY", display.name());
class VirtualDisplay
{
public:
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool start(int timeoutMillis = 20000);
    void stop();

    // ":N" once started.
    QString name() const { return m_name; }
    QString errorString() const { return m_error; }

private:
    std::unique_ptr<QProcess> m_process;
    QString m_name;
    QString m_error;
};
