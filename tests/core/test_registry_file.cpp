// The file store: its text format, what it accepts from a user's hand, and how it keeps a file
// it can read only in part.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "model/diskops.h"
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

// The store file with a bad piece: at the top (before any key) or between two keys. The good
// values around it are TRObjIDFile, DestWADFolder and a SourceWADFolder wrapped over two lines.
std::string FileWithBadPiece(const std::string& bad, bool atTop) {
    return std::string(kHeader) + (atTop ? bad : "") +
           "[HKEY_LOCAL_MACHINE\\Software\\Varnhold]\n\"TRObjIDFile\"=\"cat.dat\"\n" +
           (atTop ? "" : bad) +
           "[HKEY_LOCAL_MACHINE\\Software\\Varnhold\\Plimsett]\n\"DestWADFolder\"=\"D:\\\\\"\n" +
           "\"SourceWADFolder\"=hex(1):45,3a,\\\n  5c,00\n";
}

size_t LineOf(const std::string& content, const std::string& piece) {
    const size_t at = content.find(piece);
    return 1 + static_cast<size_t>(std::count(content.begin(), content.begin() + at, '\n'));
}

void ExpectGoodValuesKept(RegistryStore& store) {
    EXPECT_EQ(store.QueryValue(kHklmKey, "Software\\Varnhold", "TRObjIDFile"),
              std::optional<std::string>(std::string("cat.dat\0", 8)));
    EXPECT_EQ(store.QueryValue(kHklmKey, kPlimsettSub, "DestWADFolder"),
              std::optional<std::string>(std::string("D:\\\0", 4)));
    EXPECT_EQ(store.QueryValue(kHklmKey, kPlimsettSub, "SourceWADFolder"),
              std::optional<std::string>(std::string("E:\\\0", 4)));
}

// A line the store cannot read is skipped and every other value kept. Reading leaves the file
// alone; the first change keeps a copy of the file as it was, says so once, and writes the
// values it could read.
TEST(FileRegistryStore, SkipsOnlyTheLinesItCannotRead) {
    struct Case {
        const char* Name;
        std::string Bad;
        bool AtTop;
        size_t Skipped;
    };
    const std::vector<Case> cases{
        {"binary garbage", std::string("\x00\x01\x02garbage\xff\n", 12), false, 1},
        {"misspelt root, with a value under it", "[HKEY_LOCAL_MACHNE\\Software]\n\"Lost\"=\"x\"\n",
         false, 2},
        {"root in small letters", "[hkey_local_machine\\Software]\n", false, 1},
        {"empty key name", "[HKEY_LOCAL_MACHINE\\Software\\\\x]\n", false, 1},
        {"key deletion", "[-HKEY_LOCAL_MACHINE\\Software]\n", false, 1},
        {"key without its closing bracket", "[HKEY_LOCAL_MACHINE\\Software\n", false, 1},
        {"value before any key", "\"DestWADFolder\"=\"C:\\\\\"\n", true, 1},
        {"unterminated text", "\"Other\"=\"C:\n", false, 1},
        {"bad hex", "\"Other\"=hex(1):4g\n", false, 1},
        {"hex byte too long", "\"Other\"=hex:123\n", false, 1},
        {"dword too long", "\"Other\"=dword:123456789\n", false, 1},
        {"deletion line", "\"TRObjIDFile\"=-\n", false, 1},
        {"text after the value", "\"Other\"=\"C:\\\\\" x\n", false, 1},
        {"name without a value", "\"Other\"\n", false, 1},
        {"wrapped value with a bad piece", "\"Other\"=hex:41,\\\n  zz,\\\n  42\n", false, 1},
        {"header misspelt", "Windows Registry Editor Version 4.00\n", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        StoreFixture f;
        std::vector<StoreCopyNotice> notices;
        f.File->OnCopyKept = [&](const StoreCopyNotice& n) { notices.push_back(n); };
        const std::string content = FileWithBadPiece(c.Bad, c.AtTop);
        PutText(f.Path, content);

        const auto readOnly = OpenFileRegistryStore(f.Path, true);
        ExpectGoodValuesKept(*readOnly);
        EXPECT_EQ(f.File->QueryValue(kHklmKey, kPlimsettSub, "Other"), std::nullopt);
        EXPECT_EQ(LoadSettings(f.Reg).TRObjIDFile, "cat.dat");
        EXPECT_EQ(FileText(f.Path), content);
        EXPECT_FALSE(fs::exists(f.Path + ".bad"));
        EXPECT_TRUE(notices.empty());

        RegSetString(f.Reg, kPlimsett, "LevelFolder", "F:\\");
        EXPECT_EQ(FileText(f.Path + ".bad"), content);
        const std::string line = "line " + std::to_string(LineOf(content, c.Bad));
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].File, f.Path);
        EXPECT_EQ(notices[0].Copy, f.Path + ".bad");
        EXPECT_EQ(
            notices[0].LeftOut,
            c.Skipped == 1 ? line : std::to_string(c.Skipped) + " lines, the first at " + line);
        ExpectGoodValuesKept(*readOnly);
        EXPECT_EQ(RegQueryString(f.Reg, kPlimsett, "LevelFolder"), "F:\\");

        // The rewritten file reads whole: the next change keeps no copy.
        RegSetString(f.Reg, kPlimsett, "LevelFolder", "G:\\");
        EXPECT_EQ(notices.size(), 1u);
        EXPECT_FALSE(fs::exists(f.Path + ".bad.1"));
        EXPECT_TRUE(f.Messages.empty());
    }
}

std::string Utf16Units(const std::u16string& text) {
    std::string out = "\xFF\xFE";
    for (const char16_t u : text) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    }
    return out;
}

// regedit exports UTF-16: every character is kept (as UTF-8, the program's own form of a path),
// and only a unit that is no character costs its line.
TEST(FileRegistryStore, ReadsEveryCharacterOfAUtf16Export) {
    const std::u16string head =
        u"Windows Registry Editor Version 5.00\r\n\r\n"
        u"[HKEY_LOCAL_MACHINE\\Software\\Varnhold\\Plimsett]\r\n"
        u"\"SourceWADFolder\"=\"C:\\\\\u0141ukasz\\\\\u6c34\\\\\U0001F600\"\r\n"
        u"\"D\u00e9j\u00e0\"=\"\u00e4\"\r\n";
    const std::string folder = "C:\\\xC5\x81ukasz\\\xE6\xB0\xB4\\\xF0\x9F\x98\x80";
    struct Case {
        const char* Name;
        std::string Content;
        size_t Skipped;
    };
    const std::vector<Case> cases{
        {"every character readable", Utf16Units(head + u"\"Other\"=\"x\"\r\n"), 0},
        {"a lone surrogate", Utf16Units(head + u"\"Other\"=\"\xD800x\"\r\n"), 1},
        {"an odd last byte", Utf16Units(head + u"\"Other\"=\"x\"") + "x", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        StoreFixture f;
        std::vector<StoreCopyNotice> notices;
        f.File->OnCopyKept = [&](const StoreCopyNotice& n) { notices.push_back(n); };
        PutText(f.Path, c.Content);
        EXPECT_EQ(f.File->QueryValue(kHklmKey, kPlimsettSub, "SourceWADFolder"),
                  std::optional<std::string>(folder + '\0'));
        EXPECT_EQ(f.File->QueryValue(kHklmKey, kPlimsettSub, "D\xC3\xA9j\xC3\xA0"),
                  std::optional<std::string>("\xC3\xA4" + std::string(1, '\0')));
        EXPECT_EQ(f.File->QueryValue(kHklmKey, kPlimsettSub, "Other").has_value(), c.Skipped == 0);

        RegSetString(f.Reg, kPlimsett, "LevelFolder", "F:\\");
        EXPECT_EQ(notices.size(), c.Skipped == 0 ? 0u : 1u);
        EXPECT_EQ(fs::exists(f.Path + ".bad"), c.Skipped != 0);
        EXPECT_EQ(f.File->QueryValue(kHklmKey, kPlimsettSub, "SourceWADFolder"),
                  std::optional<std::string>(folder + '\0'));
        if (c.Skipped != 0) {
            EXPECT_EQ(notices[0].LeftOut, "line 6");
        }
    }
}

// regedit wraps a long hex list over many lines; a 2 MB value comes back byte for byte.
TEST(FileRegistryStore, ReadsAValueWrappedOverManyLines) {
    std::string data;
    for (size_t i = 0; i < 2 * 1024 * 1024; ++i) data += static_cast<char>(i * 7 % 251);
    std::string file = std::string(kHeader) + "[HKEY_LOCAL_MACHINE\\Software]\n\"Big\"=hex:";
    static const char kDigits[] = "0123456789abcdef";
    for (size_t i = 0; i < data.size(); ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        file += kDigits[b >> 4];
        file += kDigits[b & 15];
        if (i + 1 < data.size()) file += i % 25 == 24 ? ",\\\n  " : ",";
    }
    file += '\n';
    StoreFixture f;
    PutText(f.Path, file);
    EXPECT_EQ(f.File->QueryValue(kHklmKey, "Software", "Big"), std::optional<std::string>(data));
}

TEST(FileRegistryStore, NeverOverwritesAFileMovedAsideEarlier) {
    StoreFixture f;
    std::vector<StoreCopyNotice> notices;
    f.File->OnCopyKept = [&](const StoreCopyNotice& n) { notices.push_back(n); };
    PutText(f.Path + ".bad", "first");
    PutText(f.Path + ".bad.1", "second");
    PutText(f.Path, "third");
    LoadSettings(f.Reg);
    EXPECT_EQ(FileText(f.Path + ".bad"), "first");
    EXPECT_EQ(FileText(f.Path + ".bad.1"), "second");
    EXPECT_EQ(FileText(f.Path + ".bad.2"), "third");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].Copy, f.Path + ".bad.2");
    EXPECT_EQ(LoadSettings(f.Reg).Tomb5Folder, "D:\\");
    RegSetString(f.Reg, kPlimsett, "LevelFolder", "F:\\");
    EXPECT_FALSE(fs::exists(f.Path + ".bad.3"));
    EXPECT_EQ(notices.size(), 1u);
}

// A file too large to be a store is not read at all; the copy still keeps every byte of it.
TEST(FileRegistryStore, KeepsAFileTooLargeToReadWhole) {
    StoreFixture f;
    std::vector<StoreCopyNotice> notices;
    f.File->OnCopyKept = [&](const StoreCopyNotice& n) { notices.push_back(n); };
    const std::string content =
        std::string(kHeader) + std::string(16 * 1024 * 1024, ';') + "\n[HKEY_LOCAL_MACHINE\\x]\n";
    PutText(f.Path, content);
    EXPECT_FALSE(f.File->KeyExists(kHklmKey, "x"));
    EXPECT_EQ(LoadSettings(f.Reg).DestWADFolder, "C:\\");
    EXPECT_TRUE(FileText(f.Path + ".bad") == content);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].LeftOut, "all of it: larger than 16777216 bytes");
}

// A name taken by a link, even one that leads nowhere, is not free: the copy never writes
// through it.
TEST(FileRegistryStore, CopyNeverWritesThroughALink) {
    StoreFixture f;
    PutText(f.Path, "garbage");
    std::error_code ec;
    fs::create_symlink(f.Path + ".target", f.Path + ".bad", ec);
    if (ec) GTEST_SKIP() << "this user may not make symbolic links here: " << ec.message();
    LoadSettings(f.Reg);
    EXPECT_FALSE(fs::exists(f.Path + ".target"));
    EXPECT_EQ(FileText(f.Path + ".bad.1"), "garbage");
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

// A copy kept aside holds the file as it was read: a file that grows while it is copied (or
// never ends) cannot fill the disk through the copy.
TEST(FileRegistryStore, CopyHoldsNoMoreThanTheFileRead) {
    StoreFixture f;
    PutText(f.Path, "garbage\n" + std::string(1 << 20, 'x'));
    bool exists = true;
    ASSERT_TRUE(CopyToNewFile(f.Path, f.Path + ".bad", 8, exists));
    EXPECT_FALSE(exists);
    EXPECT_EQ(FileText(f.Path + ".bad"), "garbage\n");
    // An earlier copy is never replaced.
    EXPECT_FALSE(CopyToNewFile(f.Path, f.Path + ".bad", 100, exists));
    EXPECT_TRUE(exists);
    EXPECT_EQ(FileText(f.Path + ".bad"), "garbage\n");
}

// Two programs changing settings at once: each change is made to the file as the other left
// it, so no value is lost.
TEST(FileRegistryStore, ChangesMadeAtOnceAreAllKept) {
    StoreFixture f;
    RegCreatePath(f.Reg, kPlimsett);
    constexpr int kEach = 60;
    const auto writer = [&](const std::string& prefix) {
        const auto store = OpenFileRegistryStore(f.Path, false);
        for (int i = 0; i < kEach; ++i) {
            EXPECT_TRUE(
                store->SetValue(kHklmKey, kPlimsettSub, prefix + std::to_string(i), REG_SZ, "v"));
        }
    };
    std::thread first(writer, "a");
    std::thread second(writer, "b");
    first.join();
    second.join();
    const auto store = OpenFileRegistryStore(f.Path, true);
    int kept = 0;
    for (const char* prefix : {"a", "b"}) {
        for (int i = 0; i < kEach; ++i) {
            kept += store->QueryValue(kHklmKey, kPlimsettSub, prefix + std::to_string(i)) ==
                    std::optional<std::string>("v");
        }
    }
    EXPECT_EQ(kept, 2 * kEach);
    EXPECT_FALSE(fs::exists(f.Path + ".lock"));
}

#ifndef _WIN32
// The store is opened as a set's members are: only a plain file is read, and anything else in
// its place (a FIFO that would never answer, a link to a device that never ends) is left as it
// is, read as holding nothing and never copied or replaced.
TEST(FileRegistryStore, ReadsOnlyAPlainFile) {
    struct Case {
        const char* Name;
        std::function<bool(const std::string&)> Make;
    };
    const std::vector<Case> cases{
        {"FIFO", [](const std::string& p) { return mkfifo(p.c_str(), 0600) == 0; }},
        {"link to /dev/zero",
         [](const std::string& p) {
             std::error_code ec;
             fs::create_symlink("/dev/zero", p, ec);
             return !ec;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        StoreFixture f;
        fs::create_directories(fs::path(f.Path).parent_path());
        ASSERT_TRUE(c.Make(f.Path));
        const fs::file_type type = fs::symlink_status(f.Path).type();
        const Settings s = LoadSettings(f.Reg);
        EXPECT_EQ(s.DestWADFolder, "Err");
        EXPECT_FALSE(f.File->KeyExists(kHklmKey, "Software"));
        EXPECT_FALSE(fs::exists(f.Path + ".bad"));
        EXPECT_EQ(fs::symlink_status(f.Path).type(), type);
    }
}
#endif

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
