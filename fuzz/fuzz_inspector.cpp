/*
 * Sends each input through fuzzProxy to a fresh Inspector built with "tessel/inspector".
 */
#include "ProxyFuzzer.h"

#include "Peripheral/Inspector.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzProxy<manager::Inspector>(data, size, QStringLiteral("tessel/inspector"));
}
