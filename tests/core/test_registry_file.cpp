// The file store: its text format, what it accepts from a user's hand, and how it keeps a file
// it cannot parse.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/registry.h"
#include "settings/settings.h"
#include "test_registry_support.h"

namespace {

namespace fs = std::filesystem;
using regtest::FileText;
using regtest::kHklmKey;
using regtest::kPlimsett;
using regtest::PutText;
using regtest::ScopedEnv;
using regtest::StoreFixture;
using regtest::TempDir;

constexpr const char* kHeader = "Windows Registry Editor Version 5.00\n\n";
constexpr const char* kPlimsettSub = "Software\\Varnhold\\Plimsett";

std::string Utf16(const std::string& text) {
    std::string out = "\xFF\xFE";
    for (const char c : text) {
        out += c;
        out += '\0';
    }
    return out;
}

std::string Crlf(const std::string& text) {
    std::string out;
    for (const char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

TEST(FileRegistryStore, FirstRunWritesTheExportFormat) {
    StoreFixture f;
    LoadSettings(f.Reg);
    EXPECT_EQ(FileText(f.Path), std::string(kHeader) +
                                    "[HKEY_LOCAL_MACHINE\\software]\n\n"
                                    "[HKEY_LOCAL_MACHINE\\software\\Varnhold]\n\n"
                                    "[HKEY_LOCAL_MACHINE\\software\\Varnhold\\Plimsett]\n"
                                    "\"DestWADFolder\"=hex(1):43,3a,5c\n"
                                    "\"SourceWADFolder\"=hex(1):43,3a,5c\n"
                                    "\"ObjectsFolder\"=hex(1):43,3a,5c\n"
                                    "\"TextureFolder\"=hex(1):43,3a,5c\n"
                                    "\"LevelFolder\"=hex(1):43,3a,5c\n"
                                    "\"Tomb5Folder\"=hex(1):44,3a,5c\n\n");
    // Only the store file is left in its folder: no temporary files.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(fs::path(f.Path).parent_path())) {
        names.push_back(e.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"registry.reg"});
}

// Every byte comes back exactly, whichever form the value is written in.
TEST(FileRegistryStore, ValuesRoundTripByteForByte) {
    std::string allBytes;
    for (int b = 0; b < 256; ++b) allBytes += static_cast<char>(b);
    struct Case {
        const char* Name;
        std::string ValueName;
        uint32_t Type;
        std::string Data;
        std::string Line;
    };
    const std::vector<Case> cases{
        {"text with one zero", "Dir", REG_SZ, std::string("C:\\\"q\"\0", 7),
         "\"Dir\"=\"C:\\\\\\\"q\\\"\"\n"},
        {"text without zero", "Dir", REG_SZ, "C:\\", "\"Dir\"=hex(1):43,3a,5c\n"},
        {"two zeros", "Dir", REG_SZ, std::string("a\0\0", 3), "\"Dir\"=hex(1):61,00,00\n"},
        {"8-bit text", "Dir", REG_SZ, std::string("\xe4\0", 2), "\"Dir\"=hex(1):e4,00\n"},
        {"line feed in text", "Dir", REG_SZ, std::string("a\nb\0", 4),
         "\"Dir\"=hex(1):61,0a,62,00\n"},
        {"empty", "Dir", REG_SZ, "", "\"Dir\"=hex(1):\n"},
        {"every byte", "All", REG_SZ, allBytes, ""},
        {"binary", "Bin", 3, std::string("\x01\xff", 2), "\"Bin\"=hex:01,ff\n"},
        {"dword", "Num", 4, std::string("\x02\x01\0\0", 4), "\"Num\"=dword:00000102\n"},
        {"other type", "Multi", 7, std::string("a\0\0", 3), "\"Multi\"=hex(7):61,00,00\n"},
        {"quoted name", "a\"b\\c", REG_SZ, std::string("x\0", 2), "\"a\\\"b\\\\c\"=\"x\"\n"},
        {"default value", "", REG_SZ, std::string("x\0", 2), "@=\"x\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        StoreFixture f;
        ASSERT_TRUE(f.File->CreateKey(kHklmKey, kPlimsettSub));
        ASSERT_TRUE(f.File->SetValue(kHklmKey, kPlimsettSub, c.ValueName, c.Type, c.Data));
        EXPECT_EQ(f.File->QueryValue(kHklmKey, kPlimsettSub, c.ValueName),
                  std::optional<std::string>(c.Data));
        const std::string text = FileText(f.Path);
        if (!c.Line.empty()) {
            EXPECT_NE(text.find(c.Line), std::string::npos) << text;
        }
        // A fresh store over the same file reads the same bytes.
        const auto again = OpenFileRegistryStore(f.Path, true);
        EXPECT_EQ(again->QueryValue(kHklmKey, kPlimsettSub, c.ValueName),
                  std::optional<std::string>(c.Data));
    }
}

// Files a user may write by hand or export from regedit.
TEST(FileRegistryStore, ReadsHandWrittenAndExportedFiles) {
    struct Case {
        const char* Name;
        std::string Content;
        std::string Expected;  // the bytes of SourceWADFolder
    };
    const std::string plimsett = "[HKEY_LOCAL_MACHINE\\Software\\Varnhold\\Plimsett]\n";
    const std::string escaped =
        std::string(kHeader) + plimsett + "\"SourceWADFolder\"=\"C:\\\\\"\n";
    const std::vector<Case> cases{
        {"escaped backslash", escaped, std::string("C:\\\0", 4)},
        {"single backslash before the quote",
         std::string(kHeader) + plimsett + "\"SourceWADFolder\"=\"C:\\\"\n",
         std::string("C:\\\0", 4)},
        {"single backslash inside",
         std::string(kHeader) + plimsett + "\"SourceWADFolder\"=\"C:\\Games\\\\TR4\"\n",
         std::string("C:\\Games\\TR4\0", 13)},
        {"hex(1)", std::string(kHeader) + plimsett + "\"SourceWADFolder\"=hex(1):43,3A,5c\n",
         "C:\\"},
        {"hex wrapped over lines",
         std::string(kHeader) + plimsett + "\"SourceWADFolder\"=hex(1):43,\\\n  3a,\\\n  5c\n",
         "C:\\"},
        {"blanks around =", std::string(kHeader) + plimsett + "\"SourceWADFolder\" = \"D:\\\\\"\n",
         std::string("D:\\\0", 4)},
        {"CRLF line ends", Crlf(escaped), std::string("C:\\\0", 4)},
        {"UTF-16LE with BOM (regedit's export)", Utf16(Crlf(escaped)), std::string("C:\\\0", 4)},
        {"UTF-8 BOM", "\xEF\xBB\xBF" + escaped, std::string("C:\\\0", 4)},
        {"REGEDIT4 header", "REGEDIT4\n\n" + plimsett + "\"SourceWADFolder\"=\"E:\\\\\"\n",
         std::string("E:\\\0", 4)},
        {"comments, blank lines and other keys",
         "; mine\n\nWindows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\Other]\n"
         "\"SourceWADFolder\"=\"no\"\n\n   ; indented comment\n" +
             plimsett + "  \"SourceWADFolder\"=\"C:\\\\\"  \n",
         std::string("C:\\\0", 4)},
        {"key in other case, section repeated, last value wins",
         std::string(kHeader) + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\VARNHOLD\\PLIMSETT]\n" +
             "\"SourceWADFolder\"=\"A\"\n" + plimsett + "\"sourcewadfolder\"=\"B\"\n",
         std::string("B\0", 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        StoreFixture f;
        PutText(f.Path, c.Content);
        EXPECT_EQ(f.File->QueryValue(kHklmKey, kPlimsettSub, "SourceWADFolder"),
                  std::optional<std::string>(c.Expected));
        // A folder text still works once it ends at its first zero.
        EXPECT_EQ(UpToFirstZero(RegQueryString(f.Reg, kPlimsett, "SourceWADFolder")),
                  UpToFirstZero(c.Expected));
    }
}

// A file the store cannot parse reads as an empty store and, before the first write, is moved
// aside byte for byte; a read-only store leaves it alone.
TEST(FileRegistryStore, UnparseableFilesAreRenamedAsideBeforeAnyWrite) {
    const std::string plimsett = "[HKEY_LOCAL_MACHINE\\Software\\Varnhold\\Plimsett]\n";
    const std::vector<std::pair<const char*, std::string>> cases{
        {"no header", plimsett + "\"DestWADFolder\"=\"C:\\\\\"\n"},
        {"binary garbage", std::string("\x00\x01\x02garbage\xff", 11)},
        {"misspelt root", std::string(kHeader) + "[HKEY_LOCAL_MACHNE\\Software]\n"},
        {"root in small letters", std::string(kHeader) + "[hkey_local_machine\\Software]\n"},
        {"empty key name", std::string(kHeader) + "[HKEY_LOCAL_MACHINE\\Software\\\\x]\n"},
        {"value before any key", std::string(kHeader) + "\"DestWADFolder\"=\"C:\\\\\"\n"},
        {"unterminated text", std::string(kHeader) + plimsett + "\"DestWADFolder\"=\"C:\n"},
        {"bad hex", std::string(kHeader) + plimsett + "\"DestWADFolder\"=hex(1):4g\n"},
        {"hex byte too long", std::string(kHeader) + plimsett + "\"DestWADFolder\"=hex:123\n"},
        {"deletion line", std::string(kHeader) + plimsett + "\"DestWADFolder\"=-\n"},
        {"key deletion", std::string(kHeader) + "[-HKEY_LOCAL_MACHINE\\Software]\n"},
        {"text after the value", std::string(kHeader) + plimsett + "\"D\"=\"C:\\\\\" x\n"},
        {"UTF-16 beyond one byte",
         Utf16(std::string(kHeader) + plimsett) + std::string("\x00\x01", 2)},
        {"UTF-16 odd length", Utf16(std::string(kHeader)) + "x"},
    };
    for (const auto& [name, content] : cases) {
        SCOPED_TRACE(name);
        StoreFixture f;
        PutText(f.Path, content);

        const auto readOnly = OpenFileRegistryStore(f.Path, true);
        std::vector<std::string> messages;
        Registry ro{*readOnly, [&](const std::string& m) { messages.push_back(m); }};
        const Settings first = LoadSettings(ro);
        EXPECT_EQ(first.DestWADFolder, "Err");
        EXPECT_EQ(first.SourceWADFolder, "Err");
        EXPECT_EQ(FileText(f.Path), content);
        EXPECT_FALSE(fs::exists(f.Path + ".bad"));

        const Settings s = LoadSettings(f.Reg);
        EXPECT_EQ(s.DestWADFolder, "C:\\");
        EXPECT_EQ(FileText(f.Path + ".bad"), content);
        EXPECT_EQ(FileText(f.Path).rfind(kHeader, 0), 0u);
        EXPECT_TRUE(f.Messages.empty());
        EXPECT_TRUE(messages.empty());
    }
}

TEST(FileRegistryStore, NeverOverwritesAFileMovedAsideEarlier) {
    StoreFixture f;
    PutText(f.Path + ".bad", "first");
    PutText(f.Path + ".bad.1", "second");
    PutText(f.Path, "third");
    LoadSettings(f.Reg);
    EXPECT_EQ(FileText(f.Path + ".bad"), "first");
    EXPECT_EQ(FileText(f.Path + ".bad.1"), "second");
    EXPECT_EQ(FileText(f.Path + ".bad.2"), "third");
    EXPECT_EQ(LoadSettings(f.Reg).Tomb5Folder, "D:\\");
}

// The store never rewrites a file it has nothing to change in, so a user's comments stay.
TEST(FileRegistryStore, WritesOnlyWhatChanges) {
    StoreFixture f;
    const std::string mine = std::string(kHeader) + "; my settings\n" +
                             "[HKEY_LOCAL_MACHINE\\Software\\Varnhold\\Plimsett]\n" +
                             "\"DestWADFolder\"=\"C:\\\\\"\n";
    PutText(f.Path, mine);
    LoadSettings(f.Reg);
    RegCreatePath(f.Reg, kPlimsett);
    EXPECT_EQ(FileText(f.Path), mine);
    RegSetString(f.Reg, kPlimsett, "DestWADFolder", "E:\\");
    EXPECT_EQ(RegQueryString(f.Reg, kPlimsett, "DestWADFolder"), "E:\\");
    // The file names only the innermost key; the keys above it exist all the same.
    RegSetString(f.Reg, regtest::kVarnhold, "TRObjIDFile", "cat.dat");
    EXPECT_EQ(RegQueryString(f.Reg, regtest::kVarnhold, "TRObjIDFile"), "cat.dat");
    EXPECT_EQ(RegQueryString(f.Reg, regtest::kVarnhold + std::string("\\Plim"), "x"), "Err");
}

TEST(FileRegistryStore, ReadOnlyStoreNeverCreatesAnything) {
    TempDir dir;
    const std::string path = dir / "config/tessivane/registry.reg";
    const auto store = OpenFileRegistryStore(path, true);
    Registry reg{*store, nullptr};
    const Settings s = LoadSettings(reg);
    EXPECT_EQ(s.DestWADFolder, "Err");
    EXPECT_EQ(s.TRObjIDFile, "Err");
    EXPECT_FALSE(store->CreateKey(kHklmKey, "Software"));
    EXPECT_TRUE(dir.Names().empty());
}

TEST(FileRegistryStore, AStoreThatCannotBeReadIsNeverReplaced) {
    StoreFixture f;
    fs::create_directories(f.Path);  // a folder where the file should be
    PutText(f.Path + "/inside", "kept");
    const Settings s = LoadSettings(f.Reg);
    EXPECT_EQ(s.DestWADFolder, "Err");
    EXPECT_EQ(FileText(f.Path + "/inside"), "kept");
    EXPECT_FALSE(fs::exists(f.Path + ".bad"));
}

TEST(FileRegistryStore, EmptyPathHoldsNothing) {
    const auto store = OpenFileRegistryStore("", false);
    EXPECT_FALSE(store->CreateKey(kHklmKey, "Software"));
    EXPECT_FALSE(store->KeyExists(kHklmKey, "Software"));
    EXPECT_EQ(store->QueryValue(kHklmKey, "Software", "x"), std::nullopt);
}

// Where the file store is the platform's store; Windows keeps the settings in its registry
// (tests/core/test_registry_win32.cpp).
#ifndef _WIN32
TEST(DefaultRegistryFilePath, FollowsXdgConfigHomeThenHome) {
    struct Case {
        std::optional<std::string> Xdg;
        std::optional<std::string> Home;
        std::string Expected;
    };
    const std::vector<Case> cases{
        {"/tmp/cfg", "/home/u", "/tmp/cfg/tessivane/registry.reg"},
        {std::nullopt, "/home/u", "/home/u/.config/tessivane/registry.reg"},
        {"", "/home/u", "/home/u/.config/tessivane/registry.reg"},
        {"relative/cfg", "/home/u", "/home/u/.config/tessivane/registry.reg"},
        {std::nullopt, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        ScopedEnv xdg("XDG_CONFIG_HOME", c.Xdg);
        ScopedEnv home("HOME", c.Home);
        EXPECT_EQ(DefaultRegistryFilePath(), c.Expected);
    }
}

TEST(OpenPlatformRegistryStore, KeepsTheStoreUnderXdgConfigHome) {
    TempDir dir;
    ScopedEnv xdg("XDG_CONFIG_HOME", dir.Path().string());
    const auto store = OpenPlatformRegistryStore();
    Registry reg{*store, nullptr};
    LoadSettings(reg);
    EXPECT_EQ(FileText(dir / "tessivane/registry.reg").rfind(kHeader, 0), 0u);
    EXPECT_EQ(LoadSettings(reg).LevelFolder, "C:\\");
}
#endif

}  // namespace
