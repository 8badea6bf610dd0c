#include "DeviceSimulator.h"
#include "StdinReader.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QRandomGenerator>

#include <cstdio>

namespace {

QtMessageHandler gQtHandler = nullptr;

// Without --verbose the client's connection chatter (one line per subscription on every
// connection) stays out of the console; its warnings and errors pass.
void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtInfoMsg && message.startsWith(QLatin1String("[MqttClient] ")))
        return;
    gQtHandler(type, context, message);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("kestrel-sim");
    QCoreApplication::setApplicationVersion(KESTREL_VERSION);
    qSetMessagePattern("%{time hh:mm:ss.zzz} %{message}");

    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Plays every device service of a Kestrel validator over an MQTT broker.\n\n" +
        sim::DeviceSimulator::commandHelp());
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions({
        {{"H", "host"}, "Broker host (default 127.0.0.1).", "host", "127.0.0.1"},
        {{"P", "port"}, "Broker port (default 1883).", "port", "1883"},
        {{"i", "interval"},
         "Seconds between passengers; 0 for passengers on command only (default 6).",
         "seconds",
         "6"},
        {"once", "Publish the initial states, then exit after about a second."},
        {{"s", "seed"}, "Seed of the random passengers, for repeatable runs.", "seed"},
        {"verbose", "Also log the periodic status reports."},
    });
    parser.process(app);

    const auto fail = [](const QString& text) {
        std::fprintf(stderr, "kestrel-sim: %s\n", qPrintable(text));
        return 1;
    };
    sim::DeviceSimulator::Options options;
    options.host = parser.value("host");
    bool ok = false;
    const uint port = parser.value("port").toUInt(&ok);
    if (!ok || port == 0 || port > 65535)
        return fail("invalid port: " + parser.value("port"));
    options.port = quint16(port);
    options.intervalSec = parser.value("interval").toDouble(&ok);
    if (!ok || options.intervalSec < 0 || options.intervalSec > 86400)
        return fail("invalid interval: " + parser.value("interval"));
    if (options.intervalSec > 0 && options.intervalSec < 0.05)
        return fail("interval below 0.05 s: " + parser.value("interval"));
    options.once = parser.isSet("once");
    if (parser.isSet("seed")) {
        options.seed = parser.value("seed").toUInt(&ok);
        if (!ok)
            return fail("invalid seed: " + parser.value("seed"));
    } else {
        options.seed = QRandomGenerator::global()->generate();
    }
    if (!parser.isSet("verbose")) {
        QLoggingCategory::setFilterRules("*.debug=false");
        gQtHandler = qInstallMessageHandler(quietHandler);
    }

    sim::DeviceSimulator simulator(options);
    QObject::connect(&simulator, &sim::DeviceSimulator::finished, &app, &QCoreApplication::exit);
    if (!options.once) {
        auto* console = new sim::StdinReader(&app);
        QObject::connect(console, &sim::StdinReader::lineRead, &simulator, &sim::DeviceSimulator::execute);
    }
    simulator.start();
    return app.exec();
}
