/*
 * Records emissions by connecting each signal the target declares beyond QObject's own to an
 * invented slot number on the recorder, then catching those calls in qt_metacall. Slot number k
 * above QObject's methods stands for the k-th entry of m_signalIndexes, which lets qt_metacall
 * find the signal's name and parameter types and copy each argument into a QVariant. names, argsOf
 * and count read the emissions list in the order the signals fired; clear empties it but keeps the
 * connections.
 */
#include "support/SignalRecorder.h"

#include <QMetaMethod>

SignalRecorder::SignalRecorder(QObject* target, QObject* parent) : QObject(parent), m_target(target)
{
    const QMetaObject* meta = target->metaObject();
    // Signals of QObject itself (destroyed, objectNameChanged) are not of interest.
    for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
        if (meta->method(i).methodType() != QMetaMethod::Signal)
            continue;
        // Invented slot ids start right after QObject's methods, one per connected signal, so they
        // line up with the id qt_metacall sees once QObject::qt_metacall has subtracted its own
        // count.
        const int slotId = QObject::staticMetaObject.methodCount() + m_signalIndexes.size();
        m_signalIndexes.append(i);
        // A direct connection records the emission before the emit returns.
        QMetaObject::connect(target, i, this, slotId, Qt::DirectConnection);
    }
}

int SignalRecorder::qt_metacall(QMetaObject::Call call, int id, void** args)
{
    // QObject handles its own ids and returns what is left; a negative result means the call was
    // taken.
    id = QObject::qt_metacall(call, id, args);
    if (id < 0 || call != QMetaObject::InvokeMetaMethod)
        return id;
    if (id < m_signalIndexes.size()) {
        const QMetaMethod method = m_target->metaObject()->method(m_signalIndexes.at(id));
        Emission e;
        e.name = QString::fromLatin1(method.name());
        for (int p = 0; p < method.parameterCount(); ++p)
            e.args.append(QVariant(method.parameterType(p), args[p + 1]));
        m_emissions.append(e);
    }
    // -1 tells the meta-object system that the call was handled here.
    return -1;
}

QStringList SignalRecorder::names() const
{
    QStringList result;
    for (const Emission& e : m_emissions)
        result.append(e.name);
    return result;
}

QVariantList SignalRecorder::argsOf(const QString& name) const
{
    for (const Emission& e : m_emissions)
        if (e.name == name)
            return e.args;
    return {};
}

int SignalRecorder::count(const QString& name) const
{
    int n = 0;
    for (const Emission& e : m_emissions)
        n += e.name == name;
    return n;
}
