// Registry path access over the file store: path splitting, the readers and the writers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/registry.h"
#include "test_registry_support.h"

namespace {

namespace fs = std::filesystem;
using regtest::kHklmKey;
using regtest::kPlimsett;
using regtest::StoreFixture;

// Only the exact, case-sensitive spelling of a root name maps to its key; a changed letter, a
// trailing blank, a shortening or an empty name gives 0.
TEST(RootKeyFromName, MatchesTheSevenNamesExactly) {
    struct Case {
        const char* Name;
        uint32_t Key;
    };
    const std::vector<Case> cases{
        {"HKEY_CLASSES_ROOT", 0x80000000u},
        {"HKEY_CURRENT_USER", 0x80000001u},
        {"HKEY_LOCAL_MACHINE", 0x80000002u},
        {"HKEY_USERS", 0x80000003u},
        {"HKEY_PERFORMANCE_DATA", 0x80000004u},
        {"HKEY_CURRENT_CONFIG", 0x80000005u},
        {"HKEY_DYN_DATA", 0x80000006u},
        {"HKEY_LOCAL_MACHINe", 0},
        {"hkey_local_machine", 0},
        {"HKEY_LOCAL_MACHINE ", 0},
        {"HKEY_LOCAL_MACHIN", 0},
        {"HKLM", 0},
        {"", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RootKeyFromName(c.Name), c.Key) << c.Name;
        // Each known key maps back to the same spelling, so the two lookups are inverses on these
        // seven.
        if (c.Key != 0) {
            EXPECT_STREQ(RootNameFromKey(c.Key), c.Name);
        }
    }
    EXPECT_EQ(RootNameFromKey(0), nullptr);
    // 0 and the value one past the last known key have no name.
    EXPECT_EQ(RootNameFromKey(0x80000007u), nullptr);
}

// SplitRegPath reports a bad format through the fixture's message list rather than by failing.
TEST(SplitRegPath, SplitsAtTheFirstBackslashOrShowsTheFormatMessage) {
    struct Case {
        std::string Path;
        uint32_t Root;
        std::string SubKey;
        bool Message;
    };
    // As the cases show, a message comes for a trailing backslash or for a start other than
    // exactly HKEY_, and then both parts are empty; a merely unknown root gives key 0 with its
    // subkey and no message.
    const std::vector<Case> cases{
        {"HKEY_LOCAL_MACHINE\\Software\\Varnhold", kHklmKey, "Software\\Varnhold", false},
        {"HKEY_CURRENT_USER", 0x80000001u, "", false},
        {"HKEY_USERS\\x", 0x80000003u, "x", false},
        {"HKEY_LOCAL_MACHIN\\Software", 0, "Software", false},
        {"HKEY_\\Software", 0, "Software", false},
        {"HKEY_", 0, "", false},
        {"HKEY_LOCAL_MACHINE\\Software\\", 0, "", true},
        {"HKEY_LOCAL_MACHINE\\", 0, "", true},
        {"hkey_local_machine\\software\\varnhold", 0, "", true},
        {"Hkey_LOCAL_MACHINE\\Software", 0, "", true},
        {"HKEY", 0, "", true},
        {"", 0, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path);
        // A fresh fixture per case keeps the messages of one path out of the next.
        StoreFixture f;
        const RegPath p = SplitRegPath(f.Reg, c.Path);
        EXPECT_EQ(p.RootKey, c.Root);
        EXPECT_EQ(p.SubKey, c.SubKey);
        // The message is the fixed heading, a blank line, then the whole path as given.
        const std::vector<std::string> expected =
            c.Message ? std::vector<std::string>{"Incorrect Format:\n\n" + c.Path}
                      : std::vector<std::string>{};
        EXPECT_EQ(f.Messages, expected);
    }
}

// Paths that fail the format check or name no known root make no store call at all.
TEST(RegistryOperations, BadPathsTouchNoKey) {
    struct Case {
        std::string Path;
        std::string ReadResult;
        size_t Messages;
    };
    // The first two fail the format check and show one message per call; the third only names an
    // unknown root and stays silent.
    const std::vector<Case> cases{
        {"HKEY_LOCAL_MACHINE\\Software\\", "", 1},
        {"hkey_local_machine\\software", "", 1},
        {"HKEY_LOCAL_MACHNE\\Software", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path);
        StoreFixture f;
        EXPECT_EQ(RegQueryString(f.Reg, c.Path, "v"), c.ReadResult);
        EXPECT_EQ(RegQueryFixedString(f.Reg, c.Path, "v"), c.ReadResult);
        RegCreatePath(f.Reg, c.Path);
        RegSetString(f.Reg, c.Path, "v", "x");
        EXPECT_EQ(f.Store.Calls, 0);
        // Four calls above, each showing the message once for a badly formed path.
        EXPECT_EQ(f.Messages.size(), 4 * c.Messages);
        // No file is written when no store call was made.
        EXPECT_FALSE(fs::exists(f.Path));
    }
}

TEST(RegistryOperations, MissingKeysAndValuesReadAsErr) {
    StoreFixture f;
    // Before the key exists, and after it is created empty, both readers give Err without showing
    // a message.
    EXPECT_EQ(RegQueryString(f.Reg, kPlimsett, "DestWADFolder"), "Err");
    EXPECT_EQ(RegQueryFixedString(f.Reg, kPlimsett, "DestWADFolder"), "Err");
    RegCreatePath(f.Reg, kPlimsett);
    EXPECT_EQ(RegQueryString(f.Reg, kPlimsett, "DestWADFolder"), "Err");
    EXPECT_EQ(RegQueryFixedString(f.Reg, kPlimsett, "DestWADFolder"), "Err");
    EXPECT_TRUE(f.Messages.empty());
}

TEST(RegistryOperations, SetStringNeedsAnExistingKey) {
    StoreFixture f;
    RegSetString(f.Reg, kPlimsett, "SourceWADFolder", "C:\\");
    EXPECT_FALSE(fs::exists(f.Path));
    EXPECT_FALSE(fs::exists(fs::path(f.Path).parent_path()));
    // Creating the parent key is not enough: the value is still dropped because the Plimsett key
    // itself is missing.
    RegCreatePath(f.Reg, "HKEY_LOCAL_MACHINE\\Software\\Varnhold");
    RegSetString(f.Reg, kPlimsett, "SourceWADFolder", "C:\\");
    EXPECT_EQ(RegQueryString(f.Reg, kPlimsett, "SourceWADFolder"), "Err");
    EXPECT_TRUE(f.Messages.empty());
}

// RegSetString stores the text without a terminating zero: "C:\" is three bytes of REG_SZ.
TEST(RegistryOperations, SetStringStoresTheBareText) {
    StoreFixture f;
    RegCreatePath(f.Reg, kPlimsett);
    RegSetString(f.Reg, kPlimsett, "SourceWADFolder", "C:\\");
    // Read straight from the file store, bypassing the readers, to show exactly what was stored.
    EXPECT_EQ(f.File->QueryValue(kHklmKey, "Software\\Varnhold\\Plimsett", "SourceWADFolder"),
              std::optional<std::string>("C:\\"));
    EXPECT_NE(regtest::FileText(f.Path).find("\"SourceWADFolder\"=hex(1):43,3a,5c\n"),
              std::string::npos);
    EXPECT_EQ(RegQueryString(f.Reg, kPlimsett, "SourceWADFolder"), "C:\\");
}

TEST(RegistryOperations, KeyNamesMatchWithoutRegardToCase) {
    StoreFixture f;
    // Created and written with different capitals; both readers below find the same key.
    RegCreatePath(f.Reg, "HKEY_LOCAL_MACHINE\\software\\Varnhold\\Plimsett");
    RegSetString(f.Reg, "HKEY_LOCAL_MACHINE\\SOFTWARE\\varnhold\\plimsett", "Tomb5Folder", "D:\\");
    for (const char* path : {kPlimsett, "HKEY_LOCAL_MACHINE\\sOfTwArE\\VARNHOLD\\Plimsett"}) {
        EXPECT_EQ(RegQueryString(f.Reg, path, "Tomb5Folder"), "D:\\") << path;
    }
    // Value names too, as in the platform registry.
    EXPECT_EQ(RegQueryString(f.Reg, kPlimsett, "TOMB5FOLDER"), "D:\\");
    // The key keeps the spelling it was created with.
    EXPECT_NE(regtest::FileText(f.Path).find("[HKEY_LOCAL_MACHINE\\software\\Varnhold\\Plimsett]"),
              std::string::npos);
    // The same subkey under another root is a separate key.
    EXPECT_EQ(
        RegQueryString(f.Reg, "HKEY_CURRENT_USER\\Software\\Varnhold\\Plimsett", "Tomb5Folder"),
        "Err");
}

// What the readers make of the bytes a value holds.
TEST(RegistryOperations, ReadersReturnTheStoredBytes) {
    struct Case {
        const char* Name;
        std::string Stored;
        std::string QueryString;
        std::string FixedString;
    };
    // 254 and 255 characters straddle the length at which the fixed reader gives up.
    const std::string a254(254, 'a');
    const std::string a255(255, 'a');
    // As the cases show, RegQueryString returns the stored bytes unchanged, while
    // RegQueryFixedString drops the final byte, skips leading blanks and gives Err for values
    // longer than 255 bytes.
    const std::vector<Case> cases{
        {"text with its zero", std::string("C:\\\0", 4), std::string("C:\\\0", 4), "C:\\"},
        {"text without a zero", "C:\\", "C:\\", "C:"},
        {"254 characters and a zero", a254 + '\0', a254 + '\0', a254},
        {"255 characters and a zero", a255 + '\0', a255 + '\0', "Err"},
        {"255 characters, no zero", a255, a255, a254},
        {"leading blanks", std::string("  lead\0", 7), std::string("  lead\0", 7), "lead"},
        {"trailing blanks before the zero", std::string("trail  \0", 8),
         std::string("trail  \0", 8), "trail  "},
        {"zero inside", std::string("a\0b\0", 4), std::string("a\0b\0", 4), std::string("a\0b", 3)},
        {"empty", "", "", ""},
        {"blanks only", "   ", "   ", ""},
        {"a zero only", std::string(1, '\0'), std::string(1, '\0'), ""},
        {"one character", "x", "x", ""},
        {"8-bit characters", std::string("\xe4\xff\0", 3), std::string("\xe4\xff\0", 3),
         "\xe4\xff"},
    };
    // Each value is written directly into the file store as REG_SZ, so the readers see exactly
    // these bytes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        StoreFixture f;
        RegCreatePath(f.Reg, kPlimsett);
        ASSERT_TRUE(
            f.File->SetValue(kHklmKey, "Software\\Varnhold\\Plimsett", "V", REG_SZ, c.Stored));
        EXPECT_EQ(RegQueryString(f.Reg, kPlimsett, "V"), c.QueryString);
        EXPECT_EQ(RegQueryFixedString(f.Reg, kPlimsett, "V"), c.FixedString);
    }
}

TEST(UpToFirstZero, EndsAtTheFirstZeroByte) {
    EXPECT_EQ(UpToFirstZero(std::string("C:\\\0", 4)), "C:\\");
    // Only the first zero ends the text, so anything after it is dropped.
    EXPECT_EQ(UpToFirstZero(std::string("a\0b\0", 4)), "a");
    EXPECT_EQ(UpToFirstZero("C:\\"), "C:\\");
    EXPECT_EQ(UpToFirstZero(std::string(1, '\0')), "");
    EXPECT_EQ(UpToFirstZero(""), "");
}

TEST(IsRegErr, AnyCaseOfErr) {
    for (const char* yes : {"Err", "err", "ERR", "eRR"}) EXPECT_TRUE(IsRegErr(yes)) << yes;
    for (const char* no : {"", "Er", "Errr", " Err", "Err\n"}) EXPECT_FALSE(IsRegErr(no)) << no;
    // Exactly three characters match: an embedded zero after them makes the string four long.
    EXPECT_FALSE(IsRegErr(std::string("Err\0", 4)));
}

}  // namespace
