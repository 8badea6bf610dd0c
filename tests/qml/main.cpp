// Runs every tests/qml/tst_*.qml against the real window with a fake GUIManager.
// KESTREL_TEST_LANGUAGE (en_IE by default) is the language each test file starts in.
#include "FakeManager.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QtQuickTest>

class Setup : public QObject
{
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        QGuiApplication::setApplicationVersion(KESTREL_VERSION);
        QFontDatabase::addApplicationFont(":/qml/fonts/DejaVuSans.ttf");
        QGuiApplication::setFont(QFont("DejaVu Sans"));
        QQuickStyle::setStyle("Material");
    }

    // Once per test file: each file gets a fresh engine, so a fresh manager and no transaction.
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        engine->addImportPath("qrc:/qml");
        auto* manager = new FakeManager(engine->rootContext(), engine);
        manager->setScreen("Busy");
        manager->setLanguage(qEnvironmentVariable("KESTREL_TEST_LANGUAGE", "en_IE"));
        engine->rootContext()->setContextProperty("manager", manager);
        engine->rootContext()->setContextProperty("transaction", QVariantMap());
    }
};

QUICK_TEST_MAIN_WITH_SETUP(kestrel_qml, Setup)

#include "main.moc"
