#pragma once

// Arrival-to-frame measurement shared by the window benchmarks: FrameWatch notes the completed
// buffer swap of the first frame synchronized while a given item was visible.

#include "BenchSupport.h"

#include <QEventLoop>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <memory>

namespace bench {

// Runs `loop` until `done` holds or 5 s have passed; a stray quit only restarts it.
template <typename Done> void waitFor(QEventLoop& loop, Done done)
{
    QTimer guard;
    guard.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(&guard, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    guard.start(5000);
    while (!done() && !timedOut)
        loop.exec();
}

// Prints "stamp <step> <ns>" the first time each step of the window's first frame is reached:
// scene graph set up, sync begun and done, rendering done, buffer swapped. Direct connections: with
// the threaded render loop these come from the render thread.
inline void stampFirstFrameSteps(QQuickWindow* window)
{
    const auto once = [window](auto signal, const char* step) {
        auto done = std::make_shared<bool>(false);
        QObject::connect(
            window, signal, window,
            [done, step] {
                if (*done)
                    return;
                *done = true;
                std::printf("stamp %s %lld\n", step, static_cast<long long>(monotonicNs()));
                std::fflush(stdout);
            },
            Qt::DirectConnection);
    };
    once(&QQuickWindow::sceneGraphInitialized, "sg-init");
    once(&QQuickWindow::beforeSynchronizing, "sync");
    once(&QQuickWindow::afterSynchronizing, "synced");
    once(&QQuickWindow::afterRendering, "rendered");
    once(&QQuickWindow::frameSwapped, "frame");
}

// Notes the completed swap of the first frame synchronized while `target` was visible. The
// signals come from the render thread when the render loop is threaded.
class FrameWatch : public QObject
{
public:
    explicit FrameWatch(QQuickWindow* window)
    {
        connect(
            window, &QQuickWindow::afterSynchronizing, this,
            [this] {
                // The GUI thread is blocked during synchronization: reading the item is safe.
                QQuickItem* target = m_target.load();
                if (target && target->isVisible()) {
                    m_target = nullptr;
                    m_syncNs = bench::monotonicNs();
                    m_synced = true;
                }
            },
            Qt::DirectConnection);
        connect(
            window, &QQuickWindow::afterRendering, this,
            [this] {
                if (m_synced)
                    m_renderedNs = bench::monotonicNs();
            },
            Qt::DirectConnection);
        connect(
            window, &QQuickWindow::frameSwapped, this,
            [this] {
                if (m_synced.exchange(false)) {
                    m_swapNs = bench::monotonicNs();
                    QMetaObject::invokeMethod(
                        this, [this] { m_loop.quit(); }, Qt::QueuedConnection);
                }
            },
            Qt::DirectConnection);
    }

    // When the armed frame was synchronized, drawn (commands issued) and swapped.
    qint64 syncNs() const { return m_syncNs; }
    qint64 renderedNs() const { return m_renderedNs; }

    void arm(QQuickItem* target)
    {
        m_syncNs = 0;
        m_renderedNs = 0;
        m_swapNs = 0;
        m_synced = false;
        m_target = target;
    }

    // Runs the event loop until the armed frame has been swapped; its time, or 0 after 5 s.
    qint64 wait()
    {
        waitFor(m_loop, [this] { return m_swapNs != 0; });
        m_target = nullptr;
        return m_swapNs;
    }

private:
    std::atomic<QQuickItem*> m_target{nullptr};
    std::atomic<bool> m_synced{false};
    std::atomic<qint64> m_syncNs{0};
    std::atomic<qint64> m_renderedNs{0};
    std::atomic<qint64> m_swapNs{0};
    QEventLoop m_loop;
};

} // namespace bench
