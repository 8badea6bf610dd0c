#pragma once

#include <QByteArray>
#include <QString>

class QObject;

#include <cstddef>
#include <cstdint>

// What every fuzz target needs once per process: a core application for timers and queued
// signals, and quiet logging (a fatal message still aborts, so the fuzzer sees it).
class FuzzSupport
{
public:
    static void init();
    static QByteArray bytes(const uint8_t* data, size_t size);
    // Reads every property, and those of the objects they hold, as QML bindings would.
    static void readProperties(const QObject& object);
    // A file of that name in a directory of this process's own, holding content; its path.
    static QString writeScratch(const QString& name, const QByteArray& content);
    // The path of a file of that name in that directory, removed if it exists.
    static QString freshScratch(const QString& name);
    // Runs the events the last input queued (deferred deletes, zero timers).
    static void drain();
};
