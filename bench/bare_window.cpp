// The reference window of the window benchmarks: a Qt Quick Controls 2 ApplicationWindow of the
// validator's size in the Material style with one Label, nothing else. Linked without the core
// library, so that it carries none of the program's code or resources.
//
//   bare_window                 prints "stamp <step> <ns>" (CLOCK_MONOTONIC) on entering main, after
//                               the application object, after loading and at the first frame,
//                               and stays up until killed
//   bare_window --idle SECONDS  then, after one settling second, prints
//                               "idle <cpu ms> <wall ms> <frames>" and exits
//   --animate                   a 300 x 300 square changes colour every 300 ms, as often as the
//                               idle screen changes its picture: the platform's own cost of a frame
#include "BenchSupport.h"
#include "FrameWatch.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>

namespace {

const char* const kQml = R"(
import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Controls.Material 2.15

ApplicationWindow {
    width: 480
    height: 800
    visible: true
    Material.theme: Material.Dark
    Label {
        anchors.centerIn: parent
        text: "Bare window"
    }
    Rectangle {
        id: square
        visible: ANIMATE
        anchors.centerIn: parent
        width: 300
        height: 300
        color: "#3060a0"
    }
    Timer {
        interval: 300
        repeat: true
        running: ANIMATE
        onTriggered: square.color = Qt.rgba(Math.random(), Math.random(), Math.random(), 1)
    }
}
)";

} // namespace

int main(int argc, char* argv[])
{
    const qint64 mainNs = bench::monotonicNs();
    std::printf("stamp main %lld\n", static_cast<long long>(mainNs));
    QGuiApplication app(argc, argv);
    std::printf("stamp app %lld\n", static_cast<long long>(bench::monotonicNs()));
    const QStringList args = app.arguments();
    const int idleIndex = args.indexOf("--idle");
    const double idleSeconds = idleIndex > 0 ? args.value(idleIndex + 1).toDouble() : 0;

    QQuickStyle::setStyle("Material");
    QQmlApplicationEngine engine;
    engine.loadData(QByteArray(kQml).replace("ANIMATE", args.contains("--animate") ? "true" : "false"));
    if (engine.rootObjects().isEmpty())
        return 2;
    std::printf("stamp load %lld\n", static_cast<long long>(bench::monotonicNs()));
    std::fflush(stdout);
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    if (!window)
        return 2;

    int frames = 0;
    bench::stampFirstFrameSteps(window);
    // Direct: with the threaded render loop the signal comes from the render thread.
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window, [&frames] { ++frames; }, Qt::DirectConnection);

    if (idleSeconds > 0) {
        double cpu0 = 0;
        qint64 wall0 = 0;
        int frames0 = 0;
        QTimer::singleShot(1000, [&] {
            cpu0 = bench::processCpuMs();
            wall0 = bench::monotonicNs();
            frames0 = frames;
            QTimer::singleShot(int(idleSeconds * 1000), [&] {
                std::printf("idle %.3f %.3f %d\n", bench::processCpuMs() - cpu0,
                            (bench::monotonicNs() - wall0) / 1e6, frames - frames0);
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        });
    }
    return app.exec();
}
