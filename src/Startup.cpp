/*
 * Runs the program's start in two phases: beforeApplication sets what must come before the
 * application object exists, and start names the application, then builds the configuration, the
 * font and the GUIManager with its exit-signal and systemd links, and loads the window. Both start
 * overloads end in run, one with overrides parsed from the command line and one with the caller's.
 * An empty step hook is never called.
 */
#include "Startup.h"

#include "CommandLine.h"
#include "Common/Config.h"
#include "ExitSignals.h"
#include "GUIManager.h"
#include "ServiceNotifier.h"

#include <QDebug>
#include <QDir>
#include <QGuiApplication>

void Startup::beforeApplication(int& argc, char* argv[])
{
    answerHelpOrVersion(argc, argv);
    qputenv("QT_IM_MODULE", chooseInputMethod(qgetenv("QT_IM_MODULE"), inputMethodPluginDirs()));
    applyRenderingDefaults();
    QGuiApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
}

Startup::Startup(StepHook step) : m_step(std::move(step)) {}

Startup::~Startup() = default;

void Startup::start()
{
    // Before the parse: --help and --version print the name and version.
    nameApplication();
    run(parseCLIArgs());
}

void Startup::start(const QVariantMap& overrides)
{
    nameApplication();
    run(overrides);
}

void Startup::nameApplication()
{
    QGuiApplication::setApplicationName("Kestrel");
    QGuiApplication::setApplicationDisplayName("Kestrel");
    QGuiApplication::setApplicationVersion(KESTREL_VERSION);
    QGuiApplication::setOrganizationName("tessel");
    QGuiApplication::setOrganizationDomain("tessel.gr");
}

void Startup::run(const QVariantMap& overrides)
{
    const auto step = [this](const char* name) {
        if (m_step)
            m_step(name);
    };
    const DataFiles files = dataFiles(overrides);
    const QString dataDir = overrides.value("dataDir").toString();
    // A data directory that cannot be made is only logged; the start goes on regardless.
    if (!dataDir.isEmpty() && !QDir().mkpath(dataDir))
        qCritical().noquote() << "ERROR: Cannot make the data directory : " + dataDir;
    m_config = std::make_unique<Config>(files.config, GUIManager::Defaults);
    m_config->addOverrides(overrides);

    installApplicationFont();
    step("config+font");

    m_manager = std::make_unique<GUIManager>(*m_config, files.eventLog);
    m_manager->diagnostics()->setReportDir(files.reportDir);
    m_exitSignals = std::make_unique<manager::ExitSignals>();
    QObject::connect(m_exitSignals.get(), &manager::ExitSignals::received, m_manager.get(),
                     &GUIManager::exitOnSignal);
    m_serviceNotifier = std::make_unique<manager::ServiceNotifier>();
    // Watched before load(): the window's first frame, which sends READY=1, may come as soon as it
    // shows.
    m_serviceNotifier->watch(m_manager->engine());
    step("GUIManager");
    m_manager->load();
    step("load");
}
