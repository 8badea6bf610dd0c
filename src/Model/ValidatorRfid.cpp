/*
 * Keeps the card reader's state from validator service messages. fromJson tells the two kinds
 * apart by key: firmware marks an info message and state a status message, and a message carrying
 * both runs both parsers. Every setter emits only on a change through the local update helper,
 * except the slot and SAM lists, which are rebuilt on each status.
 */
#include "Model/ValidatorRfid.h"

#include "Model/SAM.h"

#include <QDebug>
#include <QHash>
#include <QJsonValue>

namespace {

template <typename T, typename Signal>
void update(ValidatorRfid* rfid, T& field, const T& value, Signal signal)
{
    if (field == value)
        return;
    field = value;
    emit(rfid->*signal)();
}

} // namespace

ValidatorRfid::ValidatorRfid(QObject* parent) : QObject(parent) {}

void ValidatorRfid::fromJson(const QJsonObject& json)
{
    if (json.contains("firmware"))
        parseInfo(json);
    if (json.contains("state"))
        parseStatus(json);
}

void ValidatorRfid::parseInfo(const QJsonObject& json)
{
    setFirmware(json.value("firmware").toString());
    setModel(json.value("model").toString());
    setManufacturer(json.value("manufacturer").toString());
    setDeviceUid(json.value("uid").toString());
}

void ValidatorRfid::parseStatus(const QJsonObject& json)
{
    // Keys absent from a status message reset their fields to false, empty or an empty list.
    setActive(json.value("active").toBool());
    setError(json.value("error").toString());
    setState(mapState(json.value("state").toInt()));
    setSlots(json.value("slots").toArray());
    setSams(json.value("sams").toArray());
}

QString ValidatorRfid::mapState(int code)
{
    // Unlisted codes map to Unknown; for example, 3 gives CardFound and 7 gives Unknown.
    static const QHash<int, QString> table = {
        {0, "Init"}, {1, "Idle"}, {2, "Searching"}, {3, "CardFound"}, {4, "Updating"}, {5, "Error"},
    };
    return table.value(code, "Unknown");
}

void ValidatorRfid::setActive(bool active)
{
    update(this, m_active, active, &ValidatorRfid::activeChanged);
}

void ValidatorRfid::setFirmware(const QString& firmware)
{
    update(this, m_firmware, firmware, &ValidatorRfid::firmwareChanged);
}

void ValidatorRfid::setVersion(const QString& version)
{
    update(this, m_version, version, &ValidatorRfid::versionChanged);
}

void ValidatorRfid::setManufacturer(const QString& manufacturer)
{
    update(this, m_manufacturer, manufacturer, &ValidatorRfid::manufacturerChanged);
}

void ValidatorRfid::setModel(const QString& model)
{
    update(this, m_model, model, &ValidatorRfid::modelChanged);
}

void ValidatorRfid::setDeviceUid(const QString& uid)
{
    update(this, m_deviceUid, uid, &ValidatorRfid::deviceUidChanged);
}

void ValidatorRfid::setError(const QString& error)
{
    update(this, m_error, error, &ValidatorRfid::errorChanged);
}

void ValidatorRfid::setState(const QString& state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged();
    // enabled is announced with each state change, so anything bound to it is read again.
    emit enabledChanged();
}

void ValidatorRfid::setSlots(const QJsonArray& list)
{
    const int before = m_slots.size();
    m_slots.clear();
    m_slots.reserve(list.size());
    for (const QJsonValue& slot : list)
        m_slots.append(slot.toBool());
    // Only the count is signalled: [true,false] becoming [false,false] emits nothing.
    if (m_slots.size() != before)
        emit numberOfSlotsChanged();
}

void ValidatorRfid::setSams(const QJsonArray& sams)
{
    // The user interface may still hold the old objects while the current event is handled:
    // they go only when control returns to the event loop.
    for (SAM* sam : qAsConst(m_sams))
        sam->deleteLater();
    m_sams.clear();
    // A reader has a few SAM slots; a runaway list must not stall the screen building objects.
    const int count = qMin(sams.size(), MaxSams);
    if (count < sams.size())
        qWarning().noquote()
            << QString("[Validator] WARN: SAM list cut to %1 of %2 entries").arg(count).arg(sams.size());
    m_sams.reserve(count);
    for (int i = 0; i < count; ++i)
        m_sams.append(new SAM(sams.at(i).toObject(), this));
    // Emitted on every status, even when the list is unchanged, because the objects are new.
    emit samChanged();
}
