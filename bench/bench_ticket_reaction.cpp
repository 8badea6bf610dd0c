// The ticket reaction on the GUI thread: from a result message entering the validator proxy to
// the screen change, with the window loaded (so the "transaction" property rebinds the QML) and a
// live broker connection (so the sound request is really published). Beside it, in the same run,
// a bare parse of the same payload as the reference. Budget: one display frame (16 ms) at p99.
#include "Common/Config.h"
#include "GUIManager.h"
#include "support/BrokerFixture.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * v.size()))];
}

void report(const char* name, const std::vector<double>& ms)
{
    std::printf("%-28s p50 %7.3f ms   p99 %7.3f ms   max %7.3f ms\n", name, percentile(ms, 0.5),
                percentile(ms, 0.99), *std::max_element(ms.begin(), ms.end()));
}

} // namespace

int main(int argc, char* argv[])
{
    // Without a display, draw offscreen with the software scene graph.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("QT_QUICK_BACKEND", "software");
    }
    QGuiApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});

    BrokerFixture broker;
    if (!broker.start()) {
        std::fprintf(stderr, "broker: %s\n", qPrintable(broker.errorString()));
        return 2;
    }
    QTemporaryDir dir;
    {
        QFile serial(dir.filePath("serialnumber"));
        serial.open(QIODevice::WriteOnly);
        serial.write("KST-BENCH");
    }
    Config config(dir.filePath("gui.conf"), GUIManager::Defaults);
    config.addOverrides({{"mqtt/host", broker.host()},
                         {"mqtt/port", int(broker.port())},
                         {"gui/deviceId", dir.filePath("serialnumber")},
                         {"log/stderr", false},
                         {"log/syslog", false}});
    config.set("gui/deviceId", dir.filePath("serialnumber"));
    GUIManager manager(config, dir.filePath("events.ini"));
    manager.load();
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    if (!QTest::qWaitFor([&] { return manager.mqtt().isConnected(); }, 5000)) {
        std::fprintf(stderr, "no broker connection\n");
        return 2;
    }
    manager.validator().onMqttReceived(
        R"({"service": true, "state": {"hasRfid": true, "hasRoute": true, "hasQr": true, "hasObu": true}})",
        "tessel/zuv/status");

    const QByteArray payload = R"({"transaction": {"result": true, "type": 8, "ticketId": "T-1",
        "fareProductName": "Monthly pass", "passengerTypeName": "Adult", "denyReason": {"id": 0},
        "card": {"periodPass": {"remainingMinutes": 1500, "remainingDays": 12,
        "activationTimestamp": "2026-12-01T08:00:00Z"}}}})";

    QElapsedTimer clock;
    qint64 start = 0;
    std::vector<double> reaction;
    QObject::connect(&manager, &GUIManager::screenChanged, [&] {
        if (start)
            reaction.push_back((clock.nsecsElapsed() - start) / 1e6);
    });
    clock.start();
    std::vector<double> parse;
    const int rounds = 300;
    for (int i = 0; i < rounds; ++i) {
        qint64 t0 = clock.nsecsElapsed();
        volatile bool ok = QJsonDocument::fromJson(payload).isObject();
        (void)ok;
        parse.push_back((clock.nsecsElapsed() - t0) / 1e6);

        start = clock.nsecsElapsed();
        manager.validator().onMqttReceived(payload, "tessel/zuv/rfid/scanned");
        start = 0;
        QCoreApplication::processEvents(); // let the window take the new transaction
    }

    std::printf("ticket reaction, %d results, window loaded, broker connected\n", rounds);
    report("ticketValidated->screen", reaction);
    report("reference: bare JSON parse", parse);
    const bool ok = int(reaction.size()) == rounds && percentile(reaction, 0.99) < 16.0;
    std::printf("%s (budget: p99 under 16 ms)\n", ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}
