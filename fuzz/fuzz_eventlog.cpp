#include "FuzzSupport.h"

#include "Common/Config.h"
#include "EventManager.h"
#include "GUIManager.h"

// The event log file as found at start, then the view the screens show of it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::init();
    static auto* config = new Config(FuzzSupport::freshScratch("gui.conf"), GUIManager::Defaults);
    {
        const QDateTime now(QDate(2026, 3, 4), QTime(10, 20, 30), Qt::UTC);
        EventManager log(*config, FuzzSupport::writeScratch("events.ini", FuzzSupport::bytes(data, size)),
                         [now] { return now; });
        log.applyFilter(0);
        log.applyFilterPeriod(QStringLiteral("Last 5 hours"));
        (void)log.data();
    }
    FuzzSupport::drain();
    return 0;
}
