// kestrel-soak: publishes random and mutated messages on every topic the user interface takes,
// paced, through a real broker. The checks (no crash, no leak, still working) are the caller's.
#include "MessageMutator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <mosquitto.h>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Publishes random and mutated messages to a broker");
    parser.addHelpOption();
    const QCommandLineOption host({"H", "host"}, "Broker host.", "host", "127.0.0.1");
    const QCommandLineOption port({"P", "port"}, "Broker port.", "port", "1883");
    const QCommandLineOption count({"n", "count"}, "Messages to send.", "count", "100000");
    const QCommandLineOption seed({"s", "seed"}, "Random seed.", "seed", "1");
    const QCommandLineOption rate({"r", "rate"}, "Messages per second.", "rate", "1000");
    const QCommandLineOption seeds({"m", "messages"}, "File of real messages (topic, tab, payload).", "file");
    parser.addOptions({host, port, count, seed, rate, seeds});
    parser.process(app);

    QString error;
    const auto messages = MessageMutator::readSeeds(parser.value(seeds), &error);
    // A bad seed file exits with 2, a failed connection with 1.
    if (!error.isEmpty()) {
        std::fprintf(stderr, "kestrel-soak: %s: %s\n", qPrintable(parser.value(seeds)), qPrintable(error));
        return 2;
    }
    // toUInt returns 0 for text that is not a number, so such a seed runs as seed 0.
    MessageMutator mutator(messages, parser.value(seed).toUInt());

    mosquitto_lib_init();
    // A null client id with a clean session lets the library pick its own id.
    mosquitto* client = mosquitto_new(nullptr, true, nullptr);
    // Keepalive of 30 seconds; loop_start runs the network on its own thread, so the publishes
    // below only queue messages for it.
    if (!client ||
        mosquitto_connect(client, qPrintable(parser.value(host)), parser.value(port).toInt(), 30) !=
            MOSQ_ERR_SUCCESS ||
        mosquitto_loop_start(client) != MOSQ_ERR_SUCCESS) {
        std::fprintf(stderr, "kestrel-soak: cannot connect to %s:%s\n", qPrintable(parser.value(host)),
                     qPrintable(parser.value(port)));
        return 1;
    }

    const int total = parser.value(count).toInt();
    // At least one message per second; an unparsable rate reads 0 and becomes 1.
    const double perSecond = qMax(1.0, parser.value(rate).toDouble());
    QElapsedTimer clock;
    clock.start();
    qint64 bytes = 0;
    int failed = 0;
    for (int i = 0; i < total; ++i) {
        // Paced against the start, so a slow moment is made up without a burst above the rate.
        const qint64 due = qint64(i * 1000.0 / perSecond);
        if (due > clock.elapsed())
            QThread::msleep(quint64(due - clock.elapsed()));
        const auto message = mutator.next();
        const QByteArray topic = message.first.toUtf8();
        // QoS 0 and no retain flag; failed counts only errors of the publish call itself, not lost
        // deliveries.
        if (mosquitto_publish(client, nullptr, topic.constData(), message.second.size(),
                              message.second.constData(), 0, false) != MOSQ_ERR_SUCCESS)
            ++failed;
        // Counts the bytes of failed publishes too.
        bytes += message.second.size();
        if ((i + 1) % 10000 == 0)
            std::printf("kestrel-soak: %d messages, %.1f s\n", i + 1, clock.elapsed() / 1000.0);
    }
    // Gives the network thread half a second to send what is still queued before the disconnect.
    QThread::msleep(500);
    mosquitto_disconnect(client);
    // Without force, loop_stop waits for the network thread, which ends after the disconnect
    // above.
    mosquitto_loop_stop(client, false);
    mosquitto_destroy(client);
    mosquitto_lib_cleanup();
    std::printf("kestrel-soak: sent %d messages (%lld bytes) in %.1f s, %d failed\n", total - failed, bytes,
                clock.elapsed() / 1000.0, failed);
    // Any failed publish makes the run fail.
    return failed == 0 ? 0 : 1;
}
