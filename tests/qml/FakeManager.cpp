/*
 * Implements the fake manager that the QML tests drive. Each setter changes its value and emits
 * that value's change signal only when the new value differs. Each request slot counts the call or
 * keeps its last argument, then emits recorded, and resetRecords clears all of these between
 * tests. A language change installs or removes the Greek translator and has the engine run its
 * bindings again. translationSources reads the Greek .ts file from the source tree.
 */
#include "FakeManager.h"

#include "Diagnostics.h"
#include "Model/Event.h"
#include "Peripheral/Update.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QQmlContext>
#include <QQmlEngine>
#include <QXmlStreamReader>

FakeManager::FakeManager(QQmlContext* context, QObject* parent) : QObject(parent), m_context(context)
{
    // Loading in the constructor stops the whole run before any test starts if the resource is
    // missing.
    if (!m_translator.load(":/qml/translations/Kestrel_el_GR.qm"))
        qFatal("The Greek translation is not in the resources");
}

void FakeManager::setScreen(const QString& name)
{
    if (name == m_screen)
        return;
    m_screen = name;
    emit screenChanged();
}

void FakeManager::setDeviceId(const QString& id)
{
    if (id == m_deviceId)
        return;
    m_deviceId = id;
    emit deviceIdChanged();
}

// As GUIManager: English removes the translator, any other language installs the Greek one.
void FakeManager::setLanguage(const QString& name)
{
    if (name == m_language)
        return;
    const QLocale locale(name);
    // Only the language part decides, so "en_IE" and "en_US" both remove the translator, while
    // "el_GR" installs it.
    if (locale.language() == QLocale::English)
        QCoreApplication::removeTranslator(&m_translator);
    else
        QCoreApplication::installTranslator(&m_translator);
    // The default locale is set before retranslate(), so bindings that run again format numbers
    // with the new locale.
    QLocale::setDefault(locale);
    m_language = name;
    m_context->engine()->retranslate();
    emit languageChanged();
}

void FakeManager::setMessage(const QString& text)
{
    if (text == m_message)
        return;
    m_message = text;
    emit messageChanged();
}

void FakeManager::setLoginWaitSecs(int secs)
{
    if (secs == m_loginWaitSecs)
        return;
    m_loginWaitSecs = secs;
    emit loginWaitSecsChanged();
}

void FakeManager::setSessionActive(bool active)
{
    if (active == m_sessionActive)
        return;
    m_sessionActive = active;
    emit sessionActiveChanged();
}

void FakeManager::setDefaultPin(bool shipped)
{
    if (shipped == m_defaultPin)
        return;
    m_defaultPin = shipped;
    emit defaultPinChanged();
}

void FakeManager::setTransaction(const QVariantMap& transaction)
{
    // The transaction is a context property rather than a property of the manager, so each call
    // replaces the whole map that QML sees.
    m_context->setContextProperty("transaction", transaction);
}

void FakeManager::setMarkedTranslation(bool on)
{
    // Qt looks up translators in the reverse order of installing them, so this one, installed
    // later, wins over the Greek one.
    if (on)
        QCoreApplication::installTranslator(&m_marking);
    else
        QCoreApplication::removeTranslator(&m_marking);
    m_context->engine()->retranslate();
    emit languageChanged();
}

void FakeManager::resetRecords()
{
    m_maintenanceRequests = m_saveRequests = m_loginRequests = m_logoutRequests = 0;
    m_savedDeviceId.clear();
    m_lastLoginPin.clear();
    m_lastPowerRequest.clear();
    m_readerPopups.clear();
    emit recorded();
}

void FakeManager::setReaderPopup(const QString& popup, bool open)
{
    // Removing the pop-up before appending keeps each name at most once and moves a reopened one
    // to the end; closing only removes it.
    m_readerPopups.removeAll(popup);
    if (open)
        m_readerPopups << popup;
    emit recorded();
}

QVariantList FakeManager::translationSources() const
{
    QFile file(QStringLiteral(KESTREL_SOURCE_DIR "/qml/translations/Kestrel_el_GR.ts"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(file.fileName()));
    QVariantList sources;
    QXmlStreamReader xml(&file);
    QString context;
    QString source;
    while (!xml.atEnd()) {
        // readElementText() reads through the end tag, so only start tags need handling here.
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            const QString translation = xml.readElementText();
            if (!translation.isEmpty() && translation != source)
                sources.append(QVariantMap{{"context", context}, {"source", source}});
        }
    }
    return sources;
}

void FakeManager::setMaintenanceScreen()
{
    ++m_maintenanceRequests;
    emit recorded();
}

void FakeManager::saveDeviceIdRequest(const QString& deviceId)
{
    ++m_saveRequests;
    m_savedDeviceId = deviceId;
    emit recorded();
}

void FakeManager::settingsLoginRequest(const QString& pin)
{
    ++m_loginRequests;
    m_lastLoginPin = pin;
    emit recorded();
}

void FakeManager::settingsLogoutRequest()
{
    ++m_logoutRequests;
    emit recorded();
}

QString FakeManager::MarkingTranslator::translate(const char* context, const char* sourceText,
                                                  const char* disambiguation, int n) const
{
    // All arguments except sourceText are ignored, so "Save" becomes «Save».
    return QStringLiteral("«%1»").arg(QString::fromUtf8(sourceText));
}

void FakeManager::setChild(const QString& name, QObject* object)
{
    // A file under fakes/manager with any other base name is created but never stored.
    if (name == "diagnostics")
        m_diagnostics = object;
    else if (name == "clock")
        m_clock = object;
    else if (name == "update")
        m_update = object;
}

QStringList FakeManager::programTexts() const
{
    return manager::Update::ownTexts() + Diagnostics::ownTexts() + Event::programNames();
}

QStringList FakeManager::eventNames() const
{
    return Event::programNames();
}
