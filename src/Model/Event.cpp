#include "Model/Event.h"

Event::Event(QObject* parent) : QObject(parent) {}

Event::Event(const QString& category, const QString& name, const QString& description,
             const QDateTime& timestamp, QObject* parent)
    : QObject(parent), m_category(category), m_name(name), m_descr(description), m_timestamp(timestamp)
{}

const QStringList& Event::programNames()
{
    static const QStringList names{
        QT_TRANSLATE_NOOP("Event", "Application started"),
        QT_TRANSLATE_NOOP("Event", "Ignition on"),
        QT_TRANSLATE_NOOP("Event", "Ignition off"),
        QT_TRANSLATE_NOOP("Event", "Maintenance login"),
        QT_TRANSLATE_NOOP("Event", "Maintenance logout"),
        QT_TRANSLATE_NOOP("Event", "Maintenance lock-out"),
        QT_TRANSLATE_NOOP("Event", "Remote configuration rolled back"),
    };
    return names;
}
