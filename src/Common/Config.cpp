#include "Common/Config.h"
#include "Common/FileSync.h"
#include "Common/LocalPicture.h"
#include "Common/Logger.h"
#include "Common/StaleFiles.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSettings>
#include <QUrl>

#include <arpa/inet.h>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using manager::clipped;

namespace {

bool isTyped(const QVariant& held)
{
    switch (held.userType()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// The longest text any setting takes (paths, URLs, topics, names, secrets).
constexpr int kMaxTextChars = 1024;

QString range(const QVariant& value, qlonglong low, qlonglong high)
{
    bool ok = false;
    const qlonglong n = value.toLongLong(&ok);
    if (ok && n >= low && n <= high)
        return {};
    return QString("expected %1..%2").arg(low).arg(high);
}

// A filter character would make the program listen to, or publish on, every topic below it; an
// empty level makes another topic than the one meant ("tessel//ui", "/tessel/ui").
QString topic(const QVariant& value)
{
    const QString text = value.toString();
    if (text.isEmpty())
        return QStringLiteral("expected a topic, not empty");
    if (text.contains('#') || text.contains('+') || text.contains(QChar(0)))
        return QStringLiteral("expected a topic without '#', '+' or NUL");
    if (text.startsWith('/') || text.endsWith('/') || text.contains(QLatin1String("//")))
        return QStringLiteral("expected a topic without an empty level");
    return {};
}

// A host name of RFC 1123 labels, or an IPv4 or IPv6 address: no scheme, port, path or blank,
// which the broker library would only fail on later, after the program let go of its broker.
QString host(const QVariant& value)
{
    static const QString expected = QStringLiteral("expected a host name or an address");
    const QString text = value.toString();
    if (text.isEmpty() || text.size() > 253)
        return expected;
    const QByteArray bytes = text.toLatin1();
    unsigned char address[sizeof(in6_addr)];
    if (text.contains(':'))
        return ::inet_pton(AF_INET6, bytes.constData(), address) == 1 ? QString() : expected;
    static const QRegularExpression label(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
    bool numeric = true;
    for (const QString& part : text.split('.')) {
        if (!label.match(part).hasMatch())
            return expected;
        bool isNumber = false;
        part.toULongLong(&isNumber);
        numeric = numeric && isNumber;
    }
    // All digits is a dotted IPv4 address or nothing: "999.1.1.1" names no host.
    if (numeric && ::inet_pton(AF_INET, bytes.constData(), address) != 1)
        return expected;
    return {};
}

// What the screen saver's Image is given: a resource, or a path read through LocalPicture, which
// checks the file. Anything else (a relative "file:" URL, "data:", "http:") would reach Qt's own
// loader, which decodes whatever it finds.
QString pictureName(const QVariant& value)
{
    const QString text = value.toString();
    if (text.startsWith(QLatin1String("qrc:")) || !LocalPicture::localPath(text).isEmpty())
        return {};
    return QStringLiteral("expected a qrc: resource or the path of a picture file");
}

using Rule = QString (*)(const QVariant&);

// Every key with a rule beyond its type. The limits are those the screens offer (shutdown delay,
// display off) or those of the value's use (a port is 16 bits on the network).
const QHash<QString, Rule>& rules()
{
    static const QHash<QString, Rule> table{
        {QStringLiteral("mqtt/port"), [](const QVariant& v) { return range(v, 1, 65535); }},
        {QStringLiteral("log/level"), [](const QVariant& v) { return range(v, 0, 4); }},
        {QStringLiteral("gui/shutdownDelaySec"), [](const QVariant& v) { return range(v, 5, 900); }},
        {QStringLiteral("gui/displayOffMin"), [](const QVariant& v) { return range(v, 0, 86400); }},
        {QStringLiteral("gui/animSwitchSec"), [](const QVariant& v) { return range(v, 0, 86400); }},
        {QStringLiteral("mqtt/host"), &host},
        {QStringLiteral("gui/screenSaverImg"), &pictureName},
        {QStringLiteral("mqtt/base"), &topic},
        {QStringLiteral("topics/barcode"), &topic},
        {QStringLiteral("topics/zuv"), &topic},
        {QStringLiteral("topics/board"), &topic},
        {QStringLiteral("topics/inspector"), &topic},
        {QStringLiteral("topics/network"), &topic},
        {QStringLiteral("topics/device"), &topic},
    };
    return table;
}

} // namespace

QString Config::refusal(const QString& key, const QVariant& value)
{
    if (value.userType() == QMetaType::QString && value.toString().size() > kMaxTextChars)
        return QString("expected at most %1 characters").arg(kMaxTextChars);
    const auto it = rules().constFind(key);
    return it == rules().constEnd() ? QString() : (*it)(value);
}

namespace {

QString pin(const QVariant& value)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{4,8}$"));
    return digits.match(value.toString()).hasMatch() ? QString() : QStringLiteral("expected 4 to 8 digits");
}

// A picture the screen saver can show: a resource that exists, or a picture file whose header is
// read (pictureName() has ruled out anything else). A FIFO or a device would never end its reading.
QString picture(const QVariant& value)
{
    const QString text = value.toString();
    if (text.startsWith(QLatin1String("qrc:"))) {
        return QFileInfo(':' + QUrl(text).path()).isFile()
                   ? QString()
                   : QStringLiteral("expected a resource that exists");
    }
    return LocalPicture::refusal(LocalPicture::localPath(text));
}

} // namespace

QString Config::remoteRefusal(const QString& key, const QVariant& value)
{
    const QString why = refusal(key, value);
    if (!why.isEmpty())
        return why;
    // What the program cannot prove from the device: the base topic and the user name decide what
    // the depot's bridge and the broker's rules let through, the services' topics whom it hears.
    if (key == QLatin1String("mqtt/base") || key == QLatin1String("mqtt/username") ||
        key.startsWith(QLatin1String("topics/")))
        return QStringLiteral("set on the device only");
    if (key == QLatin1String("gui/settingsPin"))
        return pin(value);
    if (key == QLatin1String("gui/screenSaverImg"))
        return picture(value);
    return {};
}

namespace {

void logRefusal(const QString& key, const QVariant& value, const QString& why, const QVariant& kept)
{
    qCritical().noquote() << QString("[Config] ERROR: Refusing '%1' for %2 : %3, keeping %4")
                                 .arg(Config::loggable(key, value), clipped(key), why,
                                      Config::loggable(key, kept));
}

// The value text of every key as written in an INI file. The settings class reads an unquoted
// text with commas as a list, which would lose the blanks around them.
QHash<QString, QString> rawIniValues(const QString& filename)
{
    QHash<QString, QString> values;
    QFile file(filename);
    if (!file.open(QIODevice::ReadOnly))
        return values;
    QString section;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith('[') && line.endsWith(']')) {
            section = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const int equals = line.indexOf('=');
        if (equals <= 0 || line.startsWith(';') || line.startsWith('#'))
            continue;
        const QString name = line.left(equals).trimmed();
        const QString key =
            section.isEmpty() || section == QLatin1String("General") ? name : section + '/' + name;
        values.insert(key, line.mid(equals + 1).trimmed());
    }
    return values;
}

// Converts text read from the file to the type of the value held for that key.
// Returns an invalid variant when the text does not fit the type.
QVariant convertToHeldType(const QVariant& fromFile, const QVariant& held)
{
    if (fromFile.userType() == QMetaType::QVariantMap || fromFile.userType() == QMetaType::QVariantList)
        return {};
    QString text = fromFile.userType() == QMetaType::QStringList ? fromFile.toStringList().join(',')
                                                                 : fromFile.toString();
    if (!held.isValid() || !isTyped(held))
        return text;
    const QString trimmed = text.trimmed();
    bool ok = false;
    switch (held.userType()) {
    case QMetaType::Bool:
        if (trimmed.compare("true", Qt::CaseInsensitive) == 0 || trimmed == "1")
            return true;
        if (trimmed.compare("false", Qt::CaseInsensitive) == 0 || trimmed == "0")
            return false;
        return {};
    case QMetaType::Double: {
        const double d = trimmed.toDouble(&ok);
        return ok ? QVariant(d) : QVariant();
    }
    default: {
        const qlonglong n = trimmed.toLongLong(&ok);
        // Out of range for the type held it would wrap (4294967301 as 5).
        const bool fits = held.userType() != QMetaType::Int || (n >= INT_MIN && n <= INT_MAX);
        if (!ok || !fits)
            return {};
        QVariant v(n);
        v.convert(held.userType());
        return v;
    }
    }
}

} // namespace

Config::Config(const QString& filename, const QVariantMap& defaults, QObject* parent)
    : QObject(parent), m_filename(filename), m_settings(defaults), m_defaults(defaults)
{
    // A save cut short by a crash or power loss leaves its temporary file, secrets and all.
    for (const QString& path : manager::removeStaleSaveFiles(m_filename))
        qWarning().noquote() << "[Config] WARN: Removed a temporary file left by an interrupted save : " +
                                    path;
    // So does the settings class's lock when the writer is killed holding it.
    for (const QString& path : manager::removeStaleLockFiles(m_filename))
        qWarning().noquote() << "[Config] WARN: Removed a lock file left by an interrupted save : " + path;
    if (!QFileInfo::exists(m_filename)) {
        qWarning().noquote() << "[Config] Creating default config file : " + m_filename;
        save();
    }
    load();
    narrowIfSecret();
    connect(&m_watch, &QFileSystemWatcher::fileChanged, this, &Config::onFileChanged);
    connect(&m_watch, &QFileSystemWatcher::directoryChanged, this, &Config::onFileChanged);
    watch();
}

const QStringList& Config::secretKeys()
{
    static const QStringList keys{"gui/settingsPin", "mqtt/password"};
    return keys;
}

const QString& Config::secretMask()
{
    static const QString mask("********");
    return mask;
}

QString Config::loggable(const QString& key, const QVariant& value)
{
    if (!secretKeys().contains(key))
        return clipped(value.toString());
    const bool unset =
        value.isNull() || (value.userType() == QMetaType::QString && value.toString().isEmpty());
    return unset ? QString() : secretMask();
}

QVariantMap Config::loggable(const QVariantMap& values)
{
    QVariantMap shown = values;
    for (const QString& key : secretKeys())
        if (shown.contains(key))
            shown[key] = loggable(key, shown.value(key));
    return shown;
}

void Config::narrowIfSecret()
{
    bool secret = false;
    for (const QString& key : secretKeys())
        secret = secret || !m_settings.value(key).toString().isEmpty();
    struct stat info = {};
    const QByteArray path = QFile::encodeName(m_filename);
    if (!secret || ::lstat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode) ||
        (info.st_mode & 0077) == 0)
        return;
    const QString mode = QString::number(info.st_mode & 0777, 8);
    if (::chmod(path.constData(), 0600) != 0) {
        qWarning().noquote() << QString(
                                    "[Config] WARN: Config file holds a secret and has mode 0%1, could not "
                                    "narrow it to 0600 : %2")
                                    .arg(mode, m_filename);
        return;
    }
    qWarning().noquote()
        << QString("[Config] WARN: Config file holds a secret, mode narrowed from 0%1 to 0600 : %2")
               .arg(mode, m_filename);
}

QVariant Config::get(const QString& key) const
{
    auto o = m_overrides.constFind(key);
    if (o != m_overrides.constEnd())
        return o.value();
    auto s = m_settings.constFind(key);
    if (s != m_settings.constEnd())
        return s.value();
    return m_defaults.value(key);
}

void Config::set(const QString& key, const QVariant& value)
{
    auto it = m_settings.constFind(key);
    if (it != m_settings.constEnd() && it.value() == value)
        return;
    const QString why = refusal(key, value);
    if (!why.isEmpty()) {
        logRefusal(key, value, why, get(key));
        return;
    }
    m_overrides.remove(key);
    m_settings.insert(key, value);
    emit configChanged({{key, value}});
    save();
}

void Config::set(const QVariantMap& values)
{
    QVariantMap changes;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        const QString why = refusal(it.key(), it.value());
        if (!why.isEmpty()) {
            logRefusal(it.key(), it.value(), why, get(it.key()));
            return;
        }
        auto held = m_settings.constFind(it.key());
        if (held == m_settings.constEnd() || held.value() != it.value())
            changes.insert(it.key(), it.value());
    }
    if (changes.isEmpty())
        return;
    for (auto it = changes.constBegin(); it != changes.constEnd(); ++it) {
        m_overrides.remove(it.key());
        m_settings.insert(it.key(), it.value());
    }
    emit configChanged(changes);
    save();
}

void Config::addDefaults(const QVariantMap& defaults)
{
    for (auto it = defaults.constBegin(); it != defaults.constEnd(); ++it)
        m_defaults.insert(it.key(), it.value());
}

void Config::addOverrides(const QVariantMap& overrides)
{
    for (auto it = overrides.constBegin(); it != overrides.constEnd(); ++it) {
        const QString why = refusal(it.key(), it.value());
        if (!why.isEmpty()) {
            logRefusal(it.key(), it.value(), why, get(it.key()));
            continue;
        }
        m_overrides.insert(it.key(), it.value());
    }
}

QVariantMap Config::readChanges()
{
    QVariantMap changes;
    QFileInfo info(m_filename);
    if (info.exists() && (!info.isFile() || !info.isReadable())) {
        qWarning().noquote() << "[Config] WARN: Cannot read config file : " + m_filename +
                                    ", keeping the values in force";
        return changes;
    }
    QSettings file(m_filename, QSettings::IniFormat);
    if (file.status() != QSettings::NoError)
        qWarning().noquote() << "[Config] WARN: Config file has errors, using the readable keys : " +
                                    m_filename;
    const QStringList fileKeys = file.allKeys();
    QHash<QString, QString> written;
    for (const QString& key : fileKeys) {
        const QVariant held = m_settings.value(key);
        QVariant raw = file.value(key);
        if (raw.userType() == QMetaType::QStringList &&
            (!held.isValid() || held.userType() == QMetaType::QString)) {
            // Text keeps its commas and blanks as written.
            if (written.isEmpty())
                written = rawIniValues(m_filename);
            if (written.contains(key))
                raw = written.value(key);
        }
        const QVariant value = convertToHeldType(raw, held);
        if (!value.isValid()) {
            qWarning().noquote() << QString("[Config] WARN: Ignoring '%1' for %2 : expected %3, keeping %4")
                                        .arg(loggable(key, raw), clipped(key), held.typeName(),
                                             loggable(key, held));
            continue;
        }
        const QString why = refusal(key, value);
        if (!why.isEmpty()) {
            logRefusal(key, value, why, held);
            continue;
        }
        if (held.isValid() && held == value)
            continue;
        m_settings.insert(key, value);
        changes.insert(key, value);
    }
    return changes;
}

void Config::load()
{
    const QVariantMap changes = readChanges();
    if (!changes.isEmpty())
        emit configChanged(changes);
}

void Config::onFileChanged()
{
    const QVariantMap changes = readChanges();
    if (!changes.isEmpty()) {
        emit configFileChanged();
        emit configChanged(changes);
    }
    watch();
}

void Config::watch()
{
    // Editors replace the file, which drops it from the watcher; while the file is missing,
    // the directory is watched so that its return is noticed.
    const QString dir = QFileInfo(m_filename).absolutePath();
    if (QFileInfo::exists(m_filename)) {
        if (!m_watch.files().contains(m_filename))
            m_watch.addPath(m_filename);
        if (m_watch.directories().contains(dir))
            m_watch.removePath(dir);
    } else if (!m_watch.directories().contains(dir) && QFileInfo(dir).isDir()) {
        m_watch.addPath(dir);
    }
}

bool Config::save()
{
    if (!m_watch.files().isEmpty())
        m_watch.removePaths(m_watch.files());
    if (!m_watch.directories().isEmpty())
        m_watch.removePaths(m_watch.directories());

    // Created owner-only before the settings class writes: it holds the broker password, and the
    // atomic replace below keeps the permissions of the file it replaces.
    if (!QFileInfo::exists(m_filename)) {
        const QByteArray path = QFile::encodeName(m_filename);
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
    }

    QSettings::Status status = QSettings::AccessError;
    {
        QSettings file(m_filename, QSettings::IniFormat);
        file.setAtomicSyncRequired(true);
        for (auto it = m_settings.constBegin(); it != m_settings.constEnd(); ++it)
            file.setValue(it.key(), it.value());
        file.sync();
        status = file.status();
    }
    if (status == QSettings::NoError)
        manager::syncParentDirectory(m_filename);
    watch();
    if (status != QSettings::NoError || !QFileInfo(m_filename).isFile()) {
        qWarning().noquote() << "[Config] WARN: Could not save config file : " + m_filename +
                                    ", the changes are kept in memory only";
        return false;
    }
    return true;
}

void Config::print() const
{
    const QString rule = "[Config] " + QString(60, '-');
    qInfo().noquote() << rule;
    qInfo().noquote() << "[Config]  SETTINGS (" + m_filename + ")";
    qInfo().noquote() << rule;
    const QStringList all = keys();
    int width = 0;
    for (const QString& key : all)
        width = qMax(width, key.size());
    for (const QString& key : all)
        qInfo().noquote() << QString("[Config]  %1 : %2").arg(key, -width).arg(loggable(key, get(key)));
}

QJsonObject Config::toJson() const
{
    QMap<QString, QVariantMap> sections;
    for (auto it = m_settings.constBegin(); it != m_settings.constEnd(); ++it) {
        const int slash = it.key().indexOf('/');
        if (slash < 0)
            continue; // only a hand-edited file has such keys
        QVariant value = it.value();
        if (secretKeys().contains(it.key()) && !value.toString().isEmpty())
            value = secretMask();
        sections[it.key().left(slash)].insert(it.key().mid(slash + 1), value);
    }
    QJsonObject result;
    for (auto it = sections.constBegin(); it != sections.constEnd(); ++it)
        result.insert(it.key(), QJsonObject::fromVariantMap(it.value()));
    return result;
}

QVariantMap Config::fromJson(const QJsonObject& object)
{
    QVariantMap flat;
    for (auto section = object.constBegin(); section != object.constEnd(); ++section) {
        const QJsonObject entries = section.value().toObject();
        for (auto entry = entries.constBegin(); entry != entries.constEnd(); ++entry)
            flat.insert(section.key() + "/" + entry.key(), entry.value().toVariant());
    }
    // All or nothing: a change with one bad key is refused whole, so that a remote tool never
    // leaves half of what it meant in force.
    QVariantMap changes;
    QStringList problems;
    for (auto it = flat.constBegin(); it != flat.constEnd(); ++it) {
        auto held = m_settings.constFind(it.key());
        if (held == m_settings.constEnd())
            continue;
        // A remote tool that edits one key and sends the whole published document back
        // returns the mask for the secrets: that must not overwrite them.
        if (secretKeys().contains(it.key()) && it.value().toString() == secretMask())
            continue;
        const auto problem = [&](const QString& shown, const QString& why) {
            problems << QString("'%1' for %2 : %3").arg(shown, it.key(), why);
        };
        if (it.value().isNull() || it.value().userType() == QMetaType::Nullptr) {
            problem(QStringLiteral("null"), QString("expected %1").arg(held.value().typeName()));
            continue;
        }
        const QVariant value = convertToHeldType(it.value(), held.value());
        if (!value.isValid()) {
            problem(loggable(it.key(), it.value()), QString("expected %1").arg(held.value().typeName()));
            continue;
        }
        // A value sent back as it is in force is no change, whatever may change it.
        if (held.value() == value)
            continue;
        const QString why = remoteRefusal(it.key(), value);
        if (!why.isEmpty()) {
            problem(loggable(it.key(), value), why);
            continue;
        }
        changes.insert(it.key(), value);
    }
    if (!problems.isEmpty()) {
        qWarning().noquote() << "[Config] WARN: Refusing the whole change, nothing stored : " +
                                    problems.join("; ");
        return {};
    }
    for (auto it = changes.constBegin(); it != changes.constEnd(); ++it)
        m_settings.insert(it.key(), it.value());
    if (!changes.isEmpty()) {
        save();
        emit configChanged(changes);
    }
    return changes;
}
