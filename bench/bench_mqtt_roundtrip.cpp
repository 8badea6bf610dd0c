// Round trip through a real broker: publish, then receive the message back on our own
// subscription, one message in flight at a time. manager::MqttClient (driven by the Qt event loop)
// runs beside a bare libmosquitto client looping on its own socket, in alternating blocks so that
// both see the same machine load. Fails when ours is more than 1.5 times the bare loop at the
// 99th percentile, or when any round trip of ours takes 40 ms or more (a Nagle stall).

#include "Common/MqttClient.h"
#include "support/BrokerFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTimer>

#include <mosquitto.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int kMessages = 2000;
constexpr int kWarmup = 100;
constexpr int kBlock = 200;
constexpr int kPayloadBytes = 500;
constexpr double kMaxRatio = 1.5;
constexpr double kStallMicros = 40000;

QByteArray makePayload()
{
    // A JSON object of about the size the validator service sends.
    QByteArray payload = R"({"type": "validation", "result": "valid", "data": ")";
    while (payload.size() < kPayloadBytes - 2)
        payload += char('a' + payload.size() % 26);
    return payload + "\"}";
}

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const size_t rank = size_t(std::ceil(p * values.size()));
    return values[std::min(values.size() - 1, rank == 0 ? 0 : rank - 1)];
}

// The reference: libmosquitto's own blocking loop, nothing else in the way.
class BareClient
{
public:
    bool connect(quint16 port)
    {
        m_mosq = mosquitto_new("bench-bare", true, this);
        mosquitto_int_option(m_mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
        mosquitto_int_option(m_mosq, MOSQ_OPT_TCP_NODELAY, 1);
        mosquitto_message_callback_set(m_mosq, [](mosquitto*, void* self, const mosquitto_message*) {
            static_cast<BareClient*>(self)->m_received = true;
        });
        if (mosquitto_connect(m_mosq, "127.0.0.1", port, 60) != MOSQ_ERR_SUCCESS)
            return false;
        mosquitto_subscribe(m_mosq, nullptr, "bench/bare", 0);
        // A first round trip proves the subscription is in place.
        return roundTrip("warm") >= 0;
    }

    ~BareClient()
    {
        if (m_mosq) {
            mosquitto_disconnect(m_mosq);
            mosquitto_destroy(m_mosq);
        }
    }

    // Microseconds, or -1 on failure.
    double roundTrip(const QByteArray& payload)
    {
        QElapsedTimer timer;
        timer.start();
        m_received = false;
        if (mosquitto_publish(m_mosq, nullptr, "bench/bare", payload.size(), payload.constData(), 0, false))
            return -1;
        while (!m_received) {
            if (mosquitto_loop(m_mosq, 5000, 1) != MOSQ_ERR_SUCCESS || timer.elapsed() > 5000)
                return -1;
        }
        return timer.nsecsElapsed() / 1000.0;
    }

private:
    mosquitto* m_mosq = nullptr;
    bool m_received = false;
};

// Ours: publish from the event loop, the next one from the received slot, as the program does.
class OursRun : public QObject
{
public:
    explicit OursRun(manager::MqttClient& client, const QByteArray& payload)
        : m_client(client), m_payload(payload)
    {
        QObject::connect(&client, &manager::MqttClient::received, this,
                         [this](const QByteArray&, const QByteArray&) { onReceived(); });
    }

    // Runs `count` round trips; appends them to `samples` unless warming up.
    bool run(int count, std::vector<double>* samples)
    {
        m_left = count;
        m_samples = samples;
        m_failed = false;
        QTimer::singleShot(0, this, [this] { sendNext(); });
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, this, [this] {
            m_failed = true;
            QCoreApplication::exit(1);
        });
        watchdog.start(30000);
        QCoreApplication::exec();
        return !m_failed;
    }

private:
    void sendNext()
    {
        m_timer.start();
        if (!m_client.publish(m_payload, "bench/ours", 0, false)) {
            m_failed = true;
            QCoreApplication::exit(1);
        }
    }

    void onReceived()
    {
        const double micros = m_timer.nsecsElapsed() / 1000.0;
        if (m_samples)
            m_samples->push_back(micros);
        if (--m_left > 0)
            sendNext();
        else
            QCoreApplication::exit(0);
    }

    manager::MqttClient& m_client;
    QByteArray m_payload;
    QElapsedTimer m_timer;
    std::vector<double>* m_samples = nullptr;
    int m_left = 0;
    bool m_failed = false;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // As in the program at its default log level: no per-message debug lines.
    QLoggingCategory::setFilterRules("default.debug=false");

    BrokerFixture broker;
    if (!broker.start()) {
        std::fprintf(stderr, "broker: %s\n", qPrintable(broker.errorString()));
        return 2;
    }

    manager::MqttClient client;
    client.setPort(broker.port());
    client.setClientId("bench-ours");
    client.subscribe("bench/ours", 0);
    bool up = false;
    QObject::connect(&client, &manager::MqttClient::connected, [&] {
        up = true;
        QCoreApplication::exit(0);
    });
    QTimer::singleShot(10000, [] { QCoreApplication::exit(1); });
    client.connect();
    QCoreApplication::exec();
    if (!up) {
        std::fprintf(stderr, "MqttClient did not connect\n");
        return 2;
    }

    BareClient bare;
    if (!bare.connect(broker.port())) {
        std::fprintf(stderr, "bare libmosquitto client did not connect\n");
        return 2;
    }

    const QByteArray payload = makePayload();
    OursRun ours(client, payload);
    std::vector<double> oursSamples;
    std::vector<double> bareSamples;

    for (int i = 0; i < kWarmup; ++i)
        bare.roundTrip(payload);
    // The first of ours also proves the subscription is in place.
    if (!ours.run(kWarmup, nullptr)) {
        std::fprintf(stderr, "MqttClient round trip failed\n");
        return 2;
    }

    for (int done = 0; done < kMessages; done += kBlock) {
        for (int i = 0; i < kBlock; ++i) {
            const double micros = bare.roundTrip(payload);
            if (micros < 0) {
                std::fprintf(stderr, "bare round trip failed\n");
                return 2;
            }
            bareSamples.push_back(micros);
        }
        if (!ours.run(kBlock, &oursSamples)) {
            std::fprintf(stderr, "MqttClient round trip failed\n");
            return 2;
        }
    }

    const double oursP50 = percentile(oursSamples, 0.50);
    const double oursP99 = percentile(oursSamples, 0.99);
    const double oursMax = *std::max_element(oursSamples.begin(), oursSamples.end());
    const double bareP50 = percentile(bareSamples, 0.50);
    const double bareP99 = percentile(bareSamples, 0.99);
    const double bareMax = *std::max_element(bareSamples.begin(), bareSamples.end());
    const double ratio = oursP99 / bareP99;
    const long stalls = std::count_if(oursSamples.begin(), oursSamples.end(),
                                      [](double micros) { return micros >= kStallMicros; });

    std::printf("MQTT round trip, %d messages of %d bytes each, microseconds\n", kMessages,
                int(payload.size()));
    std::printf("%-24s %10s %10s %10s\n", "", "p50", "p99", "max");
    std::printf("%-24s %10.1f %10.1f %10.1f\n", "manager::MqttClient", oursP50, oursP99, oursMax);
    std::printf("%-24s %10.1f %10.1f %10.1f\n", "bare libmosquitto loop", bareP50, bareP99, bareMax);
    std::printf("p99 ratio ours/bare: %.2f (limit %.1f); p50 ratio: %.2f\n", ratio, kMaxRatio,
                oursP50 / bareP50);
    std::printf("round trips of ours at or above 40 ms: %ld\n", stalls);

    const bool pass = ratio <= kMaxRatio && stalls == 0;
    std::printf("%s\n", pass ? "PASS" : "FAIL");
    return pass ? 0 : 1;
}
