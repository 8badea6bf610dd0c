/*
 * Fills a SAM from one JSON object sent by the service. Each field goes through the local update
 * helper, which assigns the value and emits that field's signal only when it differs, so a
 * repeated report emits nothing.
 */
#include "Model/SAM.h"

#include <QJsonValue>

namespace {

template <typename T, typename Signal> void update(SAM* sam, T& field, const T& value, Signal signal)
{
    if (field == value)
        return;
    field = value;
    emit(sam->*signal)();
}

} // namespace

SAM::SAM(QObject* parent) : QObject(parent) {}

SAM::SAM(const QJsonObject& json, QObject* parent) : QObject(parent)
{
    fromJson(json);
}

void SAM::fromJson(const QJsonObject& json)
{
    // Absent keys read as 0, false or empty and overwrite what was held.
    update(this, m_slot, json.value("slot").toInt(), &SAM::slotChanged);
    update(this, m_enabled, json.value("enabled").toBool(), &SAM::enabledChanged);
    update(this, m_unlocked, json.value("unlocked").toBool(), &SAM::unlockedChanged);
    update(this, m_atr, json.value("atr").toString(), &SAM::atrChanged);
    update(this, m_batch, json.value("batch").toString(), &SAM::batchChanged);
    update(this, m_mode, json.value("mode").toString(), &SAM::modeChanged);
    update(this, m_name, json.value("name").toString(), &SAM::nameChanged);
    // A date not in yyyy-MM-dd form gives an invalid QDate.
    update(this, m_production, QDate::fromString(json.value("production").toString(), "yyyy-MM-dd"),
           &SAM::productionChanged);
    update(this, m_uid, json.value("uid").toString(), &SAM::uidChanged);
    update(this, m_vendor, json.value("vendor").toString(), &SAM::vendorChanged);
    update(this, m_version, json.value("version").toString(), &SAM::versionChanged);
}
