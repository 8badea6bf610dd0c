#include "CommandLine.h"
#include "Common/Config.h"
#include "ExitSignals.h"
#include "GUIManager.h"
#include "ServiceNotifier.h"

#include <QDebug>
#include <QDir>
#include <QGuiApplication>

int main(int argc, char* argv[])
{
    answerHelpOrVersion(argc, argv);
    qputenv("QT_IM_MODULE", chooseInputMethod(qgetenv("QT_IM_MODULE"), inputMethodPluginDirs()));
    applyRenderingDefaults();
    // Only takes effect before the application object exists.
    QGuiApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName("Kestrel");
    QGuiApplication::setApplicationDisplayName("Kestrel");
    QGuiApplication::setApplicationVersion(KESTREL_VERSION);
    QGuiApplication::setOrganizationName("tessel");
    QGuiApplication::setOrganizationDomain("tessel.gr");

    const QVariantMap overrides = parseCLIArgs();
    const DataFiles files = dataFiles(overrides);
    const QString dataDir = overrides.value("dataDir").toString();
    if (!dataDir.isEmpty() && !QDir().mkpath(dataDir))
        qCritical().noquote() << "ERROR: Cannot make the data directory : " + dataDir;
    Config config(files.config, GUIManager::Defaults);
    config.addOverrides(overrides);

    installApplicationFont();

    GUIManager manager(config, files.eventLog);
    manager.diagnostics()->setReportDir(files.reportDir);
    manager::ExitSignals exitSignals;
    QObject::connect(&exitSignals, &manager::ExitSignals::received, &manager, &GUIManager::exitOnSignal);
    manager::ServiceNotifier serviceNotifier;
    serviceNotifier.watch(manager.engine());
    manager.load();
    return app.exec();
}
