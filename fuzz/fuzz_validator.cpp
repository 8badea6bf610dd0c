/*
 * Sends each input through fuzzProxy to a fresh Validator built with "tessel/zuv".
 */
#include "ProxyFuzzer.h"

#include "Peripheral/Validator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzProxy<manager::Validator>(data, size, QStringLiteral("tessel/zuv"));
}
