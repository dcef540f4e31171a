#pragma once

// Runs the built tessivane-cli as a separate process and builds the files it works on.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "anim/ranges.h"
#include "generator/generator.h"
#include "base/bytes.h"

namespace fs = std::filesystem;

struct CliRun {
    int Status = -1;
    std::string Out;
    std::string Err;
};

std::string ReadFileBytes(const fs::path& path);
void WriteFileBytes(const fs::path& path, const std::string& bytes);
std::string AsString(const Bytes& bytes);
// The .wad of the set at was, read as the program reads it (a failure fails the test).
WadObjectSet LoadWad(const std::string& was);
// The bytes WriteWAD makes of wad.
std::string WadBytes(const WadObjectSet& wad);

// A generated set's shape: its seed, moveables and most animations of one moveable.
SetShape Shape(uint32_t seed, int32_t moveables, int32_t maxAnimsPerMoveable);

// The first moveable whose animation run passes test, or -1.
int32_t FindMoveable(const WadObjectSet& wad,
                     const std::function<bool(int32_t m, const AnimRun& run)>& test);

// A catalogue file whose section 1 holds the given names by object ID; sections 2 to 6 are empty.
void WriteCatalogue(const fs::path& path, const std::vector<std::string>& names);

// Every test gets a fresh folder, and the program a settings folder of its own inside it, so
// no run reads or writes the user's settings.
class CliTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Runs tessivane-cli with args; extraEnv is added to (or replaces in) the environment.
    CliRun Run(const std::vector<std::string>& args,
               const std::map<std::string, std::string>& extraEnv = {}) const;

    // Writes a generated set as dir/name.was etc. and returns the .was path.
    std::string WriteSet(const ObjectSet& set, const std::string& name) const;
    std::string WriteSet(const SetShape& shape, const std::string& name) const;
    // A small catalogue in the test folder: "LARA", a name with Windows-1252 letters, ...
    std::string CatalogueFile() const;

    // Names and contents of every file in the folder, for "nothing was written" checks.
    std::map<std::string, std::string> Snapshot() const;

    fs::path Dir;
    fs::path ConfigDir;
};

// The five member files of base (a path ending in the dot) and another base are equal.
void ExpectSameSet(const std::string& basePathA, const std::string& basePathB);
