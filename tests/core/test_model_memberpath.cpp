// Which member of a loaded set a file written at a path would replace or stand in for.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "model/memberpath.h"
#include "test_registry_support.h"

namespace {

namespace fs = std::filesystem;
using regtest::PutText;
using regtest::TempDir;

TEST(MemberAtPath, FindsAMemberThroughCaseAndLinks) {
    TempDir dir;
    fs::create_directories(dir.Path() / "other");
    ObjectSet set;
    // The base path ends in a dot, so each member's path is the base plus its extension, and each
    // file holds its own extension as text.
    set.BasePath = dir / "karnak.";
    for (const Member m : kMembers) {
        const std::string path = set.BasePath + MemberExtension(m);
        PutText(path, MemberExtension(m));
        set.MemberPaths[static_cast<size_t>(m)] = path;
    }
    // An unrelated file in the same folder, which must match no member.
    PutText(dir / "beside.png", "x");
    std::error_code ec;
    // A symbolic link to the .sam and a hard link to the .swd in another folder; each must be
    // recognised as that member through file identity, not through its name.
    fs::create_symlink(dir / "karnak.sam", dir / "link.trl", ec);
    if (!ec) fs::create_hard_link(dir / "karnak.swd", dir / "other/hard.png", ec);
    // If either link cannot be made, the test is skipped rather than checking only part of the
    // cases.
    if (ec) GTEST_SKIP() << "links cannot be made here: " << ec.message();

    struct Case {
        std::string Path;
        std::optional<Member> Expected;
    };
    // Paths differing only in case, through a .. step, or through a link map to their member;
    // names that merely resemble a member, files in another folder and files that do not exist map
    // to none.
    const std::vector<Case> cases{
        {dir / "karnak.wad", Member::Wad},
        {dir / "KARNAK.WAD", Member::Wad},  // would be read in the .wad's place, or is it
        {dir / "other/../karnak.was", Member::Was},
        {dir / "link.trl", Member::Sam},
        {dir / "other/hard.png", Member::Swd},
        {dir / "beside.png", std::nullopt},
        {dir / "new.png", std::nullopt},
        {dir / "other/karnak.wad", std::nullopt},
        {dir / "karnak.wad.png", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path);
        EXPECT_EQ(MemberAtPath(set, c.Path), c.Expected);
        // An output problem is reported exactly when the path would land on a member.
        EXPECT_EQ(OutputOntoMemberProblem(set, c.Path).empty(), !c.Expected);
    }
    // Saving under the set's own base path, in any case, or in another folder is not reported as a
    // problem.
    EXPECT_EQ(SaveOntoMembersProblem(set, dir / "karnak."), "");
    EXPECT_EQ(SaveOntoMembersProblem(set, dir / "Karnak."), "");
    EXPECT_EQ(SaveOntoMembersProblem(set, dir / "other/karnak."), "");
    // half.wad links to one member, so a save under "half." would overwrite some of the set's
    // files but not all, which must be reported.
    fs::create_symlink(dir / "karnak.wad", dir / "half.wad");
    EXPECT_NE(SaveOntoMembersProblem(set, dir / "half.").find("some of its files"),
              std::string::npos);
}

}  // namespace
