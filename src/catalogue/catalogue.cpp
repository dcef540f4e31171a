#include "catalogue/catalogue.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>

#include "base/text.h"
#include "model/diskops.h"
#include "model/fileio.h"

namespace {

constexpr const char* kCatalogueFileName = "TR4Objects.dat";

// A catalogue that does not exist is created empty; false (with reason) when the path can be
// neither opened nor created. A folder, FIFO or device fails at once, without waiting on it.
bool OpenOrCreate(const std::string& path, std::string& reason) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        int number = 0;
        if (FilePtr f{OpenPlainFileForReading(path, number, reason)}) return true;
        if (number != ENOENT) return false;
        // Exclusive: never truncates a file that appeared since the open above.
        bool created = false;
        number = WriteNewFile(path, std::string(), [](ByteSink&) { return true; }, created);
        if (created) continue;
        reason = ErrorText(number);
        if (number != EEXIST) return false;
    }
    return false;
}

// One name: Length, then Length bytes; a Length of 0 or less is the empty name.
std::string ReadName(ByteReader& r, const std::string& what) {
    const int32_t length = r.ReadI32((what + " name length").c_str());
    if (length <= 0) return {};
    const Bytes name = r.ReadBytes(static_cast<size_t>(length), (what + " name").c_str());
    return std::string(name.begin(), name.end());
}

std::string UpperCaseAscii(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return s;
}

// Reads a section's Count and checks it against the table it fills. limit is the number of
// rows; a Count above it fails at the first entry without a place.
int32_t ReadCount(ByteReader& r, int section, int32_t limit) {
    const std::string what = "section " + std::to_string(section);
    const int32_t count = r.ReadI32((what + " Count").c_str());
    if (count == std::numeric_limits<int32_t>::min()) {
        throw ReadFailure(kErrorCountTooLarge,
                          what + ": Count -2147483648 is not a number of entries");
    }
    if (count > limit) {
        throw ReadFailure(kErrorCountTooLarge, what + ": Count " + std::to_string(count) +
                                                   " is more than the " + std::to_string(limit) +
                                                   " entries its table holds");
    }
    return count;
}

std::string EntryText(int section, int32_t i) {
    return "section " + std::to_string(section) + " entry " + std::to_string(i);
}

void ReadObjectNames(ByteReader& r, Catalogue& cat) {
    const int32_t count = ReadCount(r, 1, kNumObjectIDs);
    for (int32_t i = 0; i < count; ++i) cat.ObjectNames[i][3] = ReadName(r, EntryText(1, i));
}

// Mesh indexes from meshCount up to 80 get "Mesh <index>".
void FillMeshNames(Catalogue& cat, int32_t meshCount) {
    for (int32_t i = meshCount; i < kNumMeshNames; ++i) {
        cat.MeshNames[i] = "Mesh " + std::to_string(i);
    }
}

void ReadMeshNames(ByteReader& r, Catalogue& cat) {
    const int32_t meshCount = ReadCount(r, 2, kNumMeshNames);
    if (meshCount < 0) {
        throw ReadFailure(kErrorOutOfRange,
                          "section 2: Count " + std::to_string(meshCount) +
                              " is negative, so no mesh names can be filled from it");
    }
    for (int32_t i = 0; i < meshCount; ++i) cat.MeshNames[i] = ReadName(r, EntryText(2, i));
    FillMeshNames(cat, meshCount);
}

// Sections 3 to 6: name and value per entry, each into its own slot.
void ReadNamedValues(ByteReader& r, Catalogue& cat, int section, int slot) {
    const int32_t count = ReadCount(r, section, kNumObjectIDs);
    for (int32_t i = 0; i < count; ++i) {
        const std::string entry = EntryText(section, i);
        std::string name = ReadName(r, entry);
        if (section == 3) name = UpperCaseAscii(std::move(name));
        cat.ObjectNames[i][slot - 1] = std::move(name);
        cat.ObjectValues[i][slot - 1] = r.ReadI32((entry + " value").c_str());
    }
}

// Sound IDs without a name from the file get the generated "SoundID <id>".
void FillSoundNames(Catalogue& cat) {
    for (int i = 0; i < kNumSoundNames - 1; ++i) {
        if (cat.SoundNames[i].empty()) cat.SoundNames[i] = "SoundID " + std::to_string(i);
    }
    cat.SoundNames[kNumSoundNames - 1].clear();
}

// The sound names that may follow section 6: the tag, then a Count and that many names, one
// per sound ID from 0. Readers that stop after section 6 never see them, and without the tag
// whatever follows section 6 stays unread, as before.
void ReadSoundNames(ByteReader& r, Catalogue& cat) {
    const size_t tagBytes = sizeof(kSoundNamesTag) - 1;
    if (r.Remaining() < tagBytes) return;
    const Bytes tag = r.ReadBytes(tagBytes, "sound names tag");
    if (std::memcmp(tag.data(), kSoundNamesTag, tagBytes) != 0) return;
    const int32_t count = ReadCount(r, kSoundNamesSection, kNumSoundNames - 1);
    for (int32_t i = 0; i < count; ++i)
        cat.SoundNames[static_cast<size_t>(i)] = ReadName(r, EntryText(kSoundNamesSection, i));
}

void ReadSections(ByteReader& r, Catalogue& cat) {
    ReadObjectNames(r, cat);
    ReadMeshNames(r, cat);
    ReadNamedValues(r, cat, 3, 3);
    ReadNamedValues(r, cat, 4, 2);
    ReadNamedValues(r, cat, 5, 1);
    ReadNamedValues(r, cat, 6, 5);
    ReadSoundNames(r, cat);
}

}  // namespace

const std::string& Catalogue::DisplayName(int64_t objectID) const {
    static const std::string kNone;
    if (objectID < 0 || objectID >= kNumObjectIDs) return kNone;
    return ObjectNames[static_cast<size_t>(objectID)][3];
}

std::string CataloguePath(const std::string& setting, const std::string& programFolder) {
    const std::string path = UpToFirstZero(setting);
    if (!path.empty() && !IsRegErr(path)) return path;
    std::string folder = programFolder;
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
    return folder + kCatalogueFileName;
}

const char* CatalogueMessage(CatalogueResult result) {
    switch (result) {
        case CatalogueResult::CantFind:
            return kCatalogueCantFind;
        case CatalogueResult::ReadError:
            return kCatalogueReadError;
        case CatalogueResult::Loaded:
            break;
    }
    return "";
}

CatalogueResult LoadObjectIDs(const std::string& path, Catalogue& out, std::string& detail) {
    std::string reason;
    if (!OpenOrCreate(path, reason)) {
        detail = path + ": cannot be opened or created (" + reason + ")";
        return CatalogueResult::CantFind;
    }
    // Filled aside and moved in whole, so a failure leaves out as it was.
    auto cat = std::make_unique<Catalogue>();
    FileError err;
    const bool read = ParseFile(path, err, [&](ByteReader& r) {
        // An empty file (as one just created) reads as six Counts of 0.
        if (r.Remaining() == 0) {
            FillMeshNames(*cat, 0);
        } else {
            ReadSections(r, *cat);
        }
    });
    if (!read) {
        detail = path + ": " + err.Description;
        return err.Number == kErrorCannotOpen ? CatalogueResult::CantFind
                                              : CatalogueResult::ReadError;
    }
    FillSoundNames(*cat);
    out = std::move(*cat);
    detail.clear();
    return CatalogueResult::Loaded;
}

CatalogueResult LoadObjectIDs(const std::string& path, Catalogue& out) {
    std::string detail;
    return LoadObjectIDs(path, out, detail);
}
