// Runs every tests/qml/tst_*.qml against the real window with a fake GUIManager.
// KESTREL_TEST_LANGUAGE (en_IE by default) is the language each test file starts in.
#include "CommandLine.h"
#include "Common/ImageCache.h"
#include "FakeManager.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QtQuickTest>

static QObject* createFake(QQmlEngine* engine, const QFileInfo& file)
{
    QQmlComponent component(engine, QUrl::fromLocalFile(file.absoluteFilePath()));
    QObject* fake = component.create(engine->rootContext());
    if (!fake)
        qFatal("fake %s: %s", qPrintable(file.fileName()), qPrintable(component.errorString()));
    fake->setParent(engine);
    return fake;
}

class Setup : public QObject
{
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        QGuiApplication::setApplicationVersion(KESTREL_VERSION);
        installApplicationFont();
        QQuickStyle::setStyle("Material");
    }

    // Once per test file: each file gets a fresh engine, so a fresh manager and no transaction.
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        engine->addImportPath("qrc:/qml");
        engine->addImageProvider(ImageCache::kName, new ImageCache);
        auto* manager = new FakeManager(engine->rootContext(), engine);
        manager->setScreen("Busy");
        manager->setLanguage(qEnvironmentVariable("KESTREL_TEST_LANGUAGE", "en_IE"));
        engine->rootContext()->setContextProperty("manager", manager);
        engine->rootContext()->setContextProperty("transaction", QVariantMap());
        // The other context objects are plain QML fakes: fakes/board.qml becomes "board",
        // fakes/manager/clock.qml the manager's "clock".
        const QString fakes = QStringLiteral(KESTREL_SOURCE_DIR "/tests/qml/fakes");
        for (const QFileInfo& file : QDir(fakes).entryInfoList({"*.qml"}, QDir::Files))
            engine->rootContext()->setContextProperty(file.baseName(), createFake(engine, file));
        for (const QFileInfo& file : QDir(fakes + "/manager").entryInfoList({"*.qml"}, QDir::Files))
            manager->setChild(file.baseName(), createFake(engine, file));
    }
};

QUICK_TEST_MAIN_WITH_SETUP(kestrel_qml, Setup)

#include "main.moc"
