/*
 * Turns the command line into DeviceSimulator options, refusing bad or conflicting values before
 * anything connects. It then wires the simulator, an optional stdin console and an optional
 * scenario together over Qt signals and runs the event loop. Console lines and scenario commands
 * both go to DeviceSimulator::execute, so a scenario drives the device exactly as typed commands
 * do. The scenario timeline starts on the simulator's first ready signal, and the simulator's
 * finished signal ends the event loop.
 */
#include "DeviceSimulator.h"
#include "Scenario.h"
#include "StdinReader.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QRandomGenerator>

#include <cstdio>

namespace {

// A Qt resource path (the ":/" prefix), so --demo loads a timeline built into the program through
// the same Scenario::load as a --scenario file.
const char* const kDemoScenario = ":/scenarios/demo.txt";

const char* const kScenarioHelp =
    "Scenario files (--scenario): one command per line as \"+SECONDS COMMAND\", the command run\n"
    "SECONDS (decimals allowed) after the line before it, the first line after the broker\n"
    "connection. Blank lines and lines starting with # are skipped. Every line is checked\n"
    "before anything runs. Passengers come only from the file unless -i is given. At the end the\n"
    "simulator keeps playing the device (end with \"+0 quit\" to stop), or starts over with --loop.\n"
    "  # a passenger, then the vehicle parked for ten seconds\n"
    "  +2   valid purse\n"
    "  +4   ignition off\n"
    "  +10  ignition on\n";

// Holds the handler that was active before quietHandler; it is set only when quietHandler is
// installed, and every message quietHandler does not drop goes on to it.
QtMessageHandler gQtHandler = nullptr;

// Without --verbose the client's connection chatter (one line per subscription on every
// connection) stays out of the console; its warnings and errors pass.
void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Only info messages with this exact prefix are dropped; debug output is already removed by
    // the filter rule set before this handler is installed.
    if (type == QtInfoMsg && message.startsWith(QLatin1String("[MqttClient] ")))
        return;
    gQtHandler(type, context, message);
}

// "name:password" lines (as the broker's make-passwords.sh writes one per client) into logins;
// blank lines and lines starting with # are skipped. Returns an error text, empty on success.
QString readLogins(const QString& path, QMap<QString, QString>& logins)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "cannot read credentials " + path + ": " + file.errorString();
    // Counts every line, skipped ones included, so an error names the real line of the file.
    int number = 0;
    while (!file.atEnd()) {
        ++number;
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const int colon = line.indexOf(':');
        // A line without a colon (-1) or with an empty name (colon at 0) fails the whole read;
        // "door:a:b" splits at the first colon into name "door" and password "a:b".
        if (colon <= 0)
            return QString("%1:%2: expected name:password").arg(path).arg(number);
        // A name that appears again, in this file or a later one, replaces the earlier password.
        logins.insert(line.left(colon), line.mid(colon + 1));
    }
    return QString();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("kestrel-sim");
    QCoreApplication::setApplicationVersion(KESTREL_VERSION);
    qSetMessagePattern("%{time hh:mm:ss.zzz} %{message}");

    QCommandLineParser parser;
    // The help text joins the simulator's command list and the scenario format, so --help
    // documents both.
    parser.setApplicationDescription(
        "Plays every device service of a Kestrel validator over an MQTT broker.\n\n" +
        sim::DeviceSimulator::commandHelp() + "\n\n" + kScenarioHelp);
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
        {"scenario", "Run the commands of a scenario file on its timeline (see below).", "file"},
        {"loop", "Start the scenario over after its last line."},
        {"demo", "Walk through every passenger screen, over and over, at a pace to watch."},
        {{"C", "credentials"},
         "Log each service in as itself (users " + sim::DeviceSimulator::loginNames().join(", ") +
             ") with the passwords in this file of name:password lines; may be given more than once.",
         "file"},
    });
    // Ends the program itself on --help, --version or an unknown option.
    parser.process(app);

    // Prints the prefixed message to stderr and yields exit code 1, so each check below can just
    // return it.
    const auto fail = [](const QString& text) {
        std::fprintf(stderr, "kestrel-sim: %s\n", qPrintable(text));
        return 1;
    };
    sim::DeviceSimulator::Options options;
    options.host = parser.value("host");
    bool ok = false;
    const uint port = parser.value("port").toUInt(&ok);
    // toUInt fails on text or a negative number; 0 and anything above 65535 are refused before the
    // narrowing to quint16.
    if (!ok || port == 0 || port > 65535)
        return fail("invalid port: " + parser.value("port"));
    options.port = quint16(port);
    options.intervalSec = parser.value("interval").toDouble(&ok);
    if (!ok || options.intervalSec < 0 || options.intervalSec > 86400)
        return fail("invalid interval: " + parser.value("interval"));
    // Zero stays allowed as "passengers on command only"; only positive values below 0.05 s are
    // refused, so 0.01 fails and 0 passes.
    if (options.intervalSec > 0 && options.intervalSec < 0.05)
        return fail("interval below 0.05 s: " + parser.value("interval"));
    options.once = parser.isSet("once");
    if (parser.isSet("seed")) {
        options.seed = parser.value("seed").toUInt(&ok);
        if (!ok)
            return fail("invalid seed: " + parser.value("seed"));
    } else {
        // Without --seed each run draws a fresh seed, so passengers are not repeatable.
        options.seed = QRandomGenerator::global()->generate();
    }
    const bool demo = parser.isSet("demo");
    if (demo && parser.isSet("scenario"))
        return fail("--demo and --scenario exclude each other");
    if (parser.isSet("loop") && !parser.isSet("scenario"))
        return fail("--loop needs --scenario");
    sim::Scenario scenario;
    // True for both --demo and --scenario; both need a loaded and checked scenario before anything
    // connects.
    const bool scripted = demo || parser.isSet("scenario");
    if (scripted) {
        if (options.once)
            return fail("--once and a scenario exclude each other");
        if (!scenario.load(demo ? QString(kDemoScenario) : parser.value("scenario")))
            return fail(scenario.errorString().replace('\n', "\nkestrel-sim: "));
        // Only a looping run (demo or --loop) is refused when the scenario reports zero duration;
        // a one-pass scenario may take no time.
        if ((demo || parser.isSet("loop")) && scenario.durationMsec() == 0)
            return fail("a scenario that loops needs some time in it");
        // The file decides who comes along.
        if (!parser.isSet("interval"))
            options.intervalSec = 0;
    }
    // Files are read in the order given into one map, so for the same name the last file wins.
    for (const QString& path : parser.values("credentials")) {
        const QString error = readLogins(path, options.logins);
        if (!error.isEmpty())
            return fail(error);
    }
    // Only with -C must every service have a password; without it the logins map stays empty.
    if (parser.isSet("credentials")) {
        for (const QString& name : sim::DeviceSimulator::loginNames()) {
            if (!options.logins.contains(name))
                return fail("no password for " + name + " in the credentials");
        }
    }
    if (!parser.isSet("verbose")) {
        // Debug output of every category is turned off, and the previous handler is kept so
        // quietHandler can pass the rest on.
        QLoggingCategory::setFilterRules("*.debug=false");
        gQtHandler = qInstallMessageHandler(quietHandler);
    }

    sim::DeviceSimulator simulator(options);
    // The finished signal makes app.exec() return, ending main.
    QObject::connect(&simulator, &sim::DeviceSimulator::finished, &app, &QCoreApplication::exit);
    if (!options.once) {
        // No console with --once; the reader is parented to the application, which destroys it.
        auto* console = new sim::StdinReader(&app);
        QObject::connect(console, &sim::StdinReader::lineRead, &simulator, &sim::DeviceSimulator::execute);
    }
    // Captured by reference in the ready lambda; it lives in main until exec returns, so it
    // outlives every signal.
    bool started = false;
    if (scripted) {
        const bool loop = demo || parser.isSet("loop");
        // Scenario steps reach the same execute slot as console lines.
        QObject::connect(&scenario, &sim::Scenario::command, &simulator, &sim::DeviceSimulator::execute);
        QObject::connect(&scenario, &sim::Scenario::finished, &simulator, [] {
            qInfo().noquote() << "[Sim] Scenario done; still playing the device ('quit' ends it)";
        });
        // The timeline starts once, with the first connection; a reconnection does not rewind it.
        QObject::connect(&simulator, &sim::DeviceSimulator::ready, &scenario, [&scenario, &started, loop] {
            if (started)
                return;
            started = true;
            qInfo().noquote() << QString("[Sim] Scenario : %1 step(s)%2")
                                     .arg(scenario.steps().size())
                                     .arg(loop ? ", looping" : "");
            // The loop flag comes from --demo or --loop; play is reached only once because of the
            // started guard.
            scenario.play(loop);
        });
    }
    // Called after every connection is made, so the first ready signal already finds the scenario
    // lambda.
    simulator.start();
    return app.exec();
}
