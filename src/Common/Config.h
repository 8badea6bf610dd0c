#pragma once

#include <QFileSystemWatcher>
#include <QJsonObject>
#include <QObject>
#include <QVariantMap>

// The single configuration store: built-in defaults < INI file < command-line overrides.
// Outside edits of the file arrive through the watcher; the store's own writes never come back.
class Config : public QObject
{
    Q_OBJECT
public:
    Config(const QString& filename, const QVariantMap& defaults, QObject* parent = nullptr);

    QString filename() const { return m_filename; }
    QVariantMap defaults() const { return m_defaults; }
    QVariant get(const QString& key) const;
    QStringList keys() const { return m_settings.keys(); }

    void set(const QString& key, const QVariant& value);
    // Several values at once, one notification and one write; none when one is refused.
    void set(const QVariantMap& values);
    void addDefaults(const QVariantMap& defaults);
    void addOverrides(const QVariantMap& overrides);

    void load();
    // Returns false when the file could not be written; the values stay in memory.
    bool save();
    void print() const;

    QJsonObject toJson() const;
    // Takes every known key or, when one is of the wrong type, null or refused, none of them;
    // returns the changes taken.
    QVariantMap fromJson(const QJsonObject& object);

    // Keys whose values never leave the store in the clear (log lines, JSON publication).
    static const QStringList& secretKeys();
    static const QString& secretMask();
    // A value as a log line may show it: the mask for a secret key (an unset one stays empty: that
    // tells no secret), the value clipped otherwise. Every line that shows a setting's value, kept,
    // refused or changed, takes it from here.
    static QString loggable(const QString& key, const QVariant& value);
    // The same for several values (a dump of changes): the secrets masked, the others as they are.
    static QVariantMap loggable(const QVariantMap& values);
    // Why the value cannot be taken for that key (a port outside 1..65535, a topic with a wildcard,
    // an overlong text); empty when it can. One table of rules, for every way a value arrives.
    static QString refusal(const QString& key, const QVariant& value);
    // The same, and what a value from the broker must meet besides: a PIN of 4 to 8 digits, a
    // screen-saver picture that is a resource or a regular file now. A hand-edited file may hold
    // other PINs, and a picture that comes later (it is checked again when shown). The base topic,
    // the user name and the services' topics are never taken from the broker: whether the depot
    // still reaches the program with them cannot be seen from the device.
    static QString remoteRefusal(const QString& key, const QVariant& value);

signals:
    void configChanged(const QVariantMap& changes);
    void configFileChanged();

private slots:
    void onFileChanged();

private:
    QVariantMap readChanges();
    // The file is owner-only when it holds a secret (a wider mode is narrowed, with a warning).
    void narrowIfSecret();
    void watch();

    QString m_filename;
    QVariantMap m_settings;
    QVariantMap m_defaults;
    QVariantMap m_overrides;
    QFileSystemWatcher m_watch;
};
