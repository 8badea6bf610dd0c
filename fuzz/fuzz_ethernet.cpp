/*
 * Sends each input through fuzzProxy to a fresh Ethernet built with "tessel/network".
 */
#include "ProxyFuzzer.h"

#include "Peripheral/Ethernet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzProxy<manager::Ethernet>(data, size, QStringLiteral("tessel/network"));
}
