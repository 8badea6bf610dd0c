/*
 * Sends each input through fuzzProxy to a fresh Network built with "tessel/network".
 */
#include "ProxyFuzzer.h"

#include "Peripheral/Network.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzProxy<manager::Network>(data, size, QStringLiteral("tessel/network"));
}
