#pragma once

// Parse, write, parse again, write again: the two writes must be equal, and since every byte
// read is kept, the first write must equal the input itself. Parse errors are fine.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "base/bytes.h"
#include "model/fileio.h"

template <class Record>
int CheckRoundTrip(const uint8_t* data, size_t size, bool (*parse)(ByteSpan, Record&, FileError&),
                   bool (*write)(ByteSink&, const Record&)) {
    Record first;
    FileError err;
    if (!parse(ByteSpan{data, size}, first, err)) return 0;
    MemorySink firstWrite;
    if (!write(firstWrite, first)) std::abort();

    Record second;
    if (!parse(SpanOf(firstWrite.Data), second, err)) {
        std::fprintf(stderr, "written data does not parse: %s\n", err.Description.c_str());
        std::abort();
    }
    MemorySink secondWrite;
    if (!write(secondWrite, second) || secondWrite.Data != firstWrite.Data) {
        std::fprintf(stderr, "the second write differs from the first\n");
        std::abort();
    }
    if (!(second == first) || firstWrite.Data != Bytes(data, data + size)) {
        std::fprintf(stderr, "the write does not give back the bytes read\n");
        std::abort();
    }
    return 0;
}
