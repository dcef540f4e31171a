#pragma once

// The object catalogue TR4Objects.dat: names for object IDs, meshes and sounds.
// Names are raw bytes of an 8-bit code page (every byte, 0 included, is one character).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/tablesizes.h"  // kNumObjectIDs, kNumSoundNames

constexpr int kNumMeshNames = 81;    // mesh indexes 0 to 80
constexpr int kNameSlots = 5;        // slots 1 to 5, stored at [0] to [4]

using SoundNameTable = std::array<std::string, kNumSoundNames>;

// After section 6 the catalogue may carry sound names: these 8 bytes, then a Count (up to 370)
// and that many name entries (as in section 1), for sound IDs 0 upwards. IDs without a name, or
// a catalogue without the tag, keep the generated "SoundID <id>".
constexpr char kSoundNamesTag[] = "SOUNDS\x01\x00";
constexpr int kSoundNamesSection = 7;

struct Catalogue {
    // ObjectNames[id][slot - 1]; slot 4 (index 3) is the display name.
    std::vector<std::array<std::string, kNameSlots>> ObjectNames =
        std::vector<std::array<std::string, kNameSlots>>(kNumObjectIDs);
    std::vector<std::array<int32_t, kNameSlots>> ObjectValues =
        std::vector<std::array<int32_t, kNameSlots>>(kNumObjectIDs);
    std::array<std::string, kNumMeshNames> MeshNames;
    SoundNameTable SoundNames;

    // Name slot 4 of id, or the empty text for an id outside 0 to 500.
    const std::string& DisplayName(int64_t objectID) const;
};

enum class CatalogueResult { Loaded, CantFind, ReadError };

// The two fatal messages and their box title.
constexpr const char* kCatalogueErrorTitle = "Droskel error";
constexpr const char* kCatalogueCantFind = "LoadObjectIDs -> Can't find TR4Objects.dat";
constexpr const char* kCatalogueReadError = "Error reading TR4Objects.dat";

// The path the catalogue is read from: the setting up to its first zero byte, or
// programFolder + "TR4Objects.dat" when that is empty or the setting could not be read ("Err"
// in any case). programFolder is the folder of the program's executable; a "/" is added when it
// does not end in a separator.
std::string CataloguePath(const std::string& setting, const std::string& programFolder);

// The message the window shows (title kCatalogueErrorTitle) for a failed load; "" for Loaded.
const char* CatalogueMessage(CatalogueResult result);

// Loads the catalogue from path (resolved by CataloguePath), creating an empty file where none
// exists. On Loaded, out holds the whole catalogue; otherwise out is left as it was.
// Section 3 names are upper-cased in the letters a to z only; other bytes are kept as they are,
// since what they mean depends on the code page.
CatalogueResult LoadObjectIDs(const std::string& path, Catalogue& out);
// The same, and on failure detail names the file and the problem (section, entry, byte
// offset) for tools and logs; the window shows only the fixed message.
CatalogueResult LoadObjectIDs(const std::string& path, Catalogue& out, std::string& detail);
