/*
 * Keeps the barcode reader's state from service messages. fromJson passes each key that is present
 * to its setter, and every setter uses the local update helper, so a signal fires only for a value
 * that actually changed.
 */
#include "Model/ValidatorBarcode.h"

#include <QJsonValue>

namespace {

template <typename T, typename Signal>
void update(ValidatorBarcode* barcode, T& field, const T& value, Signal signal)
{
    // Returns before assigning, so an unchanged value sends no signal and causes no rebinding.
    if (field == value)
        return;
    field = value;
    emit(barcode->*signal)();
}

} // namespace

ValidatorBarcode::ValidatorBarcode(QObject* parent) : QObject(parent) {}

void ValidatorBarcode::fromJson(const QJsonObject& json)
{
    // Each key is checked first so that a status message leaves the identification untouched, and
    // an info message leaves the flags untouched.
    if (json.contains("active"))
        setActive(json.value("active").toBool());
    if (json.contains("enabled"))
        setEnabled(json.value("enabled").toBool());
    if (json.contains("firmware"))
        setFirmware(json.value("firmware").toString());
    if (json.contains("manufacturer"))
        setManufacturer(json.value("manufacturer").toString());
    if (json.contains("model"))
        setModel(json.value("model").toString());
}

void ValidatorBarcode::setActive(bool active)
{
    update(this, m_active, active, &ValidatorBarcode::activeChanged);
}

void ValidatorBarcode::setEnabled(bool enabled)
{
    update(this, m_enabled, enabled, &ValidatorBarcode::enabledChanged);
}

void ValidatorBarcode::setFirmware(const QString& firmware)
{
    update(this, m_firmware, firmware, &ValidatorBarcode::firmwareChanged);
}

void ValidatorBarcode::setVersion(const QString& version)
{
    update(this, m_version, version, &ValidatorBarcode::versionChanged);
}

void ValidatorBarcode::setManufacturer(const QString& manufacturer)
{
    update(this, m_manufacturer, manufacturer, &ValidatorBarcode::manufacturerChanged);
}

void ValidatorBarcode::setModel(const QString& model)
{
    update(this, m_model, model, &ValidatorBarcode::modelChanged);
}
