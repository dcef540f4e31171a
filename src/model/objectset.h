#pragma once

// An object set: five files sharing one base path, loaded and saved as a whole.

#include <array>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "model/fileio.h"
#include "model/sfx.h"
#include "model/wad.h"

// Members in the order they are read and written.
enum class Member { Was, Swd, Sam, Sfx, Wad };
constexpr std::array<Member, 5> kMembers{Member::Was, Member::Swd, Member::Sam, Member::Sfx,
                                         Member::Wad};
const char* MemberExtension(Member m);  // "was", "swd", "sam", "sfx", "wad"

// The path of member m of the set at basePath: an existing file whose name differs only in
// case is the one used.
std::string MemberPath(const std::string& basePath, Member m);

struct ObjectSet {
    std::string BasePath;
    Bytes WasData;
    Bytes SwdData;
    Bytes SamData;
    SfxSoundSet SfxData;
    WadObjectSet WadData;
    // The paths the members were read from (their case may differ from BasePath's).
    std::array<std::string, 5> MemberPaths;
};

// The chosen name without its last three characters; only the length of the extension counts.
std::string BasePathFromName(const std::string& name);

// The name Save As writes under: a name that does not end in ".was" (in any case) gets ".was",
// so that its base path ends in the dot.
std::string SaveAsName(const std::string& name);

// A failure to open or save a set: which member, and the file error.
struct SetError {
    Member Which = Member::Was;
    FileError Error;
};

// Reads all five members into a new set. Only when every member reads and checks does it
// replace set and update sampleToInfo; otherwise both stay exactly as they were.
bool LoadObjectSet(const std::string& name, ObjectSet& set, SampleToInfoTable& sampleToInfo,
                   SetError& err);

// Writes all five members under name's base path and replaces them as one: on failure the old
// set stays whole on disk (see setsave.h). A member that already exists under another case is
// the one rewritten. On success set.BasePath becomes the new base path, and notes (when given)
// receives what the user should hear about a save that succeeded.
// options: how the disk steps run (see setsave.h).
bool SaveObjectSet(const std::string& name, ObjectSet& set, SetError& err,
                   std::vector<std::string>* notes = nullptr, const SaveOptions& options = {});
