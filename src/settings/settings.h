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
