// libFuzzer target for the catalogue reader: any file loads or fails with a message, and a
// loaded catalogue fills exactly its fixed tables.

#include <cstdlib>

#include "catalogue/catalogue.h"
#include "tempfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = FuzzInputFile("fuzz-catalogue", data, size);
    if (path.empty()) return 0;
    Catalogue cat;
    std::string detail;
    const CatalogueResult result = LoadObjectIDs(path, cat, detail);
    if (result == CatalogueResult::Loaded) {
        if (cat.ObjectNames.size() != static_cast<size_t>(kNumObjectIDs)) std::abort();
    } else if (CatalogueMessage(result) == nullptr) {
        std::abort();
    }
    return 0;
}
