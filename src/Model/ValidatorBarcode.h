/*
 * Declares the barcode reader's model: read-only properties for the user interface, each with a
 * change signal, fed by fromJson from service messages or by the public setters. The fields start
 * false or empty until a message carries them.
 */
#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

// The barcode reader as the validator service reports it. Info messages carry the identification,
// status messages the flags; each updates only the keys it carries.
class ValidatorBarcode : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)
    Q_PROPERTY(bool enabled READ enabled NOTIFY enabledChanged)
    Q_PROPERTY(QString firmware READ firmware NOTIFY firmwareChanged)
    Q_PROPERTY(QString version READ version NOTIFY versionChanged)
    Q_PROPERTY(QString manufacturer READ manufacturer NOTIFY manufacturerChanged)
    Q_PROPERTY(QString model READ model NOTIFY modelChanged)
public:
    explicit ValidatorBarcode(QObject* parent = nullptr);

    // Merges: keys absent from json keep their previous values, unlike SAM::fromJson.
    void fromJson(const QJsonObject& json);

    bool active() const { return m_active; }
    bool enabled() const { return m_enabled; }
    QString firmware() const { return m_firmware; }
    QString version() const { return m_version; }
    QString manufacturer() const { return m_manufacturer; }
    QString model() const { return m_model; }

    // Public so that code other than fromJson may set values; each setter emits only on a change.
    void setActive(bool active);
    void setEnabled(bool enabled);
    void setFirmware(const QString& firmware);
    // Has no key in fromJson; only direct calls set it.
    void setVersion(const QString& version);
    void setManufacturer(const QString& manufacturer);
    void setModel(const QString& model);

signals:
    void activeChanged();
    void enabledChanged();
    void firmwareChanged();
    void versionChanged();
    void manufacturerChanged();
    void modelChanged();

private:
    bool m_active = false;
    bool m_enabled = false;
    QString m_firmware;
    QString m_version;
    QString m_manufacturer;
    QString m_model;
};
