/*
 * Writes each input as the serialnumber scratch file and reads it through DeviceId::read,
 * discarding the result.
 */
#include "FuzzSupport.h"

#include "DeviceId.h"

// The serial-number file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::init();
    QString error;
    (void)DeviceId::read(FuzzSupport::writeScratch("serialnumber", FuzzSupport::bytes(data, size)), &error);
    return 0;
}
