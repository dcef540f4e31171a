/*
 * Reads the program's folder settings from the registry through the Reg helpers. One table of
 * names, Settings members and defaults drives both writing and reading. LoadSettings first probes
 * DestWADFolder; if that read is an error, it writes all six defaults and then reads every folder
 * again from the same table.
 */
#include "settings/settings.h"

#include <array>

namespace {

constexpr const char* kVarnholdKey = "HKEY_LOCAL_MACHINE\\Software\\Varnhold";
constexpr const char* kPlimsettKey = "HKEY_LOCAL_MACHINE\\Software\\Varnhold\\Plimsett";
// The defaults are written through this spelling; key names match without regard to case.
constexpr const char* kVarnholdWriteKey = "HKEY_LOCAL_MACHINE\\software\\Varnhold";
constexpr const char* kPlimsettWriteKey = "HKEY_LOCAL_MACHINE\\software\\Varnhold\\Plimsett";

// One folder setting: its value name, the Settings member it fills (a member pointer, so one loop
// serves all six) and its first-run default.
struct FolderSetting {
    const char* Name;
    std::string Settings::*Field;
    const char* Default;
};

// In the order they are written and read.
const std::array<FolderSetting, 6> kFolderSettings{{
    {"DestWADFolder", &Settings::DestWADFolder, "C:\\"},
    {"SourceWADFolder", &Settings::SourceWADFolder, "C:\\"},
    {"ObjectsFolder", &Settings::ObjectsFolder, "C:\\"},
    {"TextureFolder", &Settings::TextureFolder, "C:\\"},
    {"LevelFolder", &Settings::LevelFolder, "C:\\"},
    {"Tomb5Folder", &Settings::Tomb5Folder, "D:\\"},
}};

void WriteDefaults(Registry& reg) {
    RegCreatePath(reg, kVarnholdWriteKey);
    RegCreatePath(reg, kPlimsettWriteKey);
    for (const FolderSetting& s : kFolderSettings) {
        RegSetString(reg, kPlimsettWriteKey, s.Name, s.Default);
    }
}

}  // namespace

std::string ReadTRObjIDFile(Registry& reg) {
    return RegQueryFixedString(reg, kVarnholdKey, "TRObjIDFile");
}

Settings LoadSettings(Registry& reg) {
    Settings settings;
    settings.DestWADFolder = RegQueryString(reg, kPlimsettKey, "DestWADFolder");
    // Every folder is read again after the defaults are written, so on a first run the loop picks
    // up the defaults just stored; if that write failed, the reads come back as errors too.
    if (IsRegErr(settings.DestWADFolder)) WriteDefaults(reg);
    for (const FolderSetting& s : kFolderSettings) {
        settings.*s.Field = RegQueryString(reg, kPlimsettKey, s.Name);
    }
    settings.TRObjIDFile = ReadTRObjIDFile(reg);
    return settings;
}

std::string ReadProgramValue(Registry& reg, const std::string& name) {
    return RegQueryString(reg, kPlimsettKey, name);
}

void WriteProgramValue(Registry& reg, const std::string& name, const std::string& value) {
    RegCreatePath(reg, kPlimsettKey);
    RegSetString(reg, kPlimsettKey, name, value);
}
