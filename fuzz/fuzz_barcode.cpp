/*
 * Sends each input through fuzzProxy to a fresh BarcodeManager built with "tessel/barcode".
 */
#include "ProxyFuzzer.h"

#include "Peripheral/Barcode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzProxy<manager::BarcodeManager>(data, size, QStringLiteral("tessel/barcode"));
}
