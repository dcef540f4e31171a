#pragma once

// Generated sets, their moveables' animations and the exported files, for the glTF tests.

#include <gtest/gtest.h>

#include <tiny_gltf.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include <sys/wait.h>
#include <unistd.h>

#include "generator/generator.h"
#include "gltf/gltf.h"

namespace gltftest {

namespace fs = std::filesystem;

// A moveable of a set with its animations loaded as the window loads them.
struct Selected {
    WadObjectSet Set;
    int32_t Moveable = 0;
    WorkingSet Work;
};

inline void Select(const WadObjectSet& set, int32_t m, Selected& s) {
    s.Set = set;
    s.Moveable = m;
    s.Work = WorkingSet{};
    static const SoundNameTable names{};
    static const SampleToInfoTable table{};
    LoadAnimations(s.Work, s.Set, m, table, names);
}

inline SetShape FigureShape(uint32_t seed) {
    SetShape shape;
    shape.Seed = seed;
    shape.FigureDetail = 1;
    shape.MaxAnimsPerMoveable = 6;
    return shape;
}

inline Bytes Export(const Selected& s, const GltfExportOptions& options = {}) {
    Bytes glb;
    std::string problem;
    EXPECT_TRUE(ExportGltf(s.Set, s.Moveable, s.Work, options, glb, problem)) << problem;
    return glb;
}

// Moveable 0 of a generated figure set, exported, with the model its file was made for.
struct ExportedFigure {
    Selected S;
    Bytes Glb;
    PreviewModel Model;
    explicit ExportedFigure(uint32_t seed) {
        Select(GenerateObjectSet(FigureShape(seed)).WadData, 0, S);
        Glb = Export(S);
        Model = GltfModel(S.Set, 0, -1);
    }
};

inline tinygltf::Model Parse(const Bytes& glb) {
    tinygltf::Model m;
    tinygltf::TinyGLTF loader;
    std::string err, warn;
    EXPECT_TRUE(loader.LoadBinaryFromMemory(&m, &err, &warn, glb.data(),
                                            static_cast<unsigned int>(glb.size())))
        << err;
    return m;
}

// The record's fields that travel with the animation (not its offsets into the set).
inline void ExpectSameRecord(const WadAnimation& got, const WadAnimation& want, const std::string& what) {
    // FrameRate to FrameEnd, NextFrame, NumStateChanges, NumAnimCommands; NextAnimation is
    // compared as a link.
    for (size_t i = 4; i < 38; ++i) {
        if ((i >= 28 && i < 30) || (i >= 34 && i < 36)) continue;
        EXPECT_EQ(got.Bytes[i], want.Bytes[i]) << what << " record byte " << i;
    }
}

// back, read from a file of s's moveable, holds every animation as it left: name, keyframe
// words, record, links, state changes and commands.
inline void ExpectAnimationsOf(const std::vector<GltfAnimation>& back, const Selected& s,
                               const std::string& what) {
    ASSERT_EQ(back.size(), size_t(s.Work.NumWorkAnims)) << what;
    for (int32_t p = 0; p < s.Work.NumWorkAnims; ++p) {
        const GltfAnimation want = AnimationOf(s.Set, s.Moveable, s.Work, p);
        const GltfAnimation& got = back[size_t(p)];
        const std::string at = what + " position " + std::to_string(p);
        EXPECT_EQ(got.Name, want.Name) << at;
        EXPECT_EQ(got.Anim.KeyframeWords, want.Anim.KeyframeWords) << at;
        EXPECT_EQ(got.Anim.KeyframeWordCount, int32_t(want.Anim.KeyframeWords.size())) << at;
        ExpectSameRecord(got.Anim.Animation, want.Anim.Animation, at);
        EXPECT_TRUE(got.Next == want.Next) << at;
        EXPECT_TRUE(got.StateChanges == want.StateChanges) << at;
        EXPECT_EQ(got.CommandWords, want.CommandWords) << at;
        EXPECT_EQ(got.NumCommands, want.NumCommands) << at;
        if (::testing::Test::HasFailure()) return;
    }
}

// A model written back as a .glb, as another program that read and changed it would.
inline Bytes Written(tinygltf::Model& m) {
    std::ostringstream stream;
    tinygltf::TinyGLTF writer;
    EXPECT_TRUE(writer.WriteGltfSceneToStream(&m, stream, false, true));
    const std::string bytes = stream.str();
    return Bytes(bytes.begin(), bytes.end());
}

// A folder of this test process, removed when it ends.
struct TempFolder {
    fs::path Dir = fs::temp_directory_path() / ("tessivane-gltf-" + std::to_string(::getpid()));
    TempFolder() { fs::create_directories(Dir); }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(Dir, ec);
    }
};

inline fs::path TempFile(const std::string& name) {
    static const TempFolder folder;
    return folder.Dir / name;
}

inline void WriteFile(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline bool OnPath(const char* program) {
    const std::string probe = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(probe.c_str()) == 0;
}

// Runs a command and returns its exit status and standard output.
inline int RunCommand(const std::string& command, std::string& output) {
    output.clear();
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (p == nullptr) return -1;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) output.append(buf, n);
    const int status = ::pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace gltftest
