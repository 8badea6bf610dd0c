/*
 * Gives each fuzz target one QCoreApplication and one scratch directory for the whole process.
 * init installs a handler that drops every message except fatal ones, which it prints before
 * aborting. freshScratch empties the shared directory of its files before handing out a path, and
 * writeScratch builds on it, aborting when the write falls short. drain runs deferred deletions,
 * then pending events, after each input.
 */
#include "FuzzSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QMetaProperty>
#include <QTemporaryDir>
#include <QVariant>

#include <cstdio>
#include <cstdlib>

namespace {

QTemporaryDir& scratchDir()
{
    // Built on first use and kept until the process ends, so every input of every target shares
    // this one directory.
    static QTemporaryDir dir;
    return dir;
}

void quietHandler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "FATAL: %s\n", qPrintable(message));
        std::abort();
    }
}

} // namespace

void FuzzSupport::init()
{
    // Static because QCoreApplication keeps references to argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    // Returning early makes init cheap to call at the start of every input.
    if (QCoreApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Logging on stderr at every input would drown the fuzzer; KESTREL_FUZZ_LOG=1 keeps it.
    if (qEnvironmentVariableIsEmpty("KESTREL_FUZZ_LOG"))
        qInstallMessageHandler(quietHandler);
    new QCoreApplication(argc, argv);
}

QByteArray FuzzSupport::bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), int(size));
}

void FuzzSupport::drain()
{
    // Deferred deletes are sent explicitly first, since processEvents outside an event loop leaves
    // deleteLater requests pending.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void FuzzSupport::readProperties(const QObject& object)
{
    const QMetaObject* meta = object.metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QVariant value = meta->property(i).read(&object);
        // Recurses only into objects parented to this one (never itself), so shared objects and
        // parent chains are not walked again.
        if (auto* held = value.value<QObject*>(); held && held != &object && held->parent() == &object)
            readProperties(*held);
        else
            (void)value.toString();
    }
}

QString FuzzSupport::freshScratch(const QString& name)
{
    const QString path = scratchDir().filePath(name);
    // Whatever an earlier input left beside it (temporary files of a save) goes too.
    for (const QString& entry : QDir(scratchDir().path()).entryList(QDir::Files | QDir::Hidden))
        QFile::remove(scratchDir().filePath(entry));
    return path;
}

QString FuzzSupport::writeScratch(const QString& name, const QByteArray& content)
{
    const QString path = freshScratch(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        std::abort();
    return path;
}
