#pragma once

#include <QObject>
#include <QString>

class Config;

// The device's serial number: the first non-empty line of the file that "gui/deviceId" names.
// Where that file cannot be written (on a device, /etc is read-only to the service), a number
// typed at first start is kept in the program's data directory instead, and read from there while
// the named file gives none (missing, empty or unreadable). Logs as GUIManager, whose part of the
// program it is.
class DeviceId : public QObject
{
    Q_OBJECT
public:
    // The first line of the serial-number file, or empty; a reason in error when refused.
    static QString read(const QString& path, QString* error);

    // keptFile: the copy in the data directory.
    DeviceId(Config& config, const QString& keptFile, QObject* parent = nullptr);

    // Held by reference by whoever reports it (the diagnostics): lives as long as this object.
    const QString& value() const { return m_id; }

    // At start: removes what an interrupted save left beside the files, then loads.
    void start();
    // Reads the named file again, or the kept copy when the named file gives no id (missing, empty,
    // unreadable); neither with an id leaves the id as it is.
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
    const QString m_keptFile;
    QString m_id;
};
