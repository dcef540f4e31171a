#pragma once

// Helpers shared by the object set file tests: temporary folders, whole-file bytes, the shapes
// of generated sets and the section layout of the two formats.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "generator/generator.h"
#include "model/objectset.h"
#include "model/pathtext.h"

namespace modeltest {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
  public:
    TempDir() {
        // create_directory reports an existing folder, so a name is never shared.
        std::random_device random;
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            char name[32];
            std::snprintf(name, sizeof name, "tessivane-test-%08x", random());
            const fs::path candidate = fs::temp_directory_path() / name;
            if (fs::create_directory(candidate)) path_ = candidate;
        }
        if (path_.empty()) throw std::runtime_error("cannot create a temporary folder");
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const fs::path& Path() const { return path_; }
    std::string operator/(const std::string& name) const {
        return PathToUtf8(path_ / PathFromUtf8(name));
    }

    // Names of the files in the folder, sorted.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(path_)) {
            names.push_back(PathToUtf8(e.path().filename()));
        }
        std::sort(names.begin(), names.end());
        return names;
    }

  private:
    fs::path path_;
};

inline Bytes FileBytes(const std::string& path) {
    std::ifstream in(PathFromUtf8(path), std::ios::binary);
    EXPECT_TRUE(in.good()) << "cannot open " << path;
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void PutFile(const std::string& path, const Bytes& data) {
    std::ofstream out(PathFromUtf8(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()),
              static_cast<std::streamsize>(data.size()));
    ASSERT_TRUE(out.good()) << "cannot write " << path;
}

inline Bytes WadImage(const WadObjectSet& set) {
    MemorySink sink;
    EXPECT_TRUE(WriteWAD(sink, set));
    return std::move(sink.Data);
}

inline Bytes SfxImage(const SfxSoundSet& set) {
    MemorySink sink;
    EXPECT_TRUE(WriteSFX(sink, set));
    return std::move(sink.Data);
}

struct NamedShape {
    const char* Name;
    SetShape Shape;
};

// Generated sets of several shapes: the default, empty sections everywhere, no statics,
// trailing bytes, many moveables, empty tables in a full set, companions of one byte.
inline std::vector<NamedShape> Shapes() {
    std::vector<NamedShape> shapes;
    shapes.push_back({"Default", SetShape{}});

    SetShape empty;
    empty.Moveables = 0;
    empty.StateChanges = 0;
    empty.Dispatches = 0;
    empty.Links = 0;
    empty.Statics = 0;
    empty.TextureRows = 0;
    empty.MeshWords = 0;
    empty.MeshPointers = 0;
    empty.TextureSamples = 0;
    empty.SoundInfos = 0;
    empty.Samples = 0;
    empty.CompanionBytes = 0;
    shapes.push_back({"EmptySections", empty});

    SetShape noStatics;
    noStatics.Seed = 7;
    noStatics.Statics = 0;
    noStatics.CommandsPerAnim = 0;
    shapes.push_back({"NoStaticsNoCommands", noStatics});

    SetShape trailing;
    trailing.Seed = 11;
    trailing.WadTrailingBytes = 37;
    trailing.SfxTrailingBytes = 12;
    shapes.push_back({"TrailingBytes", trailing});

    SetShape many;
    many.Seed = 12345;
    many.Moveables = 90;
    many.MaxAnimsPerMoveable = 12;
    many.CommandsPerAnim = 6;
    many.KeyframeWordsPerAnim = 200;
    many.TextureRows = 5;
    many.SoundInfos = 120;
    many.Samples = 300;
    many.Statics = 40;
    shapes.push_back({"ManyMoveables", many});

    // Like real sets: empty state change, dispatch and command sections, an .sfx without
    // infos or samples but with bytes after them, empty companions.
    SetShape likeReal;
    likeReal.Seed = 4;
    likeReal.StateChanges = 0;
    likeReal.Dispatches = 0;
    likeReal.CommandsPerAnim = 0;
    likeReal.SoundInfos = 0;
    likeReal.Samples = 0;
    likeReal.SfxTrailingBytes = 12;
    likeReal.CompanionBytes = 0;
    shapes.push_back({"EmptyTablesInAFullSet", likeReal});

    SetShape tiny;
    tiny.Seed = 3;
    tiny.Moveables = 1;
    tiny.MaxAnimsPerMoveable = 1;
    tiny.KeyframeWordsPerAnim = 0;
    tiny.CompanionBytes = 1;
    tiny.FirstObjectID = 460;
    shapes.push_back({"OneByteCompanions", tiny});
    return shapes;
}

inline void PrintTo(const NamedShape& s, std::ostream* os) {
    *os << s.Name;
}

inline std::string ShapeName(const testing::TestParamInfo<NamedShape>& info) {
    return info.param.Name;
}

// One field of a file image: a count or a section, where it starts and how long it is.
struct Field {
    std::string Name;
    size_t Offset;
    size_t Size;
    bool IsCount;
    size_t ElementSize;  // for a count: size of one element of the section it counts
};

class LayoutBuilder {
  public:
    void Count(const std::string& name, size_t elementSize) { Add(name, 4, true, elementSize); }
    void Section(const std::string& name, size_t size) { Add(name, size, false, 0); }
    std::vector<Field> Fields;

  private:
    void Add(const std::string& name, size_t size, bool isCount, size_t elementSize) {
        Fields.push_back(Field{name, at_, size, isCount, elementSize});
        at_ += size;
    }
    size_t at_ = 0;
};

// Every field of a .wad image of set, in file order (the trailing bytes excluded).
inline std::vector<Field> WadLayout(const WadObjectSet& s) {
    LayoutBuilder b;
    b.Section("Version", 4);
    b.Count("NumTextureSamples", 8);
    b.Section("TextureSamples", s.TextureSamples.size() * 8);
    b.Count("NumTextureBytes", kTextureRowBytes);
    b.Section("TextureData", s.TextureData.size());
    b.Count("NumMeshPointers", 4);
    b.Section("MeshPointers", s.MeshPointers.size() * 4);
    b.Count("NumMeshWords", 2);
    b.Section("MeshData", s.MeshData.size());
    b.Count("NumAnimations", 40);
    b.Section("Animations", s.Animations.size() * 40);
    b.Count("NumStateChanges", 6);
    b.Section("StateChanges", s.StateChanges.size() * 6);
    b.Count("NumDispatches", 8);
    b.Section("Dispatches", s.Dispatches.size() * 8);
    b.Count("NumAnimCommandWords", 2);
    b.Section("AnimCommands", s.AnimCommands.size() * 2);
    b.Count("NumLinks", 4);
    b.Section("Links", s.Links.size() * 4);
    b.Count("NumKeyframeWords", 2);
    b.Section("Keyframes", s.Keyframes.size() * 2);
    b.Count("NumMoveables", 18);
    b.Section("Moveables", s.Moveables.size() * 18);
    b.Count("NumStatics", 32);
    b.Section("Statics", s.Statics.size() * 32);
    return b.Fields;
}

inline std::vector<Field> SfxLayout(const SfxSoundSet& s) {
    LayoutBuilder b;
    b.Section("SoundMap", 740);
    b.Count("NumSoundInfos", 8);
    b.Section("SoundInfos", s.SoundInfos.size() * 8);
    b.Count("NumSamples", 4);
    b.Section("Samples", s.Samples.size() * 4);
    return b.Fields;
}

inline Field FieldNamed(const std::vector<Field>& fields, const std::string& name) {
    for (const Field& f : fields) {
        if (f.Name == name) return f;
    }
    throw std::runtime_error("no field " + name);
}

inline Bytes WithI32At(Bytes image, size_t offset, int32_t v) {
    PutI32(&image.at(offset), v);
    return image;
}

// The field that follows a count: the section it counts.
inline Field SectionAfter(const std::vector<Field>& fields, const Field& count) {
    for (size_t i = 0; i + 1 < fields.size(); ++i) {
        if (fields[i].Name == count.Name) return fields[i + 1];
    }
    throw std::runtime_error("no section after " + count.Name);
}

}  // namespace modeltest
