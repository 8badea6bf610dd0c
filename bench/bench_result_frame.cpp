// A validation result published on the broker, to the first frame on screen that shows "Valid":
// the real window idle on "ScanScreens" in this process, a second broker connection (bare
// libmosquitto) publishing the result on tessel/zuv/rfid/scanned; the frame counts once a
// synchronization has seen the Valid page visible and its buffer swap has completed. Between
// results the window goes back to idle and draws that. Beside it, in the same run and alternating
// with it, the bare hop: the same payload published on another topic, to MqttClient::received of
// the program's own client. Target: p99 within one display frame (16.7 ms) of the bare hop's p99.
//
//   bench_result_frame [RESULTS]    300 unless given
#include "BareHop.h"
#include "BarePublisher.h"
#include "BenchSupport.h"
#include "FrameWatch.h"
#include "IdleWindow.h"

#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <cstdio>

namespace {

constexpr double kFrameMs = 1000.0 / 60;
constexpr int kQuietMs = 60;

} // namespace

int main(int argc, char* argv[])
{
    setvbuf(stdout, nullptr, _IOLBF, 0);
    bench::chooseRenderingPlatform();
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 300;

    bench::IdleWindow idle;
    QString error;
    if (!idle.start(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    GUIManager& manager = idle.manager();
    QQuickItem* validPage = idle.page("Valid");
    QQuickItem* idlePage = idle.page("ScanScreens");
    if (!validPage || !idlePage) {
        std::fprintf(stderr, "pages screen_Valid and screen_ScanScreens not found\n");
        return 2;
    }

    bench::BarePublisher publisher;
    if (!publisher.connect(idle.broker().port(), "bench-publisher")) {
        std::fprintf(stderr, "publisher did not connect\n");
        return 2;
    }
    bench::BareHop hop(manager.mqtt(), publisher, bench::kResult);

    qint64 screenNs = 0;
    QObject::connect(&manager, &GUIManager::screenChanged, [&] {
        if (manager.screen() == "Valid")
            screenNs = bench::monotonicNs();
    });
    bench::FrameWatch watch(idle.window());

    if (!hop.waitSubscribed()) {
        std::fprintf(stderr, "bench/hop never arrived\n");
        return 2;
    }
    bench::runEventLoop(1000);

    std::vector<double> toFrame, toScreen, toSync, toRendered, toSwapped, bareHop;
    unsigned seed = 12345;
    for (int i = 0; i < rounds + 10; ++i) {
        const bool warm = i >= 10; // the first rounds warm caches and are not kept
        // The broker does not set TCP_NODELAY: a message following the previous one to the
        // program within its delayed ACK (40 ms) waits for that ACK. Both measurements start
        // after a quiet spell, so that neither carries that stall.
        bench::runEventLoop(kQuietMs);
        const double hopMs = hop.measure();
        if (hopMs < 0) {
            std::fprintf(stderr, "bare hop lost\n");
            return 2;
        }
        // Results arrive at any moment, not in step with the idle animation's frames.
        seed = seed * 1103515245 + 12345;
        bench::runEventLoop(kQuietMs + int((seed >> 16) % 100));

        screenNs = 0;
        watch.arm(validPage);
        const qint64 t0 = bench::monotonicNs();
        if (!publisher.publish("tessel/zuv/rfid/scanned", bench::kResult))
            return 2;
        const qint64 frameNs = watch.wait();
        if (!frameNs || !screenNs) {
            std::fprintf(stderr, "no frame showing Valid within 5 s (screen: %s)\n",
                         qPrintable(manager.screen()));
            return 2;
        }
        if (warm) {
            bareHop.push_back(hopMs);
            toFrame.push_back((frameNs - t0) / 1e6);
            toScreen.push_back((screenNs - t0) / 1e6);
            toSync.push_back((watch.syncNs() - screenNs) / 1e6);
            toRendered.push_back((watch.renderedNs() - watch.syncNs()) / 1e6);
            toSwapped.push_back((frameNs - watch.renderedNs()) / 1e6);
        }

        watch.arm(idlePage);
        manager.setIdleScreen();
        if (!watch.wait() || manager.screen() != "ScanScreens") {
            std::fprintf(stderr, "the window did not return to ScanScreens\n");
            return 2;
        }
    }

    std::printf("result to frame, %d results through the broker, ms\n", rounds);
    std::printf("%-44s %8s %8s %8s\n", "", "p50", "p99", "max");
    bench::reportLatency("published -> frame showing Valid swapped", toFrame);
    bench::reportLatency("  steps: published -> screen \"Valid\" set", toScreen);
    bench::reportLatency("  then: screen set -> synchronized", toSync);
    bench::reportLatency("  then: synchronized -> drawn", toRendered);
    bench::reportLatency("  then: drawn -> swapped", toSwapped);
    bench::reportLatency("reference: published -> MqttClient::received", bareHop);
    const double margin = bench::percentile(toFrame, 0.99) - bench::percentile(bareHop, 0.99);
    const bool pass = margin <= kFrameMs;
    std::printf("p99 beyond the bare hop: %.2f ms (target: at most one frame, %.1f ms)\n", margin, kFrameMs);
    std::printf("%s\n", pass ? "PASS" : "FAIL");
    return pass ? 0 : 1;
}
