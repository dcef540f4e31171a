/*
 * Decides whether a path about to be written would replace or shadow a member file of a loaded
 * ObjectSet, comparing both the path and the file at the end of its links against each member.
 * Each member's path is the one recorded at load or save, or else one derived from the set's base
 * path. A match is the same file on disk, or a name equal to the member's without regard to case
 * in the same folder. The two problem texts build on MemberAtPath, one for a single output file
 * and one for a whole set saved under another base path.
 */
#include "model/memberpath.h"

#include <filesystem>
#include <system_error>

#include "base/text.h"
#include "model/diskops.h"
#include "model/pathtext.h"

namespace fs = std::filesystem;

namespace {

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    // equivalent reports an error when either path does not exist, so a missing file never counts
    // as the same file.
    return fs::equivalent(PathFromUtf8(a), PathFromUtf8(b), ec) && !ec;
}

std::string NameOf(const std::string& path) {
    return PathToUtf8(PathFromUtf8(path).filename());
}

// A file written at target would be read as member at the set's next load.
bool StandsFor(const std::string& target, const std::string& member) {
    if (SameFile(target, member)) return true;
    // Catches a name that differs only in case in the member's folder, even when no file of that
    // name exists yet.
    return SameIgnoringCase(NameOf(target), NameOf(member)) &&
           SameFile(FolderOf(target), FolderOf(member));
}

std::string MemberPathOf(const ObjectSet& set, Member m) {
    // Indexed by the member's enum value, while LoadObjectSet fills it by position in kMembers;
    // the two agree only while kMembers lists the members in enum order. An empty entry falls back
    // to a path derived from the base path.
    const std::string& read = set.MemberPaths[static_cast<size_t>(m)];
    return read.empty() ? MemberPath(set.BasePath, m) : read;
}

}  // namespace

std::optional<Member> MemberAtPath(const ObjectSet& set, const std::string& path) {
    // The file a write replaces is the one at the end of path's links.
    const std::string target = WriteThroughPath(path);
    if (set.BasePath.empty()) return std::nullopt;  // no set is loaded
    for (const Member m : kMembers) {
        const std::string member = MemberPathOf(set, m);
        // The first member in kMembers order that matches is the answer.
        if (StandsFor(path, member) || StandsFor(target, member)) return m;
    }
    return std::nullopt;
}

std::string OutputOntoMemberProblem(const ObjectSet& set, const std::string& path) {
    const std::optional<Member> m = MemberAtPath(set, path);
    if (!m) return std::string();
    return std::string("it is the .") + MemberExtension(*m) + " of the set being read (" +
           MemberPathOf(set, *m) + "); choose another name";
}

std::string SaveOntoMembersProblem(const ObjectSet& set, const std::string& basePath) {
    size_t own = 0;
    for (const Member m : kMembers) {
        const std::string path = MemberPath(basePath, m);
        const std::optional<Member> hit = MemberAtPath(set, path);
        if (hit && *hit != m) {
            return std::string("its .") + MemberExtension(m) + " (" + path + ") is the ." +
                   MemberExtension(*hit) + " of the set being read (" + MemberPathOf(set, *hit) +
                   "); choose another name";
        }
        if (hit) ++own;
    }
    // Example: saving over the set's own base path gives every member a hit on itself, so own
    // equals the member count and nothing is wrong; a base path where only the .was coincides
    // gives own 1 and the mixed-set message.
    if (own == 0 || own == kMembers.size()) return std::string();
    return "some of its files are files of the set being read (" + MemberPathOf(set, Member::Was) +
           "): saving there would leave that set mixed; choose another name";
}
