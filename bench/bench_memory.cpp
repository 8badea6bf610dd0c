// Memory under a long day: 10,000 validation results and 10,000 status messages through the broker
// into the real manager and window (this process), in batches, the screen going back to idle after
// each batch. Resident memory is read after a warm-up of the same traffic and again at the end.
// Beside it, in the same run: the same number of messages on a topic no proxy handles (the bare
// hop into MqttClient), which shows what the client, the allocator and the event loop add alone.
// Target: the program's growth after warm-up under 1 MB.
//
//   bench_memory [MESSAGES [WARMUP]]    10000 of each after as many unless given
#include "BarePublisher.h"
#include "BenchSupport.h"
#include "IdleWindow.h"

#include <QEventLoop>
#include <QTimer>

#include <cstdio>

namespace {

constexpr long kTargetKb = 1024;
constexpr int kBatch = 50;

} // namespace

int main(int argc, char* argv[])
{
    setvbuf(stdout, nullptr, _IOLBF, 0);
    bench::chooseRenderingPlatform();
    QGuiApplication app(argc, argv);
    const int count = argc > 1 ? std::max(kBatch, atoi(argv[1])) : 10000;
    // The warm-up: this many of each first, as many as measured unless given. After only 2,000 of
    // each the program still grew by some 5 MB over the next 10,000; after 10,000 it stays flat.
    const int warmup = argc > 2 ? std::max(kBatch, atoi(argv[2])) : count;

    bench::IdleWindow idle;
    QString error;
    if (!idle.start(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    GUIManager& manager = idle.manager();

    long received = 0;
    QObject::connect(&manager.mqtt(), &manager::MqttClient::received, [&] { ++received; });
    manager.mqtt().subscribe("bench/hop", 0);

    bench::BarePublisher publisher;
    if (!publisher.connect(idle.broker().port(), "bench-publisher")) {
        std::fprintf(stderr, "publisher did not connect\n");
        return 2;
    }
    const auto publish = [&publisher](const char* topic, const QByteArray& payload) {
        return publisher.publish(topic, payload);
    };
    bench::runEventLoop(300);

    // One batch: results and status messages interleaved, all of them received, a few frames
    // drawn, then the idle screen again. `program` false sends the same traffic to the bare hop.
    const auto batch = [&](bool program) {
        const long expected = received + 2 * kBatch;
        for (int i = 0; i < kBatch; ++i) {
            if (program) {
                publish("tessel/zuv/rfid/scanned", bench::kResult);
                publish(i % 2 ? "tessel/zuv/status" : "tessel/board/status",
                        i % 2 ? bench::kValidatorStatus : bench::kBoardStatus);
            } else {
                publish("bench/hop", bench::kResult);
                publish("bench/hop", bench::kValidatorStatus);
            }
        }
        QEventLoop loop;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
        guard.start(10000);
        while (received < expected && guard.isActive()) {
            QTimer::singleShot(5, &loop, &QEventLoop::quit);
            loop.exec();
        }
        bench::runEventLoop(20);
        manager.setIdleScreen();
        return received >= expected;
    };
    // Resident memory along the measured program phase, every fifth of it.
    std::vector<long> along;
    const auto run = [&](bool program, int messages, bool trace = false) {
        for (int sent = 0; sent < messages; sent += kBatch) {
            if (!batch(program))
                return false;
            if (trace && (sent + kBatch) % std::max(kBatch, messages / 5) == 0)
                along.push_back(bench::procStatusKb(0, "VmRSS"));
        }
        bench::runEventLoop(200);
        return true;
    };

    // Each path warmed up (every page, cache and pool met once) just before it is measured.
    if (!run(false, warmup)) {
        std::fprintf(stderr, "messages lost during the warm-up\n");
        return 2;
    }
    const long hopBefore = bench::procStatusKb(0, "VmRSS");
    if (!run(false, count)) {
        std::fprintf(stderr, "bare hop messages lost\n");
        return 2;
    }
    const long hopAfter = bench::procStatusKb(0, "VmRSS");
    if (!run(true, warmup)) {
        std::fprintf(stderr, "messages lost during the warm-up\n");
        return 2;
    }
    const long before = bench::procStatusKb(0, "VmRSS");
    const qint64 t0 = bench::monotonicNs();
    if (!run(true, count, true)) {
        std::fprintf(stderr, "results or status messages lost (screen: %s)\n", qPrintable(manager.screen()));
        return 2;
    }
    const double seconds = (bench::monotonicNs() - t0) / 1e9;
    const long after = bench::procStatusKb(0, "VmRSS");

    std::printf("resident memory, %d results and %d status messages after a warm-up, KB\n", count, count);
    std::printf("%-52s %8s %8s %8s\n", "", "before", "after", "growth");
    std::printf("%-52s %8ld %8ld %8ld\n", "program: results and status into the manager", before, after,
                after - before);
    std::printf("%-52s %8ld %8ld %8ld\n", "reference: as many messages to the bare hop", hopBefore, hopAfter,
                hopAfter - hopBefore);
    std::printf("program phase: %.1f s (%.0f messages/s); resident along it, KB:", seconds,
                2 * count / seconds);
    for (long kb : along)
        std::printf(" %ld", kb);
    std::printf("\n");
    const bool pass = after - before < kTargetKb;
    std::printf("growth after warm-up: %ld KB (target: under %ld KB)\n", after - before, kTargetKb);
    std::printf("%s\n", pass ? "PASS" : "MISS");
    return pass ? 0 : 1;
}
