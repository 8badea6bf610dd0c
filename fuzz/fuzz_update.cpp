/*
 * Sends each input through fuzzProxy to a fresh Update built with "tessel/device".
 */
#include "ProxyFuzzer.h"

#include "Peripheral/Update.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzProxy<manager::Update>(data, size, QStringLiteral("tessel/device"));
}
