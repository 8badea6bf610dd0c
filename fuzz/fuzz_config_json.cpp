#include "FuzzSupport.h"

#include "Common/Config.h"
#include "Common/JsonText.h"
#include "GUIManager.h"

#include <QFile>
#include <QJsonDocument>

// A remote configuration change (the payload of ".../config/set", read as the program reads it)
// into a store holding the defaults, read from a file as at start (creating the file anew for
// every input costs a save).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::init();
    static const QByteArray defaults = [] {
        const QString path = FuzzSupport::freshScratch("gui.conf");
        {
            Config created(path, GUIManager::Defaults);
        }
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    {
        Config config(FuzzSupport::writeScratch("gui.conf", defaults), GUIManager::Defaults);
        QString error;
        const QJsonDocument doc = JsonText::parse(FuzzSupport::bytes(data, size), &error);
        config.fromJson(doc.object());
        (void)config.toJson();
    }
    FuzzSupport::drain();
    return 0;
}
