// The Windows registry store, under a throwaway key of the current user that each test removes:
// it must give the same bytes as the file store, and never touch the machine's own keys.

#ifdef _WIN32

#include <gtest/gtest.h>

// clang-format off
#include "settings/registry_win32.h"
#include <windows.h>
// clang-format on

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "test_registry_support.h"

namespace {

using regtest::kHklmKey;
using regtest::kPlimsett;
using regtest::PutText;
using regtest::StoreFixture;
using regtest::TempDir;

// The settings' subkey under the HKEY_LOCAL_MACHINE root; the store places it under the throwaway
// prefix, and the last test also checks it against the machine's own key.
constexpr const char* kPlimsettSub = "Software\\Varnhold\\Plimsett";

// Opens for reading only and closes at once, so asking never creates a key; any open failure, not
// only a missing key, reads as absent.
bool KeyIsThere(HKEY root, const std::string& subKey) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// A key HKEY_CURRENT_USER\Software\tessivane-test-XXXXXXXX for one test, removed with
// everything under it at the end.
class ThrowawayKey {
  public:
    // Eight hex digits from 32 random bits make two tests or runs unlikely to share a key; the
    // store is opened over that prefix, so every root the program names lands beneath it.
    ThrowawayKey() {
        char name[48];
        std::snprintf(name, sizeof name, "Software\\tessivane-test-%08x", std::random_device{}());
        Prefix = name;
        Store = OpenWin32RegistryStore(Prefix);
    }
    ~ThrowawayKey() { Remove(); }
    ThrowawayKey(const ThrowawayKey&) = delete;
    ThrowawayKey& operator=(const ThrowawayKey&) = delete;

    // Deletes the prefix with everything under it and ignores the result, so the destructor may
    // call it again after an explicit Remove with nothing left to delete.
    void Remove() { RegDeleteTreeA(HKEY_CURRENT_USER, Prefix.c_str()); }

    std::string Prefix;
    std::unique_ptr<RegistryStore> Store;
};

// The values the program's settings use, as a store holds them.
std::vector<std::optional<std::string>> SettingsValues(RegistryStore& store) {
    // Eight entries in a fixed order: the seven Plimsett values, then TRObjIDFile from the
    // Varnhold key; an absent value stays nullopt, so missing and empty compare differently.
    std::vector<std::optional<std::string>> values;
    for (const char* name : {"DestWADFolder", "SourceWADFolder", "ObjectsFolder", "TextureFolder",
                             "LevelFolder", "Tomb5Folder", "LinksFollow"}) {
        values.push_back(store.QueryValue(kHklmKey, kPlimsettSub, name));
    }
    values.push_back(store.QueryValue(kHklmKey, "Software\\Varnhold", "TRObjIDFile"));
    return values;
}

TEST(Win32RegistryStore, ProgramWritesReadBackAsFromTheFileStore) {
    ThrowawayKey key;
    StoreFixture file;
    // The same calls run against each store, so any later difference comes from how a store keeps
    // bytes; the cast gives the initializer list one element type.
    for (RegistryStore* store : {key.Store.get(), static_cast<RegistryStore*>(&file.Store)}) {
        Registry reg{*store, [](const std::string&) {}};
        LoadSettings(reg);  // the first run writes the six defaults
        WriteProgramValue(reg, "LinksFollow", "1");
        RegCreatePath(reg, "HKEY_LOCAL_MACHINE\\Software\\Varnhold");
        RegSetString(reg, "HKEY_LOCAL_MACHINE\\Software\\Varnhold", "TRObjIDFile", "");
    }
    const auto expected = SettingsValues(file.Store);
    // Guards the comparison below: if the file store kept a trailing zero here, both stores could
    // agree on the wrong form.
    ASSERT_EQ(expected[0], std::optional<std::string>("C:\\")) << "stored without a zero";
    EXPECT_EQ(SettingsValues(*key.Store), expected);

    Registry winReg{*key.Store, [](const std::string&) {}};
    const Settings fromWindows = LoadSettings(winReg);
    const Settings fromFile = LoadSettings(file.Reg);
    EXPECT_EQ(fromWindows.DestWADFolder, fromFile.DestWADFolder);
    EXPECT_EQ(fromWindows.Tomb5Folder, "D:\\");
    EXPECT_EQ(RegQueryFixedString(winReg, kPlimsett, "LevelFolder"),
              RegQueryFixedString(file.Reg, kPlimsett, "LevelFolder"));
}

// A .reg file imported by the system's own tool reads as the file store reads the same lines.
TEST(Win32RegistryStore, ImportedExportFileReadsAsTheFileStoreReadsIt) {
    const std::string values =
        "\"Folder\"=\"C:\\\\Games\\\\tr4\"\r\n"
        "\"Empty\"=\"\"\r\n"
        "\"Quoted\"=\"say \\\"hi\\\"\"\r\n"
        "\"Number\"=dword:0000002a\r\n"
        "\"Blob\"=hex:01,00,ff\r\n";
    const std::vector<std::string> names{"Folder", "Empty", "Quoted", "Number", "Blob"};
    const std::string header = "Windows Registry Editor Version 5.00\r\n\r\n";

    ThrowawayKey key;
    TempDir dir;
    const std::string imported = dir / "import.reg";
    PutText(imported, header + "[HKEY_CURRENT_USER\\" + key.Prefix +
                          "\\HKEY_LOCAL_MACHINE\\Software\\Varnhold]\r\n" + values);
    // The tool's output is discarded; only its exit status, zero on success, is checked.
    const std::string command = "reg import \"" + imported + "\" >NUL 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    StoreFixture file;
    // The same value lines under the same path without the prefix, so the file store reads exactly
    // what the system tool imported.
    PutText(file.Path, header + "[HKEY_LOCAL_MACHINE\\Software\\Varnhold]\r\n" + values);
    for (const std::string& name : names) {
        const auto fromFile = file.Store.QueryValue(kHklmKey, "Software\\Varnhold", name);
        ASSERT_TRUE(fromFile.has_value()) << name;
        EXPECT_EQ(key.Store->QueryValue(kHklmKey, "Software\\Varnhold", name), fromFile) << name;
    }
    // A quoted text keeps its closing zero in the file store: "C:\Games\tr4" is 12 characters plus
    // one zero byte, 13 in all.
    EXPECT_EQ(*file.Store.QueryValue(kHklmKey, "Software\\Varnhold", "Folder"),
              std::string("C:\\Games\\tr4\0", 13));
}

TEST(Win32RegistryStore, EveryRootStaysUnderTheThrowawayKey) {
    // Recorded before anything runs, so the test shows the machine's own key is neither created
    // nor removed, whatever its state was.
    const bool machineKeyWasThere = KeyIsThere(HKEY_LOCAL_MACHINE, kPlimsettSub);
    {
        ThrowawayKey key;
        Registry reg{*key.Store, [](const std::string&) {}};
        LoadSettings(reg);
        RegCreatePath(reg, "HKEY_USERS\\Elsewhere");
        EXPECT_TRUE(KeyIsThere(HKEY_CURRENT_USER,
                               key.Prefix + "\\HKEY_LOCAL_MACHINE\\software\\Varnhold\\Plimsett"));
        EXPECT_TRUE(KeyIsThere(HKEY_CURRENT_USER, key.Prefix + "\\HKEY_USERS\\Elsewhere"));
        EXPECT_TRUE(key.Store->KeyExists(0x80000003u, "elsewhere"));
        // A root outside the table has no place under the prefix.
        EXPECT_FALSE(key.Store->CreateKey(0x80000007u, "x"));
        EXPECT_EQ(key.Store->QueryValue(0x80000007u, "x", "y"), std::nullopt);
        // Removing inside the scope lets the next line see the key gone; the destructor then
        // removes again with nothing left.
        key.Remove();
        EXPECT_FALSE(KeyIsThere(HKEY_CURRENT_USER, key.Prefix));
    }
    EXPECT_EQ(KeyIsThere(HKEY_LOCAL_MACHINE, kPlimsettSub), machineKeyWasThere);
}

}  // namespace

#endif
