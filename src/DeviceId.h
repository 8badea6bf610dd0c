#pragma once

#include <QObject>
#include <QString>

class Config;

// The device's serial number: the first non-empty line of the file that "gui/deviceId" names.
// Logs as GUIManager, whose part of the program it is.
class DeviceId : public QObject
{
    Q_OBJECT
public:
    // The first line of the serial-number file, or empty; a reason in error when refused.
    static QString read(const QString& path, QString* error);

    explicit DeviceId(Config& config, QObject* parent = nullptr);

    // Held by reference by whoever reports it (the diagnostics): lives as long as this object.
    const QString& value() const { return m_id; }

    // At start: removes what an interrupted save left beside the file, then loads.
    void start();
    // Reads the file again; a file without an id leaves the id as it is.
    void load();
    // A new id, written to the file.
    void set(const QString& id);
    // The technician's SAVE on the first-start page.
    void saveRequest(const QString& id);

signals:
    void changed();
    void saveFailed(const QString& error);

private:
    void save();

    Config& m_config;
    QString m_id;
};
