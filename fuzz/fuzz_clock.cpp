#include "ProxyFuzzer.h"

#include "Peripheral/Clock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // No time-zone tool (an empty program fails without a fork): a payload never reaches the host clock.
    return fuzzProxy<manager::Clock>(data, size, QStringLiteral("tessel/device"), QString());
}
