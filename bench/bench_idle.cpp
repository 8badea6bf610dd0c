// CPU use of the real window idle on "ScanScreens" (the card and ticket prompts taking turns, the
// clock ticking), as a percentage of one core over the whole process (render and Mesa threads
// included), beside the bare window (bare_window: ApplicationWindow, Material, one Label) idle
// for the same time, one after the other, and beside the bare window redrawing a 300 x 300 square as
// often as the idle screen changes its picture (the platform's own cost of those frames: with
// software OpenGL, as under Xvfb, each frame redraws the whole window on the CPU).
// Target: the real window under 2 % of one core.
//
//   bench_idle [SECONDS]    measuring time of each, 30 s unless given
#include "BenchSupport.h"
#include "IdleWindow.h"

#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <atomic>
#include <cstdio>

namespace {

constexpr double kMaxPercent = 2.0;

struct Idle
{
    double cpuMs = 0;
    double wallMs = 0;
    int frames = 0;
    double percent() const { return 100.0 * cpuMs / wallMs; }
    double fps() const { return frames * 1000.0 / wallMs; }
};

} // namespace

int main(int argc, char* argv[])
{
    setvbuf(stdout, nullptr, _IOLBF, 0);
    bench::chooseRenderingPlatform();
    QGuiApplication app(argc, argv);
    const double seconds = argc > 1 ? std::max(1.0, QByteArray(argv[1]).toDouble()) : 30.0;

    // The references first, alone.
    const auto runBare = [seconds](const QStringList& extra, Idle* result) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(BARE_WINDOW, QStringList{"--idle", QString::number(seconds)} + extra);
        if (!child.waitForFinished(int(seconds * 1000) + 30000)) {
            std::fprintf(stderr, "bare window did not finish\n");
            child.kill();
            return false;
        }
        for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() == 4 && parts[0] == "idle") {
                *result = {parts[1].toDouble(), parts[2].toDouble(), parts[3].toInt()};
                return true;
            }
        }
        std::fprintf(stderr, "bare window reported nothing\n");
        return false;
    };
    Idle bare;
    Idle animated;
    if (!runBare({}, &bare) || !runBare({"--animate"}, &animated))
        return 2;

    bench::IdleWindow idle;
    QString error;
    if (!idle.start(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    std::atomic<int> frames{0};
    QObject::connect(
        idle.window(), &QQuickWindow::frameSwapped, idle.window(), [&frames] { ++frames; },
        Qt::DirectConnection);
    // Images decoded and the first prompt drawn before the clock starts.
    bench::runEventLoop(2000);

    Idle ours;
    const double cpu0 = bench::processCpuMs();
    const qint64 wall0 = bench::monotonicNs();
    const int frames0 = frames;
    bench::runEventLoop(int(seconds * 1000));
    ours.cpuMs = bench::processCpuMs() - cpu0;
    ours.wallMs = (bench::monotonicNs() - wall0) / 1e6;
    ours.frames = frames - frames0;
    const QString screenAfter = idle.manager().screen();

    std::printf("idle window, %.0f s each, CPU time of the whole process as a share of one core\n", seconds);
    std::printf("%-36s %8s %10s %10s\n", "", "CPU", "CPU ms", "frames/s");
    std::printf("%-36s %6.2f %% %10.1f %10.1f\n", "kestrel on ScanScreens", ours.percent(), ours.cpuMs,
                ours.fps());
    std::printf("%-36s %6.2f %% %10.1f %10.1f\n", "reference: bare ApplicationWindow", bare.percent(),
                bare.cpuMs, bare.fps());
    std::printf("%-36s %6.2f %% %10.1f %10.1f\n", "reference: bare, square every 300 ms", animated.percent(),
                animated.cpuMs, animated.fps());
    const auto perFrame = [](const Idle& i) { return i.frames > 0 ? i.cpuMs / i.frames : 0.0; };
    std::printf("CPU per frame: kestrel %.2f ms, bare animated %.2f ms\n", perFrame(ours),
                perFrame(animated));
    if (screenAfter != "ScanScreens") {
        std::printf("FAIL: the screen changed to %s while idle\n", qPrintable(screenAfter));
        return 1;
    }
    const bool pass = ours.percent() < kMaxPercent;
    std::printf("%s (target: under %.0f %% of one core)\n", pass ? "PASS" : "FAIL", kMaxPercent);
    return pass ? 0 : 1;
}
