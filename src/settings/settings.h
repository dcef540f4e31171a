#pragma once

// The program's settings, read from the registry at start-up.

#include <string>

#include "settings/registry.h"

struct Settings {
    std::string DestWADFolder;
    std::string SourceWADFolder;
    std::string ObjectsFolder;
    std::string TextureFolder;
    std::string LevelFolder;
    std::string Tomb5Folder;
    std::string TRObjIDFile;
};

// Reads only TRObjIDFile, the catalogue path ("Err" when it is missing), writing nothing.
std::string ReadTRObjIDFile(Registry& reg);

// Reads the settings; on the first run (DestWADFolder unreadable) writes the six defaults.
Settings LoadSettings(Registry& reg);

// A value of the program's own key (the one that holds the six folders): "Err" when it is
// missing. Writing creates the key when needed and, like every registry write here, fails
// silently (for example where the user may not write the key).
std::string ReadProgramValue(Registry& reg, const std::string& name);
void WriteProgramValue(Registry& reg, const std::string& name, const std::string& value);
