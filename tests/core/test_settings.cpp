/*
 * Tests reading the program's settings from a registry store file written as a registry export,
 * through StoreFixture's Registry. The folder defaults are written back only when DestWADFolder
 * cannot be read. TRObjIDFile goes through a 255-byte reader, and its value decides the catalogue
 * path. The program's own values are written and read in the folders' key, and a value that is
 * missing reads as "Err".
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "settings/settings.h"
#include "test_registry_support.h"

namespace {

using regtest::FileText;
using regtest::PutText;
using regtest::StoreFixture;

constexpr const char* kHeader = "Windows Registry Editor Version 5.00\n\n";
// TRObjIDFile lives in this key, and the six folder values in the Plimsett key below it.
constexpr const char* kVarnholdSection = "[HKEY_LOCAL_MACHINE\\Software\\Varnhold]\n";
constexpr const char* kPlimsettSection = "[HKEY_LOCAL_MACHINE\\Software\\Varnhold\\Plimsett]\n";

std::string Value(const std::string& name, const std::string& text) {
    return "\"" + name + "\"=\"" + text + "\"\n";
}

// The six folder values as stored with a terminating zero, except those named in skip.
std::string Folders(const std::vector<std::string>& skip, const std::string& text) {
    std::string out;
    for (const char* name : {"DestWADFolder", "SourceWADFolder", "ObjectsFolder", "TextureFolder",
                             "LevelFolder", "Tomb5Folder"}) {
        bool skipped = false;
        // A skipped name has to match exactly, so each value named in skip is left out of the
        // file.
        for (const std::string& s : skip) skipped = skipped || s == name;
        if (!skipped) out += Value(name, text);
    }
    return out;
}

std::vector<std::string> Fields(const Settings& s) {
    // Kept in the same order as each case's Expected: the six folders, then TRObjIDFile.
    return {s.DestWADFolder, s.SourceWADFolder, s.ObjectsFolder, s.TextureFolder,
            s.LevelFolder,   s.Tomb5Folder,     s.TRObjIDFile};
}

const std::string kE = std::string("E:\\\0", 4);  // "E:\\" in a file, read with its zero

TEST(LoadSettings, WritesTheDefaultsOnlyWhenDestWADFolderCannotBeRead) {
    struct Case {
        const char* Name;
        std::optional<std::string> Store;  // nullopt: no store file
        std::vector<std::string> Expected;
        bool Written;
    };
    const std::vector<std::string> defaults{"C:\\", "C:\\", "C:\\", "C:\\", "C:\\", "D:\\", "Err"};
    // Only DestWADFolder decides the write: with SourceWADFolder missing, it reads "Err" and
    // nothing is written. The uppercase section name in the last case is still read as the same
    // key.
    const std::vector<Case> cases{
        {"first run", std::nullopt, defaults, true},
        {"empty store file", std::string(), defaults, true},
        {"catalogue setting only",
         std::string(kHeader) + kVarnholdSection + Value("TRObjIDFile", "cat.dat"),
         {"C:\\", "C:\\", "C:\\", "C:\\", "C:\\", "D:\\", "cat.dat"},
         true},
        {"DestWADFolder missing: all six written again",
         std::string(kHeader) + kPlimsettSection + Folders({"DestWADFolder"}, "E:\\\\"), defaults,
         true},
        {"DestWADFolder holds the text err",
         std::string(kHeader) + kPlimsettSection + "\"DestWADFolder\"=hex(1):45,52,52\n" +
             Folders({"DestWADFolder"}, "E:\\\\"),
         defaults, true},
        {"SourceWADFolder missing: nothing written",
         std::string(kHeader) + kPlimsettSection + Folders({"SourceWADFolder"}, "E:\\\\"),
         {kE, "Err", kE, kE, kE, kE, "Err"},
         false},
        {"every value present",
         std::string(kHeader) + kVarnholdSection + Value("TRObjIDFile", "C:\\\\TR4Objects.dat") +
             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\VARNHOLD\\PLIMSETT]\n" + Folders({}, "E:\\\\"),
         {kE, kE, kE, kE, kE, kE, "C:\\TR4Objects.dat"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        StoreFixture f;
        // A nullopt Store leaves no file at all, while an empty string leaves an empty file; both
        // count as a first run.
        if (c.Store) PutText(f.Path, *c.Store);
        const Settings s = LoadSettings(f.Reg);
        EXPECT_EQ(Fields(s), c.Expected);
        EXPECT_TRUE(f.Messages.empty());
        if (c.Written) {
            // The defaults are written as hex(1) values, so finding the Tomb5Folder line shows
            // that the write took place.
            EXPECT_NE(FileText(f.Path).find("\"Tomb5Folder\"=hex(1):44,3a,5c\n"),
                      std::string::npos);
        } else {
            // Without a write, the store file stays exactly as it was put.
            EXPECT_EQ(FileText(f.Path), *c.Store);
        }
        // The next start finds the defaults and writes nothing.
        const std::string after = FileText(f.Path);
        // A second load reads the same fields and leaves the file unchanged.
        EXPECT_EQ(Fields(LoadSettings(f.Reg)), c.Expected);
        EXPECT_EQ(FileText(f.Path), after);
    }
}

// TRObjIDFile is read with the 255-byte reader; what cannot be read leads the catalogue to the
// program's own folder.
TEST(LoadSettings, CatalogueSettingAndTheCataloguePathItGives) {
    struct Case {
        const char* Name;
        std::optional<std::string> Stored;  // the value's line, nullopt: no value
        std::string Expected;
        std::string Path;
    };
    const std::string a254(254, 'a');
    // These sit on the reader's 255-byte limit: 254 characters are read whole, while 255 read as
    // "Err".
    const std::string a255(255, 'a');
    const std::vector<Case> cases{
        {"absent", std::nullopt, "Err", "/prog/TR4Objects.dat"},
        {"empty text", Value("TRObjIDFile", ""), "", "/prog/TR4Objects.dat"},
        {"empty data", std::string("\"TRObjIDFile\"=hex(1):\n"), "", "/prog/TR4Objects.dat"},
        {"the text Err", Value("TRObjIDFile", "ERR"), "ERR", "/prog/TR4Objects.dat"},
        {"254 characters", Value("TRObjIDFile", a254), a254, a254},
        {"255 characters", Value("TRObjIDFile", a255), "Err", "/prog/TR4Objects.dat"},
        {"path", Value("TRObjIDFile", "/data/TR4Objects.dat"), "/data/TR4Objects.dat",
         "/data/TR4Objects.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        StoreFixture f;
        // DestWADFolder is always present here, so no defaults are written and only TRObjIDFile
        // varies.
        PutText(f.Path, std::string(kHeader) + kVarnholdSection + c.Stored.value_or("") +
                            kPlimsettSection + Folders({}, "C:\\\\"));
        const Settings s = LoadSettings(f.Reg);
        EXPECT_EQ(s.TRObjIDFile, c.Expected);
        // "Err", "ERR" and empty text all fall back to the program folder plus TR4Objects.dat. Any
        // other text is used as the path itself.
        EXPECT_EQ(CataloguePath(s.TRObjIDFile, "/prog/"), c.Path);
    }
}

}  // namespace

// The program's own values: written into the folders' key (created when missing) and read back
// as stored; a missing one reads as "Err".
TEST(ProgramValues, WriteCreatesTheKeyAndReadGivesTheValue) {
    StoreFixture f;
    Registry& reg = f.Reg;
    EXPECT_EQ(ReadProgramValue(reg, "LinksFollow"), "Err");
    WriteProgramValue(reg, "LinksFollow", "1");
    // The value name is matched without regard to case.
    EXPECT_EQ(ReadProgramValue(reg, "linksfollow"), "1");
    WriteProgramValue(reg, "LinksFollow", "0");
    EXPECT_EQ(ReadProgramValue(reg, "LinksFollow"), "0");
    // The first-run test still sees no DestWADFolder, so start-up writes its defaults as before.
    EXPECT_EQ(LoadSettings(reg).DestWADFolder, "C:\\");
    // Writing the defaults leaves the program value that was already stored in place.
    EXPECT_EQ(ReadProgramValue(reg, "LinksFollow"), "0");
}
