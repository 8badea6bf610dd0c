/*
 * Turns the command line into a map of configuration overrides and prepares the process before the
 * GUI application starts. Options holds the one option set that both the early help/version check
 * and the full parse use, so both accept the same arguments. dataFiles turns the "dataDir" and
 * "config" overrides into file paths. The input method, scene-graph environment and font are set
 * up by separate calls, the first two before any application object exists.
 */
#include "CommandLine.h"

#include "Common/Config.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QResource>

#include <cstdlib>

namespace {

// The single source of the accepted options; adding one here makes both parses accept it.
struct Options
{
    QCommandLineOption help{{"h", "help"}, "Print help and exit"};
    QCommandLineOption version{{"V", "version"}, "Print version and exit"};
    QCommandLineOption verbose{{"v", "verbose"}, "Set log level: 0=err, 1=warn, 2=info(dfl), 3=dbg", "level"};
    QCommandLineOption toStderr{{"e", "stderr"}, "Print messages to stderr, not just syslog"};
    QCommandLineOption color{{"c", "color"}, "Print messages in color."};
    QCommandLineOption config{{"f", "config"}, "Set configuration file", "filename"};
    QCommandLineOption host{{"H", "host"}, "Set mqtt broker url", "hostname"};
    QCommandLineOption port{{"P", "port"}, "Set mqtt broker port", "port"};
    QCommandLineOption username{{"u", "username"}, "Set mqtt username", "username"};
    QCommandLineOption password{{"p", "password"}, "Set mqtt password", "password"};
    QCommandLineOption dataDir{{"d", "data-dir"},
                               "Keep the configuration file, event log and test reports in this directory",
                               "directory"};

    // The order here is the order the help text lists them in.
    QList<QCommandLineOption> all() const
    {
        return {help, version, verbose, toStderr, color, config, host, port, username, password, dataDir};
    }
};

} // namespace

void answerHelpOrVersion(int& argc, char* argv[])
{
    // The argument list is built from argv by hand because QCoreApplication::arguments() needs an
    // application object, which does not exist yet.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const Options options;
    QCommandLineParser parser;
    parser.addOptions(options.all());
    // A bad command line is left to the full parse, which reports it.
    if (!parser.parse(arguments) || !(parser.isSet(options.help) || parser.isSet(options.version)))
        return;
    // The parser prints with an application object; a core one opens no display.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("Kestrel");
    QCoreApplication::setApplicationVersion(KESTREL_VERSION);
    // Re-parses through the application object; showHelp and showVersion end the process there, so
    // this call does not come back.
    parseCLIArgs();
}

QVariantMap parseCLIArgs()
{
    const Options options;
    QCommandLineParser parser;
    parser.addOptions(options.all());

    // Fails on an unknown option or an option missing its value, e.g. "-P" given last.
    if (!parser.parse(QCoreApplication::arguments())) {
        qCritical().noquote() << "ERROR: " + parser.errorText();
        std::exit(1);
    }

    if (parser.isSet(options.help))
        parser.showHelp(0);
    if (parser.isSet(options.version))
        parser.showVersion();

    QVariantMap overrides;
    if (parser.isSet(options.verbose)) {
        bool ok = false;
        // A non-numeric level such as "-v x" leaves ok false and is dropped without any message.
        const int level = parser.value(options.verbose).toInt(&ok, 10);
        if (ok) {
            qInfo().noquote() << "Setting Log level : " + QString::number(level);
            overrides.insert("log/level", level);
        }
    }
    if (parser.isSet(options.toStderr)) {
        qInfo().noquote() << "Log to stderr overridden from user to true";
        overrides.insert("log/stderr", true);
    }
    if (parser.isSet(options.color)) {
        qInfo().noquote() << "Log with color overridden from user to true";
        overrides.insert("log/color", true);
    }
    if (parser.isSet(options.host)) {
        qInfo().noquote() << "Setting MQTT Host : " + parser.value(options.host);
        overrides.insert("mqtt/host", parser.value(options.host));
    }
    if (parser.isSet(options.port)) {
        qInfo().noquote() << "Setting MQTT Port : " + parser.value(options.port);
        bool ok = false;
        const int number = parser.value(options.port).toInt(&ok, 10);
        // Config::refusal applies the 1..65535 port rule: "-P 70000" logs "expected 1..65535", "-P
        // abc" logs "not a number", and neither enters the overrides.
        const QString why = ok ? Config::refusal("mqtt/port", number) : QStringLiteral("not a number");
        if (why.isEmpty())
            overrides.insert("mqtt/port", number);
        else
            qCritical().noquote() << "ERROR: Invalid MQTT port : " + parser.value(options.port) + " (" + why +
                                         "), keeping the configured one";
    }
    if (parser.isSet(options.username)) {
        qInfo().noquote() << "Setting MQTT User : " + parser.value(options.username);
        overrides.insert("mqtt/username", parser.value(options.username));
    }
    // The only option whose value is never logged.
    if (parser.isSet(options.password))
        overrides.insert("mqtt/password", parser.value(options.password));
    if (parser.isSet(options.config)) {
        qInfo().noquote() << "Using configuration file : " + parser.value(options.config);
        // "config" and "dataDir" are keys for dataFiles, not configuration settings.
        overrides.insert("config", parser.value(options.config));
    }
    if (parser.isSet(options.dataDir)) {
        qInfo().noquote() << "Using data directory : " + parser.value(options.dataDir);
        overrides.insert("dataDir", parser.value(options.dataDir));
    }
    return overrides;
}

DataFiles dataFiles(const QVariantMap& overrides)
{
    // With no -d: config "gui.conf", an empty eventLog, reportDir ".". With "-d /srv/k":
    // /srv/k/gui.conf, /srv/k/events.ini, reportDir /srv/k.
    const QString dir = overrides.value("dataDir").toString();
    DataFiles files;
    if (dir.isEmpty()) {
        files.config = QStringLiteral("gui.conf");
        files.reportDir = QStringLiteral(".");
    } else {
        files.config = QDir(dir).filePath("gui.conf");
        files.eventLog = QDir(dir).filePath("events.ini");
        files.reportDir = dir;
    }
    // Applied after either branch, so -f names the configuration file with or without -d.
    files.config = overrides.value("config", files.config).toString();
    return files;
}

QByteArray chooseInputMethod(const QByteArray& current, const QStringList& pluginDirs)
{
    if (!current.isEmpty())
        return current;
    // The first folder whose platforminputcontexts subfolder holds a file matching the pattern
    // ends the search.
    for (const QString& dir : pluginDirs) {
        const QDir contexts(dir + "/platforminputcontexts");
        if (!contexts.entryList({"*freevirtualkeyboard*"}, QDir::Files).isEmpty())
            return "freevirtualkeyboard";
    }
    return "qtvirtualkeyboard";
}

QStringList inputMethodPluginDirs()
{
    // Folders from QT_PLUGIN_PATH come first in the list, then Qt's own plug-in folder.
    QStringList dirs = qEnvironmentVariable("QT_PLUGIN_PATH").split(':', Qt::SkipEmptyParts);
    dirs << QLibraryInfo::location(QLibraryInfo::PluginsPath);
    return dirs;
}

void applyRenderingDefaults()
{
    const std::pair<const char*, const char*> defaults[] = {
        {"QSG_NO_DEPTH_BUFFER", "1"},
        {"QSG_NO_STENCIL_BUFFER", "1"},
        {"QT_QPA_UPDATE_IDLE_TIME", "0"},
    };
    for (const auto& [name, value] : defaults) {
        // A variable that is set, even to an empty value, is left as it is.
        if (!qEnvironmentVariableIsSet(name))
            qputenv(name, value);
    }
}

int installApplicationFont()
{
    static const QString kFont = QStringLiteral(":/qml/fonts/DejaVuSans.ttf");
    const QResource resource(kFont);
    // A file engine would read the whole font once for the registration and again for each thread's
    // font engine.
    const int id = resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression
                       ? QFontDatabase::addApplicationFontFromData(QByteArray::fromRawData(
                             reinterpret_cast<const char*>(resource.data()), int(resource.size())))
                       : QFontDatabase::addApplicationFont(kFont);
    // Set whether or not registration succeeded; the returned id is -1 when it failed.
    QGuiApplication::setFont(QFont("DejaVu Sans"));
    return id;
}
