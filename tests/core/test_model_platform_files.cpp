// Files as each platform has them: names outside ASCII in every file the program reads or
// writes, exclusive creation of staged members, and (on Windows) a member another program holds
// open while a save replaces the set.

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "anim/transfer.h"
#include "anim/working.h"
#include "catalogue/catalogue.h"
#include "model/diskops.h"
#include "model/pathtext.h"
#include "settings/settings.h"
#include "test_model_support.h"

#ifdef _WIN32
#include <windows.h>
#endif

using namespace modeltest;

namespace {

ObjectSet SetWithSeed(uint32_t seed) {
    SetShape shape;
    shape.Seed = seed;
    return GenerateObjectSet(shape);
}

std::vector<Bytes> Members(const std::string& basePath) {
    std::vector<Bytes> files;
    for (const Member m : kMembers) files.push_back(FileBytes(basePath + MemberExtension(m)));
    return files;
}

std::vector<Bytes> Images(const ObjectSet& set) {
    std::vector<Bytes> images;
    for (const Member m : kMembers) images.push_back(SerializeMember(set, m));
    return images;
}

bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(PathFromUtf8(path), ec);
}

// A folder "Ünïcødé/水" in a fresh temporary folder.
struct UnicodeFolder {
    TempDir Dir;
    std::string Path = Dir /
                       "\xC3\x9Cn\xC3\xAF"
                       "c\xC3\xB8"
                       "d\xC3\xA9/\xE6\xB0\xB4";
    UnicodeFolder() { fs::create_directories(PathFromUtf8(Path)); }
};

TEST(UnicodePaths, ASetOpensAndSavesByteForByteUnderNamesOutsideAscii) {
    UnicodeFolder folder;
    const std::string base = folder.Path + "/\xE6\xB0\xB4 caf\xC3\xA9.";
    const ObjectSet generated = SetWithSeed(5);
    FileError writeErr;
    ASSERT_TRUE(WriteGeneratedSet(generated, base, writeErr)) << writeErr.Description;

    ObjectSet set;
    SampleToInfoTable table{};
    SetError err;
    ASSERT_TRUE(LoadObjectSet(base + "was", set, table, err)) << err.Error.Description;
    for (size_t i = 0; i < kMembers.size(); ++i) {
        EXPECT_EQ(set.MemberPaths[i], base + MemberExtension(kMembers[i]));
    }
    const std::string copy = folder.Path + "/\xC3\x9Cn\xC3\xAF.";
    ASSERT_TRUE(SaveObjectSet(copy + "was", set, err)) << err.Error.Description;
    EXPECT_EQ(Members(copy), Members(base));
    EXPECT_EQ(Members(copy), Images(generated));

    // A failure names the file as it was given.
    const std::string missing = folder.Path + "/\xE6\xB0\xB4 missing.was";
    EXPECT_FALSE(LoadObjectSet(missing, set, table, err));
    EXPECT_EQ(err.Error.File, missing);
}

// A name in 8-bit code page bytes (not UTF-8), as another program may have stored one in the
// settings, still names a file: raw bytes on POSIX systems, code page text on Windows.
TEST(UnicodePaths, ANameThatIsNotUtf8StillNamesAFile) {
    TempDir dir;
    const std::string base = dir / "caf\xE9 \x80.";
    FileError writeErr;
    ASSERT_TRUE(WriteGeneratedSet(SetWithSeed(6), base, writeErr)) << writeErr.Description;
    ObjectSet set;
    SampleToInfoTable table{};
    SetError err;
    EXPECT_TRUE(LoadObjectSet(base + "was", set, table, err)) << err.Error.Description;
    EXPECT_EQ(dir.Names().size(), 5u);
}

TEST(UnicodePaths, CatalogueTransferFileAndSettingsFileUnderNamesOutsideAscii) {
    UnicodeFolder folder;
    const std::string programFolder = folder.Path + "/";
    PutFile(programFolder + "TR4Objects.dat", FileBytes(TESSIVANE_BUILT_CATALOGUE));
    Catalogue cat;
    std::string detail;
    EXPECT_EQ(LoadObjectIDs(CataloguePath("Err", programFolder), cat, detail),
              CatalogueResult::Loaded)
        << detail;
    EXPECT_EQ(cat.ObjectNames[0][3], "LARA");

    WorkAnimation anim;
    anim.KeyframeWordCount = 3;
    anim.FrameCount = 2;
    anim.KeyframeWords = {1, -2, 3};
    anim.Animation.SetStateID(7);
    const std::string trl = folder.Path + "/\xC3\xA9lan \xE6\xB0\xB4.trl";
    FileError err;
    ASSERT_TRUE(WriteTransferFile(trl, anim, err)) << err.Description;
    WorkAnimation back;
    ASSERT_TRUE(ReadTransferFile(trl, back, err)) << err.Description;
    EXPECT_EQ(back, anim);

    const std::string store = folder.Path + "/r\xC3\xA9glages/registry.reg";
    const auto file = OpenFileRegistryStore(store, false);
    Registry reg{*file, [](const std::string&) {}};
    LoadSettings(reg);
    EXPECT_TRUE(Exists(store));
    EXPECT_EQ(LoadSettings(reg).Tomb5Folder, "D:\\");
}

// A staged member is created only where no file of its name exists: another file that took the
// name first fails the save and keeps its bytes, and the old set stays whole.
TEST(StagedMembers, AreCreatedOnlyWhereNoFileOfThatNameExists) {
    TempDir dir;
    FileError writeErr;
    ASSERT_TRUE(WriteGeneratedSet(SetWithSeed(1), dir / "set.", writeErr));
    const std::vector<Bytes> old = Members(dir / "set.");

    const Bytes squatter{'m', 'i', 'n', 'e'};
    std::string taken;
    SaveOptions options;
    options.BeforeStep = [&](DiskStep step, const std::string& path) {
        if (step == DiskStep::Create && taken.empty() && path.find(".wad.") != std::string::npos) {
            taken = path;
            PutFile(path, squatter);
        }
        return 0;
    };
    ObjectSet set = SetWithSeed(2);
    SetError err;
    const bool saved = SaveObjectSet(dir / "set.was", set, err, nullptr, options);

    ASSERT_FALSE(taken.empty()) << "the save staged no .wad";
    EXPECT_FALSE(saved);
    EXPECT_EQ(err.Which, Member::Wad);
    EXPECT_EQ(err.Error.Number, EEXIST) << err.Error.Description;
    EXPECT_EQ(FileBytes(taken), squatter);
    EXPECT_EQ(Members(dir / "set."), old);

    int number = 0;
    EXPECT_EQ(CreateNewFile(taken, number), nullptr);
    EXPECT_EQ(number, EEXIST);
    EXPECT_EQ(FileBytes(taken), squatter);
}

#ifdef _WIN32
// Another program that opened a member without letting others delete or rename it (as most
// Windows programs open files) keeps the save from replacing it: the save fails, names that
// member, and the old set is on disk whole.
TEST(HeldMember, ASaveThatCannotReplaceAnOpenMemberLeavesTheOldSetWhole) {
    TempDir dir;
    FileError writeErr;
    ASSERT_TRUE(WriteGeneratedSet(SetWithSeed(1), dir / "set.", writeErr));
    const std::vector<Bytes> old = Members(dir / "set.");

    for (const Member held : {Member::Was, Member::Sfx, Member::Wad}) {
        SCOPED_TRACE(MemberExtension(held));
        const std::string path = (dir / "set.") + MemberExtension(held);
        const HANDLE h = CreateFileW(PathFromUtf8(path).c_str(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        ObjectSet set = SetWithSeed(2);
        SetError err;
        const bool saved = SaveObjectSet(dir / "set.was", set, err);
        CloseHandle(h);
        EXPECT_FALSE(saved);
        EXPECT_EQ(err.Error.File, path) << err.Error.Description;
        EXPECT_EQ(Members(dir / "set."), old);
        EXPECT_EQ(dir.Names().size(), 5u) << "nothing is left beside the set";
    }

    ObjectSet set = SetWithSeed(2);
    SetError err;
    EXPECT_TRUE(SaveObjectSet(dir / "set.was", set, err)) << err.Error.Description;
    EXPECT_EQ(Members(dir / "set."), Images(set));
}
#endif

}  // namespace
