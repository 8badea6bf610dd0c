/*
 * Writes each input as gui.conf and builds a Config from it with the GUI defaults. It then renders
 * that Config as JSON and prints it through the logger.
 */
#include "FuzzSupport.h"

#include "Common/Config.h"
#include "GUIManager.h"

// The configuration file as found at start.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::init();
    {
        Config config(FuzzSupport::writeScratch("gui.conf", FuzzSupport::bytes(data, size)),
                      GUIManager::Defaults);
        (void)config.toJson();
        config.print();
    }
    FuzzSupport::drain();
    return 0;
}
