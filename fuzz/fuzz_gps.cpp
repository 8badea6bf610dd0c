/*
 * Sends each input through fuzzProxy to a fresh GPSManager built with "tessel/gps".
 */
#include "ProxyFuzzer.h"

#include "Peripheral/GPS.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzProxy<manager::GPSManager>(data, size, QStringLiteral("tessel/gps"));
}
