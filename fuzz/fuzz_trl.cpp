// libFuzzer target for the transfer file: read, write, read again. A file that reads writes back
// as its first 48 + 2 x N bytes, and the second read gives the same animation.

#include <cstdio>
#include <cstdlib>

#include "anim/transfer.h"
#include "anim/working.h"
#include "model/fileio.h"
#include "tempfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = FuzzInputFile("fuzz-trl", data, size);
    if (path.empty()) return 0;
    WorkAnimation first;
    FileError err;
    if (!ReadTransferFile(path, first, err)) {
        if (err.Description.empty()) std::abort();
        return 0;
    }
    const std::string copy = path + ".copy";
    if (!WriteTransferFile(copy, first, err)) return 0;  // a full disk is not a fault here
    WorkAnimation second;
    if (!ReadTransferFile(copy, second, err) || !(second == first)) {
        std::fprintf(stderr, "the transfer file written does not read back the same\n");
        std::abort();
    }
    const size_t used = kTransferFileBytesWithoutWords + 2 * static_cast<size_t>(first.KeyframeWordCount);
    Bytes written;
    if (!ReadRawFile(copy, written, err) || written != Bytes(data, data + used)) {
        std::fprintf(stderr, "the write does not give back the bytes read\n");
        std::abort();
    }
    std::remove(copy.c_str());
    return 0;
}
