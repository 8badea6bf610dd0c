/*
 * Sends each input through fuzzProxy to a fresh Board built with "tessel/board".
 */
#include "ProxyFuzzer.h"

#include "Peripheral/Board.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzProxy<manager::Board>(data, size, QStringLiteral("tessel/board"));
}
