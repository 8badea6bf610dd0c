// EventManager::push runs on the GUI thread and rewrites the whole log file: with the log full
// (1001 held events) one push, file write included, must fit in one display frame.
//
// Prints p50/p99/max of the push beside a bare atomic write of a file of the same size measured
// in the same run (the machine is shared, so the ratio is the steadier figure). Exits 1 when the
// push's p99 reaches 16 ms.
#include "Common/Config.h"
#include "EventManager.h"
#include "GUIManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int Rounds = 200;
constexpr int WarmUp = 10;
constexpr double FrameMsec = 16.0;

struct Figures
{
    double p50, p99, max;
};

Figures figures(std::vector<double> msec)
{
    std::sort(msec.begin(), msec.end());
    const auto at = [&msec](double q) {
        const size_t i = std::min(msec.size() - 1, static_cast<size_t>(q * (msec.size() - 1) + 0.5));
        return msec[i];
    };
    return {at(0.50), at(0.99), msec.back()};
}

std::vector<double> measure(int rounds, const std::function<void()>& step,
                            const std::function<void()>& between)
{
    std::vector<double> msec;
    msec.reserve(rounds);
    QElapsedTimer timer;
    for (int i = 0; i < rounds; ++i) {
        timer.start();
        step();
        msec.push_back(timer.nsecsElapsed() / 1e6);
        if (between)
            between();
    }
    return msec;
}

void print(const char* what, const Figures& f)
{
    std::printf("%-36s p50 %7.3f ms   p99 %7.3f ms   max %7.3f ms\n", what, f.p50, f.p99, f.max);
}

// A full log as the device would hold it: start-ups, ignition changes and logins.
void writeFullLog(const QString& path, int count)
{
    QSettings file(path, QSettings::IniFormat);
    const QDateTime start = QDateTime::currentDateTime().addDays(-20);
    file.beginWriteArray("events", count);
    for (int i = 0; i < count; ++i) {
        file.setArrayIndex(i);
        const QDateTime at = start.addSecs(i * 600);
        switch (i % 4) {
        case 0:
            file.setValue("category", "Board");
            file.setValue("name", "Ignition on");
            file.setValue("desc", "");
            break;
        case 1:
            file.setValue("category", "General");
            file.setValue("name", "Maintenance login");
            file.setValue("desc",
                          "User ID : 0\nFirst name : TESSEL\nLast name : Admin\nDate : " + at.toString());
            break;
        case 2:
            file.setValue("category", "General");
            file.setValue("name", "Maintenance logout");
            file.setValue("desc", "Date : " + at.toString());
            break;
        default:
            file.setValue("category", "Board");
            file.setValue("name", "Ignition off");
            file.setValue("desc", "");
            break;
        }
        file.setValue("timestamp", at);
    }
    file.endArray();
}

struct Run
{
    Figures push, reference, save, update;
    qint64 fileBytes = 0;
    int held = 0;
};

// Pushes into a full log kept in the directory, each push followed by a bare atomic write of a
// file of the same size, so that both see the same load on the machine.
Run run(Config& config, const QString& directory)
{
    Run result;
    const QString path = directory + "/events.ini";
    writeFullLog(path, EventManager::MaxEvents);
    EventManager log(config, path);
    log.push(new Event("General", "Application started", "", QDateTime::currentDateTime()));
    result.held = log.events().size();

    QFile current(path);
    current.open(QIODevice::ReadOnly);
    const QByteArray bytes = current.readAll();
    current.close();
    result.fileBytes = bytes.size();
    const QString refPath = directory + "/reference.ini";

    std::vector<double> push, reference;
    QElapsedTimer timer;
    for (int i = 0; i < WarmUp + Rounds; ++i) {
        timer.start();
        log.push(
            new Event("Board", i % 2 ? "Ignition off" : "Ignition on", "", QDateTime::currentDateTime()));
        const double pushMsec = timer.nsecsElapsed() / 1e6;
        // The removed event goes on the next pass of the event loop, outside the push.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        timer.start();
        QSaveFile file(refPath);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        file.commit();
        const double refMsec = timer.nsecsElapsed() / 1e6;
        if (i >= WarmUp) {
            push.push_back(pushMsec);
            reference.push_back(refMsec);
        }
    }
    result.push = figures(push);
    result.reference = figures(reference);
    result.save = figures(measure(Rounds, [&log] { log.save(); }, {}));
    result.update = figures(measure(Rounds, [&log] { log.update(); }, {}));
    QFile::remove(refPath);
    QFile::remove(path);
    return result;
}

void report(const char* where, const Run& r)
{
    std::printf("\n%s: %d held events, file %lld bytes, %d rounds\n", where, r.held,
                static_cast<long long>(r.fileBytes), Rounds);
    print("push (save + view rebuild)", r.push);
    print("  save() alone", r.save);
    print("  update() alone", r.update);
    print("reference: bare QSaveFile write", r.reference);
    std::printf("%-36s p50 %6.1fx      p99 %6.1fx\n", "push / reference", r.push.p50 / r.reference.p50,
                r.push.p99 / r.reference.p99);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // Only the log's own warnings (a failed save) matter here.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if ((type == QtWarningMsg || type == QtCriticalMsg) && text.startsWith("[EventManager]"))
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });

    QTemporaryDir dir;
    Config config(dir.filePath("gui.conf"), GUIManager::Defaults);

    std::printf(
        "EventManager::push into a full log (each push writes the whole file and syncs it to disk)\n");
    const Run disk = run(config, dir.path());
    report("log on disk", disk);

    // The same in memory: what the push costs apart from the disk.
    QTemporaryDir shm("/dev/shm/bench_eventmanager-XXXXXX");
    if (shm.isValid())
        report("log in memory (tmpfs)", run(config, shm.path()));

    const bool pass = disk.push.p99 < FrameMsec;
    std::printf("\nbudget: push p99 on disk < %.0f ms (one display frame) -> %s\n", FrameMsec,
                pass ? "PASS" : "FAIL");
    return pass ? 0 : 1;
}
