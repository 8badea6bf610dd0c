/*
 * Holds the contactless reader's report as read-only Qt properties, each with a change signal for
 * bindings to watch. Reports enter as JSON through fromJson, parseInfo or parseStatus, or field by
 * field through the setters. Three properties have no field of their own: enabled follows the
 * state text, numberOfSlots follows the length of the slot list and sam follows the first held
 * SAM.
 */
#pragma once

#include "Model/SAM.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QVector>

// The contactless card reader as the validator service reports it, with the SAMs in its slots.
class ValidatorRfid : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)
    Q_PROPERTY(bool enabled READ enabled NOTIFY enabledChanged)
    Q_PROPERTY(int numberOfSlots READ numberOfSlots NOTIFY numberOfSlotsChanged)
    Q_PROPERTY(QString state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(QString firmware READ firmware NOTIFY firmwareChanged)
    Q_PROPERTY(QString version READ version NOTIFY versionChanged)
    Q_PROPERTY(QString manufacturer READ manufacturer NOTIFY manufacturerChanged)
    Q_PROPERTY(QString model READ model NOTIFY modelChanged)
    Q_PROPERTY(QString deviceUid READ deviceUid NOTIFY deviceUidChanged)
    Q_PROPERTY(SAM* sam READ sam NOTIFY samChanged)
public:
    // More SAMs than any reader has slots for are not taken.
    static constexpr int MaxSams = 16;

    explicit ValidatorRfid(QObject* parent = nullptr);

    // An info object carries "firmware", a status object "state"; one carrying both is both.
    void fromJson(const QJsonObject& json);
    void parseInfo(const QJsonObject& json);
    void parseStatus(const QJsonObject& json);

    static QString mapState(int code);

    bool active() const { return m_active; }
    // The reader reads cards exactly while it searches or holds a card.
    bool enabled() const { return m_state == "Searching" || m_state == "CardFound"; }
    // Counts every slot entry, whether its flag is true or false.
    int numberOfSlots() const { return m_slots.size(); }
    QString state() const { return m_state; }
    QString error() const { return m_error; }
    QString firmware() const { return m_firmware; }
    QString version() const { return m_version; }
    QString manufacturer() const { return m_manufacturer; }
    QString model() const { return m_model; }
    QString deviceUid() const { return m_deviceUid; }
    // Only the first SAM is a property, and it is null while no SAM is held, so bindings must
    // allow for that.
    SAM* sam() const { return m_sams.isEmpty() ? nullptr : m_sams.first(); }
    QVector<bool> slotList() const { return m_slots; }
    // Returns a copy of the list; the SAM pointers in it are the same objects held here.
    QVector<SAM*> sams() const { return m_sams; }

    void setActive(bool active);
    void setFirmware(const QString& firmware);
    void setVersion(const QString& version);
    void setManufacturer(const QString& manufacturer);
    void setModel(const QString& model);
    void setDeviceUid(const QString& uid);
    void setError(const QString& error);
    void setState(const QString& state);
    void setSlots(const QJsonArray& list);
    void setSams(const QJsonArray& sams);

signals:
    void activeChanged();
    void enabledChanged();
    void numberOfSlotsChanged();
    void stateChanged();
    void errorChanged();
    void firmwareChanged();
    void versionChanged();
    void manufacturerChanged();
    void modelChanged();
    void deviceUidChanged();
    void samChanged();

private:
    bool m_active = false;
    QString m_state;
    QString m_error;
    QString m_firmware;
    QString m_version;
    QString m_manufacturer;
    QString m_model;
    QString m_deviceUid;
    // One flag per slot; its length is what numberOfSlots reports.
    QVector<bool> m_slots;
    QVector<SAM*> m_sams;
};
