/*
 * Builds log events from a category, name, description and time, and keeps the fixed list of event
 * titles the program writes itself.
 */
#include "Model/Event.h"

Event::Event(QObject* parent) : QObject(parent) {}

Event::Event(const QString& category, const QString& name, const QString& description,
             const QDateTime& timestamp, QObject* parent)
    : QObject(parent), m_category(category), m_name(name), m_descr(description), m_timestamp(timestamp)
{}

const QStringList& Event::programNames()
{
    // Built once, on the first call, and shared by every later caller.
    static const QStringList names{ApplicationStarted,    IgnitionOn,        IgnitionOff,
                                   MaintenanceLogin,      MaintenanceLogout, MaintenanceLockout,
                                   RemoteConfigRolledBack};
    return names;
}
