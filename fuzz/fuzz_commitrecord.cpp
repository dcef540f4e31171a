// libFuzzer target for the reader of a save's commit record: any bytes either read as a record
// whose every name is its own member's (then written and read again to the same record), as a
// record cut short, or as unreadable; never anything else.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "model/commitrecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::array<std::string, 5> expected = {"t.was", "t.swd", "t.sam", "t.sfx", "t.wad"};
    for (const bool ignoresCase : {false, true}) {
        CommitRecord record;
        std::string why;
        if (ParseCommitRecord(text, expected, ignoresCase, record, why) != RecordState::Complete)
            continue;
        for (size_t i = 0; i < expected.size(); ++i)
            if (!NameFitsMember(record.Members[i].Name, expected[i], ignoresCase)) std::abort();
        CommitRecord again;
        if (ParseCommitRecord(FormatCommitRecord(record), expected, ignoresCase, again, why) !=
            RecordState::Complete)
            std::abort();
        for (size_t i = 0; i < expected.size(); ++i)
            if (again.Members[i].Name != record.Members[i].Name ||
                again.Members[i].Existed != record.Members[i].Existed)
                std::abort();
    }
    return 0;
}
