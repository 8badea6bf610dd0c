#pragma once

#include <QVariantMap>

#include <functional>
#include <memory>

class Config;
class GUIManager;
namespace manager {
class ExitSignals;
class ServiceNotifier;
} // namespace manager

// The program's start, in one place for main, the start-up benchmark and the tests that run the
// program in their own process: what main does before the application object exists, and what it
// does between making it and running the event loop. Holds what start() makes, destroyed in the
// reverse order of their making, the configuration last.
class Startup
{
public:
    // Told the name of each stage when it ends ("config+font", "GUIManager", "load"): the start-up
    // benchmark stamps them.
    using StepHook = std::function<void(const char* step)>;

    // Before the application object: answers --help and --version (and exits), then sets what only
    // takes effect before the application exists: the input method, the scene graph's settings and
    // high-DPI scaling.
    static void beforeApplication(int& argc, char* argv[]);

    explicit Startup(StepHook step = {});
    ~Startup();
    Startup(const Startup&) = delete;
    Startup& operator=(const Startup&) = delete;

    // Names the application, reads the command line (exiting on a bad one) and starts with its
    // overrides.
    void start();
    // The same with `overrides` in place of the command line ("dataDir" keeps the configuration,
    // event log and reports in a directory of the caller's).
    void start(const QVariantMap& overrides);

    // Valid once started.
    Config& config() { return *m_config; }
    GUIManager& manager() { return *m_manager; }

private:
    static void nameApplication();
    // Opens the configuration with `overrides`, makes the data directory, installs the font, makes
    // the manager with its exit signals and service notifier, and loads the window.
    void run(const QVariantMap& overrides);

    StepHook m_step;
    std::unique_ptr<Config> m_config;
    std::unique_ptr<GUIManager> m_manager;
    std::unique_ptr<manager::ExitSignals> m_exitSignals;
    std::unique_ptr<manager::ServiceNotifier> m_serviceNotifier;
};
