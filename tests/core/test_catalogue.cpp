/*
 * Tests loading the object catalogue. The file has six sections, each an I32 Count followed by
 * length-prefixed names, and in sections 3 to 6 an I32 value after each name; an optional tagged
 * section of sound names may follow. Section 1 fills ObjectNames slot 3, which DisplayName shows.
 * Section 2 fills the mesh names, and sections 3 to 6 fill slots 2, 1, 0 and 4 together with their
 * values. Mesh and sound IDs that the file leaves out get generated names. Each image is built in
 * memory, written to a temporary TR4Objects.dat and loaded.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "test_registry_support.h"

namespace {

using regtest::FileText;
using regtest::PutText;
using regtest::TempDir;
namespace fs = std::filesystem;

// Four bytes of v, low byte first, built with shifts so that the image is the same on any host.
std::string I32(int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    return {static_cast<char>(u), static_cast<char>(u >> 8), static_cast<char>(u >> 16),
            static_cast<char>(u >> 24)};
}

// A name as the file stores it: its byte length as an I32, then the bytes, with no terminator.
std::string Name(const std::string& name) {
    return I32(static_cast<int32_t>(name.size())) + name;
}

// A section of count names, entry i named prefix + i; sections 3 to 6 carry value 1000 + i.
std::string Section(int32_t count, const std::string& prefix, bool withValues) {
    std::string out = I32(count);
    for (int32_t i = 0; i < count; ++i) {
        out += Name(prefix + std::to_string(i));
        if (withValues) out += I32(1000 + i);
    }
    return out;
}

// n sections with Count 0, the shortest valid form of each.
std::string EmptySections(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += I32(0);
    return out;
}

// Six sections: the first two of names, the last four of names and values.
std::string Image(const std::vector<std::string>& sections) {
    std::string out;
    for (const std::string& s : sections) out += s;
    return out;
}

struct Loaded {
    CatalogueResult Result;
    Catalogue Cat;
    std::string Detail;
};

// The file is named TR4Objects.dat so that error details carry that name. Result starts as Loaded
// only to be overwritten by the load.
Loaded LoadImage(const std::string& bytes) {
    TempDir dir;
    const std::string path = dir / "TR4Objects.dat";
    PutText(path, bytes);
    Loaded l{CatalogueResult::Loaded, Catalogue{}, ""};
    l.Result = LoadObjectIDs(path, l.Cat, l.Detail);
    return l;
}

// Mesh names from meshesFromFile up to kNumMeshNames read "Mesh N". Sound IDs 0 to 369 read
// "SoundID N", and entry 370 stays empty.
void ExpectGeneratedNames(const Catalogue& cat, int32_t meshesFromFile) {
    for (int i = meshesFromFile; i < kNumMeshNames; ++i) {
        EXPECT_EQ(cat.MeshNames[i], "Mesh " + std::to_string(i));
    }
    EXPECT_EQ(cat.SoundNames[0], "SoundID 0");
    EXPECT_EQ(cat.SoundNames[7], "SoundID 7");
    EXPECT_EQ(cat.SoundNames[369], "SoundID 369");
    EXPECT_EQ(cat.SoundNames[370], "");
}

// The third case shows that negative Counts outside section 2, even -2147483647, load as no
// entries; only INT32_MIN is refused, as the malformed-file test shows. Bytes after section 6 that
// do not start with the sound tag are ignored.
TEST(LoadObjectIDs, EmptyCatalogueGivesEmptyNamesAndGeneratedMeshAndSoundNames) {
    struct Case {
        const char* Name;
        std::string Bytes;
    };
    const std::vector<Case> cases{
        {"empty file", ""},
        {"six Counts of 0", EmptySections(6)},
        {"negative Counts outside section 2",
         I32(-1) + I32(0) + I32(-5) + I32(-2147483647) + I32(-1) + I32(-100)},
        {"trailing bytes after section 6", EmptySections(6) + "garbage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Loaded l = LoadImage(c.Bytes);
        ASSERT_EQ(l.Result, CatalogueResult::Loaded) << l.Detail;
        for (int id = 0; id < kNumObjectIDs; ++id) {
            for (int slot = 0; slot < kNameSlots; ++slot) {
                EXPECT_EQ(l.Cat.ObjectNames[id][slot], "");
                EXPECT_EQ(l.Cat.ObjectValues[id][slot], 0);
            }
        }
        ExpectGeneratedNames(l.Cat, 0);
    }
}

// Section 2 takes up to 81 names here; the names past the count keep their generated form.
TEST(LoadObjectIDs, MeshNamesComeFromTheFileUpToTheirCountThenAreFilled) {
    for (const int32_t count : {0, 1, 5, 80, 81}) {
        SCOPED_TRACE(count);
        const Loaded l = LoadImage(I32(0) + Section(count, "m", false) + EmptySections(4));
        ASSERT_EQ(l.Result, CatalogueResult::Loaded) << l.Detail;
        for (int i = 0; i < count; ++i) EXPECT_EQ(l.Cat.MeshNames[i], "m" + std::to_string(i));
        ExpectGeneratedNames(l.Cat, count);
    }
}

// Section 1 at its largest, 501 entries, reaches object 500. The non-ASCII bytes in section 3
// check that only a to z are raised to capitals.
TEST(LoadObjectIDs, EachSectionFillsItsOwnSlot) {
    const std::string bytes = Image({
        Section(501, "obj", false),
        Section(2, "mesh", false),
        I32(2) + Name("small letters 1") + I32(31) + Name("\xe9t\xe9") + I32(32),
        I32(1) + Name("small letters 4") + I32(-4),
        I32(1) + Name("small letters 5") + I32(INT32_MIN),
        I32(1) + Name("small letters 6") + I32(INT32_MAX),
    });
    const Loaded l = LoadImage(bytes);
    ASSERT_EQ(l.Result, CatalogueResult::Loaded) << l.Detail;
    const Catalogue& c = l.Cat;
    EXPECT_EQ(c.ObjectNames[0][3], "obj0");
    EXPECT_EQ(c.ObjectNames[500][3], "obj500");
    EXPECT_EQ(c.DisplayName(500), "obj500");
    EXPECT_EQ(c.MeshNames[1], "mesh1");
    EXPECT_EQ(c.MeshNames[2], "Mesh 2");
    // Section 3 in capitals (letters a to z; other bytes unchanged), the others as stored.
    EXPECT_EQ(c.ObjectNames[0][2], "SMALL LETTERS 1");
    EXPECT_EQ(c.ObjectNames[1][2], "\xe9T\xe9");
    EXPECT_EQ(c.ObjectNames[0][1], "small letters 4");
    EXPECT_EQ(c.ObjectNames[0][0], "small letters 5");
    EXPECT_EQ(c.ObjectNames[0][4], "small letters 6");
    EXPECT_EQ(c.ObjectValues[0][2], 31);
    EXPECT_EQ(c.ObjectValues[1][2], 32);
    EXPECT_EQ(c.ObjectValues[0][1], -4);
    EXPECT_EQ(c.ObjectValues[0][0], INT32_MIN);
    EXPECT_EQ(c.ObjectValues[0][4], INT32_MAX);
    EXPECT_EQ(c.ObjectValues[0][3], 0);  // slot 4 has no value in any section
    EXPECT_EQ(c.ObjectNames[1][1], "");  // beyond section 4's Count
}

// A Length of 0 or below reads as an empty name and consumes nothing after the length, which is
// why "next" still lands in object 1.
TEST(LoadObjectIDs, NamesAreRawBytes) {
    struct Case {
        const char* Name;
        std::string Entry;
        std::string Expected;
    };
    const std::vector<Case> cases{
        {"zero byte inside", Name(std::string("A\0B", 3)), std::string("A\0B", 3)},
        {"only a zero byte", Name(std::string(1, '\0')), std::string(1, '\0')},
        {"8-bit characters", Name("\x80\xff\xe4"), "\x80\xff\xe4"},
        {"Length 0", I32(0), ""},
        {"negative Length", I32(-3), ""},
        {"INT32_MIN Length", I32(INT32_MIN), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Loaded l = LoadImage(I32(2) + c.Entry + Name("next") + EmptySections(5));
        ASSERT_EQ(l.Result, CatalogueResult::Loaded) << l.Detail;
        EXPECT_EQ(l.Cat.DisplayName(0), c.Expected);
        EXPECT_EQ(l.Cat.DisplayName(1), "next");
    }
}

// Details begin with the file name and place the fault by section, entry and field. Sections 1 and
// 6 take at most 501 entries, and section 2 takes at most 81 and no negative Count. The loop puts
// an INT32_MIN Count into each section in turn, with zero Counts around it.
TEST(LoadObjectIDs, MalformedFilesAreReadErrors) {
    struct Case {
        std::string Name;
        std::string Bytes;
        std::string DetailPart;
    };
    std::vector<Case> cases{
        {"502 entries in section 1", Section(502, "o", false) + EmptySections(5),
         "section 1: Count 502"},
        {"82 entries in section 2", I32(0) + Section(82, "m", false) + EmptySections(4),
         "section 2: Count 82"},
        {"negative section 2 Count", I32(0) + I32(-1) + EmptySections(4), "section 2: Count -1"},
        {"502 entries in section 6", EmptySections(5) + Section(502, "o", true), "section 6"},
        {"Count larger than the file", I32(501) + Name("only one"), "section 1 entry 1"},
        {"name Length past the end", I32(1) + I32(INT32_MAX) + "abc", "section 1 entry 0 name"},
        {"value missing", EmptySections(2) + I32(1) + Name("x"), "section 3 entry 0 value"},
        {"five sections only", EmptySections(5), "section 6 Count"},
        {"Count cut short", std::string(3, '\0'), "section 1 Count at byte offset 0"},
    };
    for (int section = 0; section < 6; ++section) {
        cases.push_back({"INT32_MIN Count in section " + std::to_string(section + 1),
                         EmptySections(section) + I32(INT32_MIN) + EmptySections(5 - section),
                         "Count -2147483648"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Loaded l = LoadImage(c.Bytes);
        EXPECT_EQ(l.Result, CatalogueResult::ReadError);
        EXPECT_NE(l.Detail.find("TR4Objects.dat: "), std::string::npos) << l.Detail;
        EXPECT_NE(l.Detail.find(c.DetailPart), std::string::npos) << l.Detail;
    }
}

// Sound names follow section 6 behind their tag; IDs they leave out (and a catalogue without
// the tag, whatever bytes follow) keep the generated "SoundID N".
TEST(LoadObjectIDs, SoundNamesComeFromTheTaggedSectionAfterSection6) {
    // Subtracting one from sizeof drops the array's terminating zero, so the tag is written
    // without it.
    const std::string tag(kSoundNamesTag, sizeof(kSoundNamesTag) - 1);
    const std::string six = EmptySections(6);
    struct Case {
        const char* Name;
        std::string Bytes;
        CatalogueResult Result;
        std::vector<std::pair<int, std::string>> Expected;  // sound ID, SoundNames entry
    };
    // An empty name keeps its generated SoundID, as ID 1 shows. 370 names fill IDs 0 to 369 and
    // 371 are refused. Bytes that differ from the tag, or a tag cut short, leave every sound name
    // generated.
    const std::vector<Case> cases{
        {"three names", six + tag + I32(3) + Name("LARA_FEET") + Name("") + Name("LARA_NO"),
         CatalogueResult::Loaded,
         {{0, "LARA_FEET"}, {1, "SoundID 1"}, {2, "LARA_NO"}, {3, "SoundID 3"}, {370, ""}}},
        {"370 names", six + tag + Section(370, "S", false), CatalogueResult::Loaded,
         {{0, "S0"}, {369, "S369"}, {370, ""}}},
        {"other trailing bytes", six + std::string("SOUNDS\x02\x00", 8) + I32(1) + Name("X"),
         CatalogueResult::Loaded, {{0, "SoundID 0"}}},
        {"a tag cut short", six + tag.substr(0, 5), CatalogueResult::Loaded, {{0, "SoundID 0"}}},
        {"371 names", six + tag + Section(371, "S", false), CatalogueResult::ReadError, {}},
        {"names cut short", six + tag + I32(2) + Name("A"), CatalogueResult::ReadError, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Loaded l = LoadImage(c.Bytes);
        ASSERT_EQ(l.Result, c.Result) << l.Detail;
        // A refused case must place its fault in section 7.
        if (c.Result != CatalogueResult::Loaded) {
            EXPECT_NE(l.Detail.find("section 7"), std::string::npos) << l.Detail;
            continue;
        }
        for (const auto& [id, name] : c.Expected)
            EXPECT_EQ(l.Cat.SoundNames[static_cast<size_t>(id)], name) << id;
    }
}

// The file ends right after section 6, so every prefix from 1 byte up to one byte short of the
// whole must fail. A cut at 0 is left out because an empty file loads.
TEST(LoadObjectIDs, AFileCutAnywhereBeforeItsEndIsAReadError) {
    const std::string whole =
        Image({Section(2, "o", false), Section(1, "m", false), Section(1, "a", true),
               Section(1, "b", true), Section(1, "c", true), Section(2, "d", true)});
    ASSERT_EQ(LoadImage(whole).Result, CatalogueResult::Loaded);
    for (size_t cut = 1; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        const Loaded l = LoadImage(whole.substr(0, cut));
        EXPECT_EQ(l.Result, CatalogueResult::ReadError);
        EXPECT_NE(l.Detail.find("at byte offset"), std::string::npos) << l.Detail;
    }
}

// The bad file has a section 2 Count of -1. A path inside a missing folder, and a path that names
// a folder, both give CantFind. None of the three failures changes what the good load filled in.
TEST(LoadObjectIDs, AFailedLoadLeavesTheCatalogueAsItWas) {
    TempDir dir;
    const std::string good = dir / "good.dat";
    const std::string bad = dir / "bad.dat";
    PutText(good, Section(3, "kept", false) + EmptySections(5));
    PutText(bad, Section(2, "new", false) + I32(-1) + EmptySections(4));
    Catalogue cat;
    ASSERT_EQ(LoadObjectIDs(good, cat), CatalogueResult::Loaded);
    const Catalogue before = cat;
    EXPECT_EQ(LoadObjectIDs(bad, cat), CatalogueResult::ReadError);
    EXPECT_EQ(LoadObjectIDs(dir / "no such folder/x.dat", cat), CatalogueResult::CantFind);
    EXPECT_EQ(LoadObjectIDs(dir.Path().string(), cat), CatalogueResult::CantFind);
    EXPECT_EQ(cat.ObjectNames, before.ObjectNames);
    EXPECT_EQ(cat.MeshNames, before.MeshNames);
    EXPECT_EQ(cat.SoundNames, before.SoundNames);
}

// A missing file inside an existing folder is created with zero bytes and then loads as empty.
TEST(LoadObjectIDs, AMissingFileIsCreatedEmptyAndLoads) {
    TempDir dir;
    const std::string path = dir / "TR4Objects.dat";
    Catalogue cat;
    ASSERT_EQ(LoadObjectIDs(path, cat), CatalogueResult::Loaded);
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(fs::file_size(path), 0u);
    ExpectGeneratedNames(cat, 0);
}

TEST(LoadObjectIDs, FailuresMapToTheirMessages) {
    EXPECT_STREQ(CatalogueMessage(CatalogueResult::CantFind),
                 "LoadObjectIDs -> Can't find TR4Objects.dat");
    EXPECT_STREQ(CatalogueMessage(CatalogueResult::ReadError), "Error reading TR4Objects.dat");
    EXPECT_STREQ(CatalogueMessage(CatalogueResult::Loaded), "");
    EXPECT_STREQ(kCatalogueErrorTitle, "Droskel error");
}

// IDs past 500 or below zero, however large, give an empty name.
TEST(Catalogue, DisplayNameOutsideTheTableIsEmpty) {
    Catalogue cat;
    cat.ObjectNames[500][3] = "last";
    EXPECT_EQ(cat.DisplayName(500), "last");
    EXPECT_EQ(cat.DisplayName(501), "");
    EXPECT_EQ(cat.DisplayName(-1), "");
    EXPECT_EQ(cat.DisplayName(INT64_MIN), "");
}

// The setting is read up to its first zero byte. If what remains is empty, or Err in any letter
// case, the result is TR4Objects.dat in the program folder. A / is added when the folder does not
// end in a separator, and nothing is added when the folder is empty. Anything else, including Errr
// or a leading space, is taken as the path itself.
TEST(CataloguePath, EmptyOrUnreadableSettingMeansTheProgramFolder) {
    struct Case {
        std::string Setting;
        std::string Folder;
        std::string Expected;
    };
    const std::vector<Case> cases{
        {"", "/opt/tessivane/bin/", "/opt/tessivane/bin/TR4Objects.dat"},
        {"Err", "/opt/t/", "/opt/t/TR4Objects.dat"},
        {"err", "/opt/t/", "/opt/t/TR4Objects.dat"},
        {"ERR", "/opt/t/", "/opt/t/TR4Objects.dat"},
        {"eRr", "/opt/t/", "/opt/t/TR4Objects.dat"},
        {std::string("\0", 1), "/opt/t/", "/opt/t/TR4Objects.dat"},
        {std::string("Err\0", 4), "/opt/t/", "/opt/t/TR4Objects.dat"},
        {"", "/opt/t", "/opt/t/TR4Objects.dat"},
        {"", "C:\\Tessivane\\", "C:\\Tessivane\\TR4Objects.dat"},
        {"", "", "TR4Objects.dat"},
        {"/data/cat.dat", "/opt/t/", "/data/cat.dat"},
        {std::string("C:\\cat.dat\0junk", 15), "/opt/t/", "C:\\cat.dat"},
        {"Errr", "/opt/t/", "Errr"},
        {" Err", "/opt/t/", " Err"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CataloguePath(c.Setting, c.Folder), c.Expected) << "setting " << c.Setting;
    }
}

// The unreadable setting used to be taken as a file called Err in the current folder.
TEST(CataloguePath, UnreadableSettingLoadsBesideTheProgramAndCreatesNoErrFile) {
    // The empty current folder shows whether a file named Err appears. The old current folder is
    // restored before any expectation, so that a failure cannot leave the process inside a
    // temporary folder.
    TempDir program;
    TempDir current;
    const fs::path oldCurrent = fs::current_path();
    fs::current_path(current.Path());
    PutText(program / "TR4Objects.dat", Section(1, "BESIDE", false) + EmptySections(5));
    Catalogue cat;
    const CatalogueResult result =
        LoadObjectIDs(CataloguePath("Err", program.Path().string() + "/"), cat);
    fs::current_path(oldCurrent);
    EXPECT_EQ(result, CatalogueResult::Loaded);
    EXPECT_EQ(cat.DisplayName(0), "BESIDE0");
    EXPECT_TRUE(current.Names().empty());
}

TEST(BuiltCatalogue, NamesTheTR4Slots) {
    // TESSIVANE_BUILT_CATALOGUE is a path fixed at compile time. The file's text is read before
    // and after the load to show that loading does not rewrite an existing catalogue.
    const std::string path = TESSIVANE_BUILT_CATALOGUE;
    const std::string before = FileText(path);
    Catalogue cat;
    std::string detail;
    ASSERT_EQ(LoadObjectIDs(path, cat, detail), CatalogueResult::Loaded) << detail;
    EXPECT_EQ(cat.DisplayName(0), "LARA");
    EXPECT_EQ(cat.DisplayName(1), "PISTOLS_ANIM");
    EXPECT_EQ(cat.DisplayName(464), "MISC_SPRITE_SEQUENCES");
    EXPECT_EQ(cat.DisplayName(465), "");
    EXPECT_EQ(cat.ObjectNames[0][2], "");  // sections 2 to 6 are empty
    for (int i = 0; i < kNumMeshNames; ++i) EXPECT_EQ(cat.MeshNames[i], "Mesh " + std::to_string(i));
    EXPECT_EQ(cat.SoundNames[0], "LARA_FEET");
    EXPECT_EQ(cat.SoundNames[178], "DOG_FOOT_1");
    EXPECT_EQ(cat.SoundNames[370], "");
    for (int i = 0; i < kNumSoundNames - 1; ++i) EXPECT_FALSE(cat.SoundNames[i].empty()) << i;
    EXPECT_EQ(FileText(path), before);
}

}  // namespace
