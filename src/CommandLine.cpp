#include "CommandLine.h"

#include "Common/Config.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QLibraryInfo>

#include <cstdlib>

QVariantMap parseCLIArgs()
{
    QCommandLineParser parser;
    const QCommandLineOption help({"h", "help"}, "Print help and exit");
    const QCommandLineOption version({"V", "version"}, "Print version and exit");
    const QCommandLineOption verbose({"v", "verbose"}, "Set log level: 0=err, 1=warn, 2=info(dfl), 3=dbg",
                                     "level");
    const QCommandLineOption toStderr({"e", "stderr"}, "Print messages to stderr, not just syslog");
    const QCommandLineOption color({"c", "color"}, "Print messages in color.");
    const QCommandLineOption config({"f", "config"}, "Set configuration file", "filename");
    const QCommandLineOption host({"H", "host"}, "Set mqtt broker url", "hostname");
    const QCommandLineOption port({"P", "port"}, "Set mqtt broker port", "port");
    const QCommandLineOption username({"u", "username"}, "Set mqtt username", "username");
    const QCommandLineOption password({"p", "password"}, "Set mqtt password", "password");
    parser.addOptions({help, version, verbose, toStderr, color, config, host, port, username, password});

    if (!parser.parse(QCoreApplication::arguments())) {
        qCritical().noquote() << "ERROR: " + parser.errorText();
        std::exit(1);
    }

    if (parser.isSet(help))
        parser.showHelp(0);
    if (parser.isSet(version))
        parser.showVersion();

    QVariantMap overrides;
    if (parser.isSet(verbose)) {
        bool ok = false;
        const int level = parser.value(verbose).toInt(&ok, 10);
        if (ok) {
            qInfo().noquote() << "Setting Log level : " + QString::number(level);
            overrides.insert("log/level", level);
        }
    }
    if (parser.isSet(toStderr)) {
        qInfo().noquote() << "Log to stderr overridden from user to true";
        overrides.insert("log/stderr", true);
    }
    if (parser.isSet(color)) {
        qInfo().noquote() << "Log with color overridden from user to true";
        overrides.insert("log/color", true);
    }
    if (parser.isSet(host)) {
        qInfo().noquote() << "Setting MQTT Host : " + parser.value(host);
        overrides.insert("mqtt/host", parser.value(host));
    }
    if (parser.isSet(port)) {
        qInfo().noquote() << "Setting MQTT Port : " + parser.value(port);
        bool ok = false;
        const int number = parser.value(port).toInt(&ok, 10);
        const QString why = ok ? Config::refusal("mqtt/port", number) : QStringLiteral("not a number");
        if (why.isEmpty())
            overrides.insert("mqtt/port", number);
        else
            qCritical().noquote() << "ERROR: Invalid MQTT port : " + parser.value(port) + " (" + why +
                                         "), keeping the configured one";
    }
    if (parser.isSet(username)) {
        qInfo().noquote() << "Setting MQTT User : " + parser.value(username);
        overrides.insert("mqtt/username", parser.value(username));
    }
    if (parser.isSet(password))
        overrides.insert("mqtt/password", parser.value(password));
    if (parser.isSet(config)) {
        qInfo().noquote() << "Using configuration file : " + parser.value(config);
        overrides.insert("config", parser.value(config));
    }
    return overrides;
}

QByteArray chooseInputMethod(const QByteArray& current, const QStringList& pluginDirs)
{
    if (!current.isEmpty())
        return current;
    for (const QString& dir : pluginDirs) {
        const QDir contexts(dir + "/platforminputcontexts");
        if (!contexts.entryList({"*freevirtualkeyboard*"}, QDir::Files).isEmpty())
            return "freevirtualkeyboard";
    }
    return "qtvirtualkeyboard";
}

QStringList inputMethodPluginDirs()
{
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
        if (!qEnvironmentVariableIsSet(name))
            qputenv(name, value);
    }
}
