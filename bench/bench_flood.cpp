// Results through a flood: a second publisher (its own thread and connection) sends validator
// status and board messages at 1,000 per second in all for 30 s, while validation results arrive
// at random moments. Each result is timed from its publication to the first frame on screen
// that shows "Valid" (as bench_result_frame does, quiet otherwise); beside it, alternating with
// it under the same flood, the bare hop: the same payload on another topic to
// MqttClient::received of the program's own client. Target: p99 within one display frame
// (16.7 ms) of the bare hop's p99. Before the flood, the same for a third of the time without
// it: what the machine gives at that moment, frames and all.
//
//   bench_flood [SECONDS] [RATE]    30 s at 1000 messages/s unless given
#include "BareHop.h"
#include "BarePublisher.h"
#include "BenchSupport.h"
#include "FrameWatch.h"
#include "IdleWindow.h"

#include <QEventLoop>
#include <QTimer>

#include <mosquitto.h>

#include <atomic>
#include <cstdio>
#include <thread>

namespace {

constexpr double kFrameMs = 1000.0 / 60;

// Publishes status and board messages at `rate` per second, on a fixed schedule, until stopped.
class Flood
{
public:
    bool start(quint16 port, int rate)
    {
        m_client = mosquitto_new("bench-flood", true, nullptr);
        mosquitto_int_option(m_client, MOSQ_OPT_TCP_NODELAY, 1);
        if (mosquitto_connect(m_client, "127.0.0.1", port, 60) != MOSQ_ERR_SUCCESS)
            return false;
        m_thread = std::thread([this, rate] { run(rate); });
        return true;
    }

    long stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        mosquitto_disconnect(m_client);
        mosquitto_destroy(m_client);
        return m_sent;
    }

private:
    void run(int rate)
    {
        const qint64 period = 1000000000LL / rate;
        timespec next{};
        clock_gettime(CLOCK_MONOTONIC, &next);
        for (long i = 0; !m_stop; ++i) {
            const bool board = i % 2;
            const QByteArray& payload = board ? bench::kBoardStatus : bench::kValidatorStatus;
            mosquitto_publish(m_client, nullptr, board ? "tessel/board/status" : "tessel/zuv/status",
                              payload.size(), payload.constData(), 0, false);
            mosquitto_loop(m_client, 0, 1);
            ++m_sent;
            next.tv_nsec += period;
            while (next.tv_nsec >= 1000000000) {
                next.tv_nsec -= 1000000000;
                ++next.tv_sec;
            }
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        }
    }

    mosquitto* m_client = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<long> m_sent{0};
};

} // namespace

int main(int argc, char* argv[])
{
    setvbuf(stdout, nullptr, _IOLBF, 0);
    bench::chooseRenderingPlatform();
    QGuiApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 30;
    const int rate = argc > 2 ? std::max(2, atoi(argv[2])) : 1000;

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

    long floodReceived = 0;
    QObject::connect(&manager.mqtt(), &manager::MqttClient::received,
                     [&](const QByteArray&, const QByteArray& topic) {
                         if (topic.endsWith("/status"))
                             ++floodReceived;
                     });

    bench::BarePublisher publisher;
    if (!publisher.connect(idle.broker().port(), "bench-publisher")) {
        std::fprintf(stderr, "publisher did not connect\n");
        return 2;
    }
    bench::BareHop hop(manager.mqtt(), publisher, bench::kResult);
    if (!hop.waitSubscribed()) {
        std::fprintf(stderr, "bench/hop never arrived\n");
        return 2;
    }

    qint64 screenNs = 0;
    QObject::connect(&manager, &GUIManager::screenChanged, [&] {
        if (manager.screen() == "Valid")
            screenNs = bench::monotonicNs();
    });
    bench::FrameWatch watch(idle.window());

    // One series of results (each after a bare hop) for `seconds`; false if something was lost.
    struct Series
    {
        std::vector<double> toFrame, toScreen, bareHop;
    };
    unsigned seed = 12345;
    const auto measure = [&](int seconds, Series& series) {
        const qint64 end = bench::monotonicNs() + qint64(seconds) * 1000000000;
        int warmup = 5;
        while (bench::monotonicNs() < end) {
            seed = seed * 1103515245 + 12345;
            bench::runEventLoop(40 + int((seed >> 16) % 100));
            const double hopMs = hop.measure();
            if (hopMs < 0) {
                std::fprintf(stderr, "bare hop lost\n");
                return false;
            }
            // Results arrive at any moment, not in step with the idle animation's frames.
            seed = seed * 1103515245 + 12345;
            bench::runEventLoop(40 + int((seed >> 16) % 100));

            screenNs = 0;
            watch.arm(validPage);
            const qint64 t0 = bench::monotonicNs();
            if (!publisher.publish("tessel/zuv/rfid/scanned", bench::kResult))
                return false;
            const qint64 frameNs = watch.wait();
            if (!frameNs || !screenNs) {
                std::fprintf(stderr, "no frame showing Valid within 5 s (screen: %s)\n",
                             qPrintable(manager.screen()));
                return false;
            }
            if (warmup > 0) {
                --warmup;
            } else {
                series.bareHop.push_back(hopMs);
                series.toFrame.push_back((frameNs - t0) / 1e6);
                series.toScreen.push_back((screenNs - t0) / 1e6);
            }
            watch.arm(idlePage);
            manager.setIdleScreen();
            if (!watch.wait() || manager.screen() != "ScanScreens") {
                std::fprintf(stderr, "the window did not return to ScanScreens\n");
                return false;
            }
        }
        return true;
    };

    // The same without the flood first: what this machine gives right now.
    Series quiet;
    if (!measure(std::max(3, seconds / 3), quiet))
        return 2;

    Flood flood;
    if (!flood.start(idle.broker().port(), rate)) {
        std::fprintf(stderr, "flood publisher did not connect\n");
        return 2;
    }
    bench::runEventLoop(1000); // the flood settles
    Series flooded;
    const double cpuBefore = bench::processCpuMs();
    const long floodBefore = floodReceived;
    const qint64 floodT0 = bench::monotonicNs();
    if (!measure(seconds, flooded))
        return 2;
    const double floodSeconds = (bench::monotonicNs() - floodT0) / 1e9;
    const long floodTaken = floodReceived - floodBefore;
    const double cpuMs = bench::processCpuMs() - cpuBefore;
    const long sent = flood.stop();

    std::printf("results through a flood of %d status and board messages/s for %d s, ms\n", rate, seconds);
    std::printf("flood: %ld sent, %.0f/s taken in by the program, this process at %.0f %% of a core\n", sent,
                floodTaken / floodSeconds, 100.0 * cpuMs / (floodSeconds * 1000));
    std::printf("%-44s %8s %8s %8s\n", "", "p50", "p99", "max");
    bench::reportLatency("published -> frame showing Valid swapped", flooded.toFrame);
    bench::reportLatency("  steps: published -> screen \"Valid\" set", flooded.toScreen);
    bench::reportLatency("reference: published -> MqttClient::received", flooded.bareHop);
    std::printf("without the flood, just before (%zu results):\n", quiet.toFrame.size());
    bench::reportLatency("published -> frame showing Valid swapped", quiet.toFrame);
    bench::reportLatency("  steps: published -> screen \"Valid\" set", quiet.toScreen);
    bench::reportLatency("reference: published -> MqttClient::received", quiet.bareHop);
    const std::vector<double>& toFrame = flooded.toFrame;
    const std::vector<double>& bareHop = flooded.bareHop;
    const double margin = bench::percentile(toFrame, 0.99) - bench::percentile(bareHop, 0.99);
    const bool pass = margin <= kFrameMs;
    std::printf("%zu results; p99 beyond the bare hop: %.2f ms (target: at most one frame, %.1f ms)\n",
                toFrame.size(), margin, kFrameMs);
    std::printf("%s\n", pass ? "PASS" : "MISS");
    return pass ? 0 : 1;
}
