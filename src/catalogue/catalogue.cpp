#include "catalogue/catalogue.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>

#include "settings/registry.h"

namespace {

constexpr const char* kCatalogueFileName = "TR4Objects.dat";

// Names are read in pieces of this size, so a Length larger than the file allocates no more
// than the bytes that actually arrive.
constexpr size_t kNameChunk = 64 * 1024;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Opens the catalogue for reading; a file that does not exist is created empty first.
FilePtr OpenOrCreate(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        errno = EISDIR;
        return nullptr;
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (FilePtr f{std::fopen(path.c_str(), "rb")}) return f;
        if (errno != ENOENT) return nullptr;
        // "x": never truncates a file that appeared since the open above.
        FilePtr created{std::fopen(path.c_str(), "wbx")};
        if (created) {
            created.reset();
            continue;
        }
        if (errno != EEXIST) return nullptr;
    }
    return nullptr;
}

struct LoadFailure {
    std::string Detail;
};

// Sequential reads from the catalogue file; every shortfall is a LoadFailure naming the
// section and the byte offset.
class CatalogueReader {
  public:
    explicit CatalogueReader(std::FILE* f) : file_(f) {}

    int32_t ReadI32(const std::string& what) {
        uint8_t b[4];
        Read(b, sizeof b, what);
        return static_cast<int32_t>(
            static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
            (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24));
    }

    // One name: Length, then Length bytes; a Length of 0 or less is the empty name.
    std::string ReadName(const std::string& what) {
        const int32_t length = ReadI32(what + " name length");
        std::string name;
        size_t left = length > 0 ? static_cast<size_t>(length) : 0;
        while (left > 0) {
            const size_t piece = left < kNameChunk ? left : kNameChunk;
            const size_t had = name.size();
            name.resize(had + piece);
            Read(&name[had], piece, what + " name");
            left -= piece;
        }
        return name;
    }

    bool AtEndOfFile() {
        const int c = std::fgetc(file_);
        if (c == EOF) return !std::ferror(file_);
        std::ungetc(c, file_);
        return false;
    }

  private:
    void Read(void* dst, size_t n, const std::string& what) {
        const size_t got = std::fread(dst, 1, n, file_);
        if (got != n) {
            throw LoadFailure{(std::ferror(file_) ? "cannot read " : "the file ends inside ") +
                              what + " at byte offset " + std::to_string(offset_) + " (" +
                              std::to_string(n) + " bytes needed, " + std::to_string(got) +
                              " remain)"};
        }
        offset_ += n;
    }

    std::FILE* file_;
    size_t offset_ = 0;
};

std::string UpperCaseAscii(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return s;
}

// Reads a section's Count and checks it against the table it fills. limit is the number of
// rows; a Count above it fails at the first entry without a place.
int32_t ReadCount(CatalogueReader& r, int section, int32_t limit) {
    const std::string what = "section " + std::to_string(section);
    const int32_t count = r.ReadI32(what + " Count");
    if (count == std::numeric_limits<int32_t>::min()) {
        throw LoadFailure{what + ": Count -2147483648 is not a number of entries"};
    }
    if (count > limit) {
        throw LoadFailure{what + ": Count " + std::to_string(count) + " is more than the " +
                          std::to_string(limit) + " entries its table holds"};
    }
    return count;
}

std::string EntryText(int section, int32_t i) {
    return "section " + std::to_string(section) + " entry " + std::to_string(i);
}

void ReadObjectNames(CatalogueReader& r, Catalogue& cat) {
    const int32_t count = ReadCount(r, 1, kNumObjectIDs);
    for (int32_t i = 0; i < count; ++i) cat.ObjectNames[i][3] = r.ReadName(EntryText(1, i));
}

// Mesh indexes from meshCount up to 80 get "Mesh <index>".
void FillMeshNames(Catalogue& cat, int32_t meshCount) {
    for (int32_t i = meshCount; i < kNumMeshNames; ++i) {
        cat.MeshNames[i] = "Mesh " + std::to_string(i);
    }
}

void ReadMeshNames(CatalogueReader& r, Catalogue& cat) {
    const int32_t meshCount = ReadCount(r, 2, kNumMeshNames);
    if (meshCount < 0) {
        throw LoadFailure{"section 2: Count " + std::to_string(meshCount) +
                          " is negative, so no mesh names can be filled from it"};
    }
    for (int32_t i = 0; i < meshCount; ++i) cat.MeshNames[i] = r.ReadName(EntryText(2, i));
    FillMeshNames(cat, meshCount);
}

// Sections 3 to 6: name and value per entry, each into its own slot.
void ReadNamedValues(CatalogueReader& r, Catalogue& cat, int section, int slot) {
    const int32_t count = ReadCount(r, section, kNumObjectIDs);
    for (int32_t i = 0; i < count; ++i) {
        const std::string entry = EntryText(section, i);
        std::string name = r.ReadName(entry);
        if (section == 3) name = UpperCaseAscii(std::move(name));
        cat.ObjectNames[i][slot - 1] = std::move(name);
        cat.ObjectValues[i][slot - 1] = r.ReadI32(entry + " value");
    }
}

void ReadSections(CatalogueReader& r, Catalogue& cat) {
    ReadObjectNames(r, cat);
    ReadMeshNames(r, cat);
    ReadNamedValues(r, cat, 3, 3);
    ReadNamedValues(r, cat, 4, 2);
    ReadNamedValues(r, cat, 5, 1);
    ReadNamedValues(r, cat, 6, 5);
}

void FillSoundNames(Catalogue& cat) {
    for (int i = 0; i < kNumSoundNames - 1; ++i) cat.SoundNames[i] = "SoundID " + std::to_string(i);
    cat.SoundNames[kNumSoundNames - 1].clear();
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
    const FilePtr file = OpenOrCreate(path);
    if (!file) {
        detail = path + ": cannot be opened or created (" + std::strerror(errno) + ")";
        return CatalogueResult::CantFind;
    }
    // Filled aside and moved in whole, so a failure leaves out as it was.
    auto cat = std::make_unique<Catalogue>();
    try {
        CatalogueReader r(file.get());
        // An empty file (as one just created) reads as six Counts of 0.
        if (r.AtEndOfFile()) {
            FillMeshNames(*cat, 0);
        } else {
            ReadSections(r, *cat);
        }
    } catch (const LoadFailure& failure) {
        detail = path + ": " + failure.Detail;
        return CatalogueResult::ReadError;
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
