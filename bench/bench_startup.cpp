// Start-up to the first frame, and resident memory once started, of the real kestrel binary beside
// a bare Qt Quick Controls 2 window (bare_window: ApplicationWindow 480x800, Material, one Label).
// Both run as child processes on the same display with first_swap_preload, which reports the first
// completed buffer swap; the time is wall clock from just before fork to that swap. VmRSS and VmHWM
// are read from /proc one second after the first frame. A third child, this binary with --harness,
// runs the program's start (Startup) and stamps each stage, to show where kestrel's time goes.
// Target: kestrel at most 1.3 times the bare window's median time to the first frame, and at most
// 1.5 times its median VmRSS.
//
//   bench_startup [--runs N] [--kestrel PATH]
#include "BenchSupport.h"
#include "FrameWatch.h"
#include "Startup.h"
#include "support/BrokerFixture.h"

#include <QFile>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr double kMaxTimeRatio = 1.3;
constexpr double kMaxRssRatio = 1.5;
constexpr int kSettleMs = 1000;
constexpr int kSwapFd = 100;

// ---------------------------------------------------------------------------------------------
// Child mode: the program's own start (Startup, as src/main.cpp runs it) with a stamp after each
// stage (CLOCK_MONOTONIC, so the parent can subtract its own fork time).

void stamp(const char* name)
{
    std::printf("stamp %s %lld\n", name, static_cast<long long>(bench::monotonicNs()));
    std::fflush(stdout);
}

int harnessMain(int argc, char* argv[])
{
    stamp("main");
    Startup::beforeApplication(argc, argv);
    QGuiApplication app(argc, argv);
    stamp("app");
    Startup startup(stamp);
    startup.start();

    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (auto* quick = qobject_cast<QQuickWindow*>(window)) {
            bench::stampFirstFrameSteps(quick);
            // For a profiler: the start-up alone, without the idle run after it.
            if (qEnvironmentVariableIsSet("BENCH_EXIT_AT_FRAME"))
                QObject::connect(quick, &QQuickWindow::frameSwapped, [] { ::_exit(0); });
        }
    }
    return app.exec();
}

// ---------------------------------------------------------------------------------------------
// Parent mode

struct Run
{
    bool ok = false;
    double firstFrameMs = 0;
    long rssKb = -1;
    long hwmKb = -1;
    std::map<QByteArray, double> stampsMs; // from the child's stdout, ms after fork
};

std::vector<QByteArray> environmentWith(const std::vector<QByteArray>& extra)
{
    std::vector<QByteArray> env;
    for (char** e = environ; *e; ++e) {
        const QByteArray entry(*e);
        if (!entry.startsWith("LD_PRELOAD=") && !entry.startsWith("KESTREL_BENCH_SWAP_FD="))
            env.push_back(entry);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

void endChild(pid_t pid)
{
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 300; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        QThread::msleep(10);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// Starts `argv` in `dir` with the swap reporter preloaded, waits for its first frame, lets it
// settle, reads its memory and ends it. The child's stdout and stderr go to files in `dir`.
Run runOnce(const QStringList& args, const QString& dir)
{
    Run run;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return run;

    std::vector<QByteArray> argBytes;
    for (const QString& a : args)
        argBytes.push_back(a.toLocal8Bit());
    std::vector<char*> argvC;
    for (QByteArray& a : argBytes)
        argvC.push_back(a.data());
    argvC.push_back(nullptr);
    std::vector<QByteArray> env = environmentWith({QByteArray("LD_PRELOAD=") + FIRST_SWAP_PRELOAD,
                                                   "KESTREL_BENCH_SWAP_FD=" + QByteArray::number(kSwapFd)});
    std::vector<char*> envC;
    for (QByteArray& e : env)
        envC.push_back(e.data());
    envC.push_back(nullptr);
    const QByteArray dirBytes = dir.toLocal8Bit();
    const QByteArray outPath = (dir + "/child.out").toLocal8Bit();
    const QByteArray errPath = (dir + "/child.log").toLocal8Bit();

    const qint64 spawnNs = bench::monotonicNs();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here on.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::chdir(dirBytes.constData()) != 0)
            ::_exit(127);
        const int out = ::open(outPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        ::dup2(fds[1], kSwapFd);
        ::execve(argvC[0], argvC.data(), envC.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        return run;
    }

    qint64 swapNs = 0;
    pollfd p{fds[0], POLLIN, 0};
    if (::poll(&p, 1, 30000) == 1 && ::read(fds[0], &swapNs, sizeof swapNs) == sizeof swapNs) {
        run.ok = true;
        run.firstFrameMs = (swapNs - spawnNs) / 1e6;
        QThread::msleep(kSettleMs);
        run.rssKb = bench::procStatusKb(pid, "VmRSS");
        run.hwmKb = bench::procStatusKb(pid, "VmHWM");
    }
    ::close(fds[0]);
    endChild(pid);

    QFile out(dir + "/child.out");
    if (out.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : out.readAll().split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() == 3 && parts[0] == "stamp")
                run.stampsMs[parts[1]] = (parts[2].toLongLong() - spawnNs) / 1e6;
        }
    }
    return run;
}

struct Series
{
    const char* name;
    QStringList args;
    std::vector<Run> runs;

    std::vector<double> pick(double Run::*field) const
    {
        std::vector<double> v;
        for (const Run& r : runs)
            v.push_back(r.*field);
        return v;
    }
    std::vector<double> memory(long Run::*field) const
    {
        std::vector<double> v;
        for (const Run& r : runs)
            v.push_back(double(r.*field));
        return v;
    }
};

} // namespace

int main(int argc, char* argv[])
{
    if (argc > 1 && std::strcmp(argv[1], "--harness") == 0) {
        // Hide our own switch from the program's command-line parser.
        argv[1] = argv[0];
        return harnessMain(argc - 1, argv + 1);
    }

    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    int runs = 10;
    QString kestrel = KESTREL_APP;
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--runs")
            runs = std::max(1, args[i + 1].toInt());
        else if (args[i] == "--kestrel")
            kestrel = args[i + 1];
    }

    BrokerFixture broker;
    if (!broker.start()) {
        std::fprintf(stderr, "broker: %s\n", qPrintable(broker.errorString()));
        return 2;
    }
    QTemporaryDir dir;
    if (!dir.isValid())
        return 2;
    {
        QFile serial(dir.filePath("serialnumber"));
        QFile conf(dir.filePath("gui.conf"));
        if (!serial.open(QIODevice::WriteOnly) || !conf.open(QIODevice::WriteOnly))
            return 2;
        serial.write("K12345678\n");
        conf.write("[gui]\ndeviceId=" + dir.filePath("serialnumber").toLocal8Bit() + "\n");
    }
    // A copy of the binary, so that its event log (kept beside the executable) lands here.
    const QString kestrelCopy = dir.filePath("kestrel");
    if (!QFile::copy(kestrel, kestrelCopy)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(kestrel));
        return 2;
    }
    const QStringList programArgs = {"-f", "gui.conf", "-e", "-P", QString::number(broker.port())};

    Series kestrelSeries{"kestrel", QStringList{kestrelCopy} + programArgs, {}};
    Series bareSeries{"bare window", {BARE_WINDOW}, {}};
    Series harnessSeries{
        "harness", QStringList{QCoreApplication::applicationFilePath(), "--harness"} + programArgs, {}};
    std::vector<Series*> all = {&kestrelSeries, &bareSeries, &harnessSeries};

    // One unrecorded start of each warms the page cache and Mesa's shader cache.
    for (Series* s : all) {
        if (!runOnce(s->args, dir.path()).ok) {
            std::fprintf(stderr, "%s: no first frame within 30 s (log: %s)\n", s->name,
                         qPrintable(dir.filePath("child.log")));
            dir.setAutoRemove(false);
            return 2;
        }
    }
    // Interleaved, so that all three see the same machine load.
    for (int i = 0; i < runs; ++i) {
        for (Series* s : all) {
            Run r = runOnce(s->args, dir.path());
            if (!r.ok) {
                std::fprintf(stderr, "%s: no first frame within 30 s\n", s->name);
                return 2;
            }
            s->runs.push_back(r);
        }
    }

    std::printf("start-up to first frame, %d runs each, wall clock from fork to first buffer swap\n", runs);
    std::printf("%-34s %9s %9s %11s %11s\n", "", "median", "p90", "VmRSS", "VmHWM");
    for (Series* s : {&kestrelSeries, &bareSeries, &harnessSeries}) {
        const std::vector<double> t = s->pick(&Run::firstFrameMs);
        std::printf("%-34s %6.1f ms %6.1f ms %7.0f KiB %7.0f KiB\n",
                    s == &kestrelSeries ? "kestrel (real binary)"
                    : s == &bareSeries  ? "reference: bare ApplicationWindow"
                                        : "kestrel harness (main.cpp steps)",
                    bench::percentile(t, 0.5), bench::percentile(t, 0.9),
                    bench::percentile(s->memory(&Run::rssKb), 0.5),
                    bench::percentile(s->memory(&Run::hwmKb), 0.5));
    }
    std::printf("memory: median, %d ms after the first frame\n", kSettleMs);

    const auto printStamps = [](const char* title, const Series& s,
                                std::initializer_list<const char*> steps) {
        std::printf("%s", title);
        for (const char* step : steps) {
            std::vector<double> v;
            for (const Run& r : s.runs) {
                auto it = r.stampsMs.find(step);
                if (it != r.stampsMs.end())
                    v.push_back(it->second);
            }
            std::printf("  %s %.1f", step, bench::percentile(v, 0.5));
        }
        std::printf("\n");
    };
    std::printf("in-process stamps, median ms after fork (\"frame\": QQuickWindow::frameSwapped)\n");
    printStamps("  kestrel harness:", harnessSeries,
                {"main", "app", "config+font", "GUIManager", "load", "sg-init", "sync", "synced", "rendered",
                 "frame"});
    printStamps("  bare window:    ", bareSeries,
                {"main", "app", "load", "sg-init", "sync", "synced", "rendered", "frame"});

    const double timeRatio = bench::percentile(kestrelSeries.pick(&Run::firstFrameMs), 0.5) /
                             bench::percentile(bareSeries.pick(&Run::firstFrameMs), 0.5);
    const double rssRatio = bench::percentile(kestrelSeries.memory(&Run::rssKb), 0.5) /
                            bench::percentile(bareSeries.memory(&Run::rssKb), 0.5);
    std::printf("ratio kestrel/bare: first frame %.2f (target: at most %.1f), VmRSS %.2f (at most %.1f)\n",
                timeRatio, kMaxTimeRatio, rssRatio, kMaxRssRatio);
    const bool pass = timeRatio <= kMaxTimeRatio && rssRatio <= kMaxRssRatio;
    std::printf("%s\n", pass ? "PASS" : "FAIL");
    return pass ? 0 : 1;
}
