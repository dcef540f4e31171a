// libFuzzer target for the .sfx reader and writer.

#include "model/sfx.h"
#include "roundtrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return CheckRoundTrip<SfxSoundSet>(data, size, ParseSFX, WriteSFX);
}
