// libFuzzer target for the .wad reader and writer.

#include "model/wad.h"
#include "roundtrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return CheckRoundTrip<WadObjectSet>(data, size, ParseWAD, WriteWAD);
}
