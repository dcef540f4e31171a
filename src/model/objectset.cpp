/*
 * Loads and saves an object set: five files sharing one base path and differing in a
 * three-character extension. A name such as "karnak.was" loses its last three characters to give
 * the base path "karnak.", to which each extension is added and the spelling on disk resolved.
 * Loading reads every member into a fresh set, raw bytes for three and parsed SFX and WAD data for
 * two, and replaces the caller's set only when all succeed. Saving hands a per-member writer to
 * CommitObjectSet and records the resulting base path and member paths only after it succeeds.
 */
#include "model/objectset.h"

#include <algorithm>
#include <vector>

#include "base/text.h"
#include "model/setsave.h"

namespace {

constexpr size_t kExtensionChars = 3;

bool IsUtf8Continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Byte length of the name without its last n characters, or npos when it has fewer. File
// names are UTF-8 on every system, so a character may take several bytes.
size_t LengthWithoutLastChars(const std::string& name, size_t n) {
    // Example: "karnak.wad" (10 bytes) steps back three characters to 7, the length of "karnak.";
    // in "abé", where é takes two bytes, the steps go 4 to 3 and over the continuation byte to 2,
    // then 1, then 0, giving 0.
    size_t end = name.size();
    for (size_t k = 0; k < n; ++k) {
        // Fewer characters than n: for "ab" with n 3, the third step finds end already at 0.
        if (end == 0) return std::string::npos;
        --end;
        while (end > 0 && IsUtf8Continuation(name[end])) --end;
    }
    return end;
}

bool NameGivesBasePath(const std::string& name, Member first, SetError& err) {
    // A name of exactly three characters passes with an empty base path; only shorter names fail.
    // The failure is filed under Member::Was, with the name itself as the file.
    if (LengthWithoutLastChars(name, kExtensionChars) != std::string::npos) return true;
    err = SetError{
        first, FileError{name, kErrorCannotOpen, "the name is too short to name an object set"}};
    return false;
}

bool ReadMember(Member m, const std::string& path, ObjectSet& set, FileError& err) {
    // Three members are kept as raw bytes; the SFX and WAD members are parsed on read and rebuilt
    // on write. A value outside the switch reads or writes nothing and fails.
    switch (m) {
        case Member::Was:
            return ReadRawFile(path, set.WasData, err);
        case Member::Swd:
            return ReadRawFile(path, set.SwdData, err);
        case Member::Sam:
            return ReadRawFile(path, set.SamData, err);
        case Member::Sfx:
            return ReadSFX(path, set.SfxData, err);
        case Member::Wad:
            return ReadWAD(path, set.WadData, err);
    }
    return false;
}

bool WriteMember(Member m, const ObjectSet& set, ByteSink& sink) {
    switch (m) {
        case Member::Was:
            return WriteBytes(sink, set.WasData);
        case Member::Swd:
            return WriteBytes(sink, set.SwdData);
        case Member::Sam:
            return WriteBytes(sink, set.SamData);
        case Member::Sfx:
            return WriteSFX(sink, set.SfxData);
        case Member::Wad:
            return WriteWAD(sink, set.WadData);
    }
    return false;
}

}  // namespace

std::string MemberPath(const std::string& basePath, Member m) {
    // The spelling on disk wins, so "karnak." with Member::Wad resolves to "karnak.WAD" when only
    // that file exists.
    return ResolvePathIgnoringCase(basePath + MemberExtension(m));
}

const char* MemberExtension(Member m) {
    switch (m) {
        case Member::Was:
            return "was";
        case Member::Swd:
            return "swd";
        case Member::Sam:
            return "sam";
        case Member::Sfx:
            return "sfx";
        case Member::Wad:
            return "wad";
    }
    return "";
}

std::string BasePathFromName(const std::string& name) {
    const size_t length = LengthWithoutLastChars(name, kExtensionChars);
    return length == std::string::npos ? std::string() : name.substr(0, length);
}

std::string SaveAsName(const std::string& name) {
    static const std::string kExt = ".was";
    // Example: "karnak" becomes "karnak.was", while "KARNAK.WAS" is kept as it is, since the
    // comparison ignores case.
    const bool hasExt =
        name.size() >= kExt.size() && SameIgnoringCase(name.substr(name.size() - kExt.size()), kExt);
    return hasExt ? name : name + kExt;
}

bool LoadObjectSet(const std::string& name, ObjectSet& set, SampleToInfoTable& sampleToInfo,
                   SetError& err) {
    if (!NameGivesBasePath(name, Member::Was, err)) return false;
    // Reading into a fresh set leaves the caller's set untouched when any member fails.
    ObjectSet loaded;
    loaded.BasePath = BasePathFromName(name);
    for (size_t i = 0; i < kMembers.size(); ++i) {
        const Member m = kMembers[i];
        loaded.MemberPaths[i] = MemberPath(loaded.BasePath, m);
        FileError fileErr;
        if (!ReadMember(m, loaded.MemberPaths[i], loaded, fileErr)) {
            // The member's resolved path replaces whatever file name the reader put in the error.
            fileErr.File = loaded.MemberPaths[i];
            err = SetError{m, fileErr};
            return false;
        }
    }
    set = std::move(loaded);
    // sampleToInfo is rebuilt from the new SFX data, and only after a complete load.
    FillSampleToInfo(set.SfxData, sampleToInfo);
    return true;
}

bool SaveObjectSet(const std::string& name, ObjectSet& set, SetError& err,
                   std::vector<std::string>* notes, const SaveOptions& options) {
    if (!NameGivesBasePath(name, Member::Was, err)) return false;
    const std::string basePath = BasePathFromName(name);
    std::array<std::string, 5> paths;
    // With no notes vector given, CommitObjectSet's notes go into this one and are discarded.
    std::vector<std::string> ignored;
    const auto fill = [&](Member m, ByteSink& sink) { return WriteMember(m, set, sink); };
    if (!CommitObjectSet(basePath, fill, paths, notes ? *notes : ignored, err, options))
        return false;
    // The set takes the new base path and member paths only once the commit has succeeded, so
    // later member checks compare against the files actually written.
    set.BasePath = basePath;
    set.MemberPaths = paths;
    return true;
}
