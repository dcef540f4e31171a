// Loading and saving the five members of an object set: exact round trips, the base-path rule,
// members found without regard to case, all-or-nothing loads and saves that fail cleanly.

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <csignal>
#include <functional>

#include "model/objectset.h"
#include "test_model_support.h"

using namespace modeltest;

namespace {

// Same order as the members, so the vectors from SetFiles can be compared position by position.
const char* const kExtensions[] = {"was", "swd", "sam", "sfx", "wad"};

// Writes a generated set under dir/name. and returns the name of its .was file.
std::string WriteSet(const TempDir& dir, const std::string& name, const ObjectSet& set) {
    FileError err;
    // WriteGeneratedSet takes the base path with its trailing dot; the returned .was path is the
    // name LoadObjectSet is given.
    EXPECT_TRUE(WriteGeneratedSet(set, dir / (name + "."), err)) << err.Description;
    return dir / (name + ".was");
}

std::vector<Bytes> SetFiles(const TempDir& dir, const std::string& name) {
    std::vector<Bytes> files;
    for (const char* ext : kExtensions) files.push_back(FileBytes(dir / (name + "." + ext)));
    return files;
}

// Every field, the member paths included, is compared, so a failed load or save that touched
// anything at all is caught.
bool SameSet(const ObjectSet& a, const ObjectSet& b) {
    return a.BasePath == b.BasePath && a.WasData == b.WasData && a.SwdData == b.SwdData &&
           a.SamData == b.SamData && a.SfxData == b.SfxData && a.WadData == b.WadData &&
           a.MemberPaths == b.MemberPaths;
}

class SetRoundTrip : public testing::TestWithParam<NamedShape> {};

TEST_P(SetRoundTrip, LoadAndSaveGiveFiveIdenticalFiles) {
    TempDir dir;
    const ObjectSet generated = GenerateObjectSet(GetParam().Shape);
    const std::string name = WriteSet(dir, "orig", generated);
    const std::vector<Bytes> original = SetFiles(dir, "orig");

    ObjectSet set;
    SampleToInfoTable table{};
    SetError err;
    ASSERT_TRUE(LoadObjectSet(name, set, table, err)) << err.Error.Description;
    // Loading sets the base path from the chosen name, which is the .was path minus its extension.
    EXPECT_EQ(set.BasePath, dir / "orig.");
    EXPECT_EQ(set.WasData, generated.WasData);
    EXPECT_EQ(set.SamData, generated.SamData);
    EXPECT_TRUE(set.SfxData == generated.SfxData);
    EXPECT_TRUE(set.WadData == generated.WadData);

    // Under a new base path, and over the one it came from.
    for (const std::string target : {"copy", "orig"}) {
        // A successful save moves the set's base path to the one it was saved under.
        ASSERT_TRUE(SaveObjectSet(dir / (target + ".was"), set, err)) << err.Error.Description;
        EXPECT_EQ(set.BasePath, dir / (target + "."));
        // Both saves must reproduce the original five files byte for byte.
        EXPECT_EQ(SetFiles(dir, target), original) << target;
    }
    // Ten names are five originals and five copies; a leftover temporary file would raise the
    // count.
    EXPECT_EQ(dir.Names().size(), 10u) << "no temporary file is left behind";
}

INSTANTIATE_TEST_SUITE_P(Shapes, SetRoundTrip, testing::ValuesIn(Shapes()), ShapeName);

TEST(SetRoundTrip, SavingOverALongerFileLeavesNoOldBytes) {
    TempDir dir;
    SetShape big;
    big.Moveables = 40;
    big.CompanionBytes = 500;
    WriteSet(dir, "set", GenerateObjectSet(big));
    SetShape small;
    small.CompanionBytes = 3;
    ObjectSet set = GenerateObjectSet(small);
    SetError err;
    // The small set is saved over files written from a much larger one, so each file must end
    // where the new content ends.
    ASSERT_TRUE(SaveObjectSet(dir / "set.was", set, err)) << err.Error.Description;
    for (const Member m : kMembers) {
        EXPECT_EQ(FileBytes(dir / (std::string("set.") + MemberExtension(m))),
                  SerializeMember(set, m));
    }
}

struct BasePathCase {
    const char* Name;
    const char* Expected;
};

class BasePathRule : public testing::TestWithParam<BasePathCase> {};

TEST_P(BasePathRule, DropsTheLastThreeCharacters) {
    // BasePathFromName always removes the last three characters, whether they are an extension or
    // not: "tut1" becomes "t" and "abc" becomes empty.
    EXPECT_EQ(BasePathFromName(GetParam().Name), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Names, BasePathRule,
                         testing::Values(BasePathCase{"C:\\sets\\tut1.was", "C:\\sets\\tut1."},
                                         BasePathCase{"C:\\sets\\tut1.abc", "C:\\sets\\tut1."},
                                         BasePathCase{"C:\\sets\\tut1", "C:\\sets\\t"},
                                         BasePathCase{"/sets/TR4 color.was", "/sets/TR4 color."},
                                         BasePathCase{"abc", ""}));

TEST(BasePathRule, MemberPathsFollowTheBasePathWithoutAnExtension) {
    TempDir dir;
    // A set chosen as dir/tut1 has the base path dir/t and the members dir/twas, dir/tswd, ...
    const ObjectSet generated = GenerateObjectSet(SetShape{});
    FileError ferr;
    // Writes dir/twas, dir/tswd and the rest, the files that loading dir/tut1 must find.
    ASSERT_TRUE(WriteGeneratedSet(generated, dir / "t", ferr)) << ferr.Description;
    ObjectSet set;
    SampleToInfoTable table{};
    SetError err;
    ASSERT_TRUE(LoadObjectSet(dir / "tut1", set, table, err)) << err.Error.Description;
    EXPECT_EQ(set.BasePath, dir / "t");
    // Index 0 holds the .was path and index 4 the .wad path.
    EXPECT_EQ(set.MemberPaths[0], dir / "twas");
    EXPECT_EQ(set.MemberPaths[4], dir / "twad");
}

TEST(BasePathRule, NamesTooShortForABasePathFailWithoutTouchingAnything) {
    for (const std::string name : {"", "a", "ab"}) {
        // Even an empty name must not throw.
        EXPECT_NO_THROW(BasePathFromName(name));
        ObjectSet set = GenerateObjectSet(SetShape{});
        const ObjectSet before = set;
        SampleToInfoTable table{};
        SetError err;
        EXPECT_FALSE(LoadObjectSet(name, set, table, err)) << "'" << name << "'";
        EXPECT_FALSE(err.Error.Description.empty());
        // Saving with a name this short must also fail, and neither call may change the set.
        EXPECT_FALSE(SaveObjectSet(name, set, err)) << "'" << name << "'";
        EXPECT_TRUE(SameSet(set, before));
    }
}

TEST(MemberCase, ASetWithMembersOfMixedCaseOpensAndSavesOverTheSameFiles) {
    TempDir dir;
    const ObjectSet generated = GenerateObjectSet(SetShape{});
    const std::vector<std::string> names{"Catacomb.WAS", "Catacomb.SWD", "catacomb.sam",
                                         "catacomb.sfx", "Catacomb.WAD"};
    for (size_t i = 0; i < kMembers.size(); ++i) {
        // The members are written under the mixed-case names, with no lower-case copies alongside
        // them.
        PutFile(dir / names[i], SerializeMember(generated, kMembers[i]));
    }

    ObjectSet set;
    SampleToInfoTable table{};
    SetError err;
    ASSERT_TRUE(LoadObjectSet(dir / "Catacomb.WAS", set, table, err)) << err.Error.Description;
    EXPECT_TRUE(set.WadData == generated.WadData);
    // The recorded member paths are the names actually found, with their case, not names rebuilt
    // from the base path.
    for (size_t i = 0; i < kMembers.size(); ++i) EXPECT_EQ(set.MemberPaths[i], dir / names[i]);

    // Saving a different set over it rewrites the five files that are there, and no others.
    SetShape other;
    other.Seed = 99;
    ObjectSet replacement = GenerateObjectSet(other);
    ASSERT_TRUE(SaveObjectSet(dir / "Catacomb.WAS", replacement, err)) << err.Error.Description;
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    // Names come back sorted; an unchanged list shows no new lower-case files appeared beside the
    // existing ones.
    EXPECT_EQ(dir.Names(), sorted);
    for (size_t i = 0; i < kMembers.size(); ++i) {
        // Each existing file now holds the replacement's bytes.
        EXPECT_EQ(FileBytes(dir / names[i]), SerializeMember(replacement, kMembers[i]));
    }
}

TEST(MemberCase, NewFilesGetLowerCaseExtensions) {
    TempDir dir;
    ObjectSet set = GenerateObjectSet(SetShape{});
    SetError err;
    ASSERT_TRUE(SaveObjectSet(dir / "New.WAS", set, err)) << err.Error.Description;
    // The chosen stem keeps its case while the new files get lower-case extensions.
    EXPECT_EQ(dir.Names(),
              (std::vector<std::string>{"New.sam", "New.sfx", "New.swd", "New.wad", "New.was"}));
}

// What a member can do wrong: be missing, be cut short, carry a bad count.
struct BrokenMember {
    // Used as the test name.
    const char* Name;
    Member Which;
    // Breaks the named member file of an otherwise valid set.
    std::function<void(const std::string& path)> Break;
    int32_t WadNumber;  // expected error number for the .wad cases, 0 otherwise
};

void Remove(const std::string& path) {
    fs::remove(path);
}
// The file is cut only when longer than n; a shorter file is written back unchanged.
void CutTo(const std::string& path, size_t n) {
    Bytes b = FileBytes(path);
    b.resize(std::min(b.size(), n));
    PutFile(path, b);
}

std::vector<BrokenMember> BrokenMembers() {
    return {
        {"WasMissing", Member::Was, Remove, 0},
        {"SwdMissing", Member::Swd, Remove, 0},
        {"SamIsAFolder", Member::Sam,
         [](const std::string& p) {
             // A folder in the file's place makes the member exist by name but fail to be read.
             fs::remove(p);
             fs::create_directory(p);
         },
         0},
        {"SfxMissing", Member::Sfx, Remove, 0},
        {"SfxCut", Member::Sfx, [](const std::string& p) { CutTo(p, 745); }, 0},
        {"SfxNegativeCount", Member::Sfx,
         [](const std::string& p) { PutFile(p, WithI32At(FileBytes(p), 740, -1)); }, 0},
        {"WadMissing", Member::Wad, Remove, kErrorCannotOpen},
        {"WadCut", Member::Wad, [](const std::string& p) { CutTo(p, 1000); }, kErrorTruncated},
        {"WadNegativeAnimations", Member::Wad,
         [](const std::string& p) {
             Bytes b = FileBytes(p);
             WadObjectSet s;
             FileError e;
             // The file is parsed first only to find the NumAnimations offset in its layout; that
             // offset then receives -5.
             ASSERT_TRUE(ParseWAD(SpanOf(b), s, e));
             PutFile(p, WithI32At(b, FieldNamed(WadLayout(s), "NumAnimations").Offset, -5));
         },
         kErrorOutOfRange},
    };
}

// Lets gtest print a parameter by its name.
void PrintTo(const BrokenMember& c, std::ostream* os) {
    *os << c.Name;
}

class AllOrNothingLoad : public testing::TestWithParam<BrokenMember> {};

// A failing member leaves the loaded set and SampleToInfo exactly as they were, and the error
// names the member's file; for the .wad it carries a number and a description.
TEST_P(AllOrNothingLoad, AFailingMemberChangesNothing) {
    const BrokenMember& c = GetParam();
    TempDir dir;
    ObjectSet set;
    SampleToInfoTable table{};
    SetError err;
    // A valid set is loaded first, so there is a non-empty state for the failed load to disturb.
    ASSERT_TRUE(
        LoadObjectSet(WriteSet(dir, "first", GenerateObjectSet(SetShape{})), set, table, err));
    const ObjectSet before = set;
    const SampleToInfoTable tableBefore = table;

    // The second set's sound infos cover other samples, so a premature fill would show.
    SetShape other;
    other.Seed = 5;
    // A different seed and a larger sound-info count make the second set differ from the first, as
    // the check on the table needs.
    other.SoundInfos = 90;
    const std::string name = WriteSet(dir, "second", GenerateObjectSet(other));
    const std::string member = dir / (std::string("second.") + MemberExtension(c.Which));
    // Only this one member is broken; the other four files are valid.
    c.Break(member);

    ASSERT_FALSE(LoadObjectSet(name, set, table, err));
    EXPECT_TRUE(SameSet(set, before));
    EXPECT_EQ(table, tableBefore);
    // The error names the failing member and its file path.
    EXPECT_EQ(err.Which, c.Which);
    EXPECT_EQ(err.Error.File, member);
    EXPECT_FALSE(err.Error.Description.empty());
    if (c.WadNumber != 0) {
        // Only the .wad cases have an expected error number.
        EXPECT_EQ(err.Error.Number, c.WadNumber) << err.Error.Description;
    }
}

INSTANTIATE_TEST_SUITE_P(Members, AllOrNothingLoad, testing::ValuesIn(BrokenMembers()),
                         [](const testing::TestParamInfo<BrokenMember>& i) {
                             // Each instance is named after its case.
                             return i.param.Name;
                         });

// Sound infos with the given first samples and sample counts.
SfxSoundSet InfosCovering(const std::vector<std::pair<int16_t, int>>& ranges) {
    SfxSoundSet sfx;
    for (const auto& [first, count] : ranges) {
        SfxSoundInfo info;
        info.SetFirstSample(first);
        // The sample count goes into the flags above the low two bits, so a count of 3 becomes 12.
        info.SetFlags(static_cast<uint8_t>(count << 2));
        sfx.SoundInfos.push_back(info);
    }
    // Keeps the count in step with the array, as the writers and checks expect.
    sfx.NumSoundInfos = static_cast<int32_t>(sfx.SoundInfos.size());
    return sfx;
}

TEST(SetLoad, ASecondLoadKeepsSampleToInfoEntriesItDoesNotCover) {
    TempDir dir;
    ObjectSet first = GenerateObjectSet(SetShape{});
    // Info i covers samples 3i to 3i+2, so after this load sample s maps to s / 3 for s up to 20.
    first.SfxData = InfosCovering({{0, 3}, {3, 3}, {6, 3}, {9, 3}, {12, 3}, {15, 3}, {18, 3}});
    ObjectSet second = GenerateObjectSet(SetShape{});
    // One info covering samples 0 to 9 is all the second load changes.
    second.SfxData = InfosCovering({{0, 10}});

    ObjectSet set;
    SampleToInfoTable table{};
    SetError err;
    ASSERT_TRUE(LoadObjectSet(WriteSet(dir, "first", first), set, table, err));
    ASSERT_TRUE(LoadObjectSet(WriteSet(dir, "second", second), set, table, err));
    // Samples 0 to 9 now map to the second set's only info, index 0.
    for (size_t s = 0; s <= 9; ++s) EXPECT_EQ(table[s], 0) << s;
    // Uncovered entries keep the first load's values: sample 10 still maps to 3 and sample 20 to
    // 6.
    for (size_t s = 10; s <= 20; ++s) EXPECT_EQ(table[s], static_cast<int32_t>(s / 3)) << s;
    // Sample 21 was never covered, so it keeps the table's initial zero.
    EXPECT_EQ(table[21], 0);
}

TEST(SetSave, MissingFolderOrAFileInPlaceOfTheFolderFailsNamingTheFile) {
    TempDir dir;
    PutFile(dir / "plain", Bytes{1, 2, 3});
    ObjectSet set = GenerateObjectSet(SetShape{});
    const ObjectSet before = set;
    // A folder that does not exist and a plain file standing where the folder should be must both
    // fail.
    for (const std::string& folder : {dir / "missing", dir / "plain"}) {
        SetError err;
        EXPECT_FALSE(SaveObjectSet(folder + "/x.was", set, err)) << folder;
        // The .was is named as the failing member.
        EXPECT_EQ(err.Which, Member::Was);
        EXPECT_EQ(err.Error.File, folder + "/x.was");
        EXPECT_FALSE(err.Error.Description.empty());
        EXPECT_TRUE(SameSet(set, before));
    }
    // The failed saves created nothing and left the plain file's bytes as they were.
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"plain"});
    EXPECT_EQ(FileBytes(dir / "plain"), (Bytes{1, 2, 3}));
}

#ifndef _WIN32
// Sets a file size limit for the process, as a full disk would stop writes; writes beyond it
// fail with EFBIG instead of raising SIGXFSZ.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        // The old limits are kept so the destructor can restore them.
        getrlimit(RLIMIT_FSIZE, &old_);
        // With SIGXFSZ ignored, a write past the limit returns an error instead of ending the
        // process.
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lim = old_;
        // Only the soft limit is lowered; the hard limit stays as it was, so the old soft limit
        // can be restored.
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FileSizeLimit() {
        // The limit is restored before the signal handler, so no write can exceed it while SIGXFSZ
        // is handled again.
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, previous_);
    }

  private:
    rlimit old_{};
    void (*previous_)(int) = nullptr;
};
#endif

TEST(SetSave, AWriteFailureLeavesEveryOldFileAsItWas) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no per-process file size limit to make a write fail";
#else
    TempDir dir;
    WriteSet(dir, "set", GenerateObjectSet(SetShape{}));
    const std::vector<Bytes> old = SetFiles(dir, "set");

    // The new .wad is larger than the limit; the other members fit under it.
    SetShape larger;
    larger.Seed = 8;
    // Many keyframe words per animation push the new .wad past 8192 bytes while the other members
    // stay under it.
    larger.KeyframeWordsPerAnim = 5000;
    ObjectSet set = GenerateObjectSet(larger);
    SetError err;
    bool saved = true;
    {
        // The limit holds only for the save; leaving the block restores it before the checks run.
        FileSizeLimit limit(8192);
        saved = SaveObjectSet(dir / "set.was", set, err);
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(err.Which, Member::Wad);
    EXPECT_EQ(err.Error.File, dir / "set.wad");
    EXPECT_FALSE(err.Error.Description.empty());
    // All five old files must be unchanged, the ones that would have fit as well, not only the
    // .wad.
    EXPECT_EQ(SetFiles(dir, "set"), old);
    EXPECT_EQ(dir.Names().size(), 5u) << "no temporary file is left behind";
#endif
}

class FailingSink : public ByteSink {
  public:
    explicit FailingSink(size_t allowed) : allowed_(allowed) {}
    // A write larger than what remains fails as a whole: with 10 allowed, writes of 4 and 4 pass
    // and a third write of 4 fails with 2 left.
    bool Write(const void*, size_t size) override {
        if (size > allowed_) return false;
        allowed_ -= size;
        return true;
    }

  private:
    size_t allowed_;
};

TEST(SetSave, WritersStopAtTheFirstSinkFailure) {
    const ObjectSet set = GenerateObjectSet(SetShape{});
    const size_t wadSize = SerializeMember(set, Member::Wad).size();
    const size_t sfxSize = SerializeMember(set, Member::Sfx).size();
    // No room at all, a few bytes and half the .wad each make the writer report failure.
    for (const size_t allowed : {size_t{0}, size_t{10}, wadSize / 2}) {
        FailingSink sink(allowed);
        EXPECT_FALSE(WriteWAD(sink, set.WadData)) << allowed;
    }
    FailingSink roomy(wadSize);
    // Exactly the serialized size is enough, so the writer writes no more than SerializeMember
    // gives.
    EXPECT_TRUE(WriteWAD(roomy, set.WadData));
    FailingSink shortSfx(sfxSize - 1);
    // One byte short of the .sfx size must already fail.
    EXPECT_FALSE(WriteSFX(shortSfx, set.SfxData));
}

TEST(SetSave, AFailedAtomicWriteKeepsTheOldFile) {
    TempDir dir;
    const std::string path = dir / "keep.wad";
    PutFile(path, Bytes{9, 8, 7});
    FileError err;
    // A writer that has written part of its content when its sink fails.
    const auto failing = [](ByteSink& sink) {
        const uint8_t part[4]{1, 2, 3, 4};
        // Some bytes are written before failure is reported, so a partly written temporary file
        // exists.
        sink.Write(part, sizeof part);
        return false;
    };
    // The file keeps its old three bytes, the error names the target path, and no temporary file
    // remains beside it.
    EXPECT_FALSE(WriteFileAtomically(path, failing, err));
    EXPECT_EQ(err.File, path);
    EXPECT_EQ(FileBytes(path), (Bytes{9, 8, 7}));
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"keep.wad"});
}

}  // namespace

TEST(SaveAsName, AppendsTheSetExtensionWhenMissing) {
    const struct {
        const char* Chosen;
        const char* Saved;
    } cases[] = {
        {"myset", "myset.was"},         {"myset.was", "myset.was"}, {"MySet.WAS", "MySet.WAS"},
        {"dir/a.Was", "dir/a.Was"},     {"set.was.bak", "set.was.bak.was"},
        {"was", "was.was"},             {"", ".was"},
    };
    // .was is appended unless the name already ends in it in any case: "set.was.bak" gets it,
    // "was" has no dot and gets it too, and an empty name becomes ".was".
    for (const auto& c : cases) EXPECT_EQ(SaveAsName(c.Chosen), c.Saved) << c.Chosen;
}
