// The glTF export of all 710 animations of a LARA against posing every keyframe of them once
// with the preview core; reading the file back, and importing it in place of the list, against
// the export; and the file's size against what it must hold: the animation floats (times, root
// translations, rotations), the mesh buffers and the PNG pages. Two LARAs, side by side:
//   Generated: a generated fifteen-mesh figure (about 1,500 textured polygons) whose twelve
//     animations are repeated to 710 in the list: short animations of random poses.
//   Coastal710: the samples' coastal LARA (445 animations, dressed in LARA_SKIN) with her
//     animations 0 to 264 inserted again, as a level builder grows her list; only where the
//     sample sets lie in TESSIVANE_SAMPLES_DIR (default ../shared/samples beside the sources).
// TESSIVANE_BENCH_SET=path.was OBJECT=n adds a moveable of your own set as Own;
// TESSIVANE_BENCH_DUMP=folder writes each scene's file there.

#include <benchmark/benchmark.h>
#include <tiny_gltf.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "generator/generator.h"
#include "gltf/gltf.h"
#include "gltf/transfer.h"
#include "anim/table.h"
#include "model/objectset.h"
#include "preview/pose.h"

namespace {

constexpr int32_t kLaraAnimations = 710;

struct Scene {
    std::string Name;
    WadObjectSet Wad;
    int32_t Moveable = 0;
    WorkingSet Work;
    PreviewModel Model;
    Bytes File;
    std::string Problem;
};

// The generated figure's animations repeated to 710 in the list.
void Grow(WorkingSet& ws, int32_t count) {
    const int32_t held = ws.NumWorkAnims;
    if (held == 0) return;
    for (int32_t i = held; i < count; ++i) {
        ws.WorkAnims.push_back(ws.WorkAnims[size_t(i % held)]);
        ws.AnimOrder.push_back(i);
        ws.StoredOrder.push_back(i);
    }
    ws.NumWorkAnims = std::max(held, count);
}

bool LoadSet(const std::string& path, WadObjectSet& wad) {
    ObjectSet set;
    SampleToInfoTable s2i{};
    SetError err;
    if (!LoadObjectSet(path, set, s2i, err)) return false;
    wad = std::move(set.WadData);
    return true;
}

// Loads the moveable's animations, grown to count when it has fewer and count > 0, and
// exports them once.
void Finish(Scene& f, int32_t grow) {
    LoadAnimations(f.Work, f.Wad, f.Moveable, SampleToInfoTable{}, SoundNameTable{});
    if (grow > 0) Grow(f.Work, grow);
    f.Model = GltfModel(f.Wad, f.Moveable, -1);
    ExportGltf(f.Wad, f.Moveable, f.Work, {}, f.File, f.Problem);
    if (const char* dump = std::getenv("TESSIVANE_BENCH_DUMP")) {
        const std::string path = std::string(dump) + "/" + f.Name + ".glb";
        if (FILE* out = std::fopen(path.c_str(), "wb")) {
            std::fwrite(f.File.data(), 1, f.File.size(), out);
            std::fclose(out);
        }
    }
}

std::vector<Scene>& Scenes() {
    static std::vector<Scene> scenes = [] {
        std::vector<Scene> out;
        Scene generated;
        generated.Name = "Generated";
        SetShape shape;
        shape.Moveables = 2;
        shape.MaxAnimsPerMoveable = 12;
        shape.FigureDetail = 4;
        generated.Wad = GenerateObjectSet(shape).WadData;
        Finish(generated, kLaraAnimations);
        out.push_back(std::move(generated));

        const char* dir = std::getenv("TESSIVANE_SAMPLES_DIR");
        Scene coastal;
        coastal.Name = "Coastal710";
        if (LoadSet(std::string(dir != nullptr ? dir : TESSIVANE_SAMPLES_DIR) + "/coastal.WAS",
                    coastal.Wad)) {
            InsertRequest again;
            again.Source = &coastal.Wad;
            for (int32_t p = 0; p <= 264; ++p) again.Positions.push_back(p);
            const WadObjectSet source = coastal.Wad;
            again.Source = &source;
            if (InsertAnimations(coastal.Wad, 0, again).Ok) {
                Finish(coastal, 0);
                out.push_back(std::move(coastal));
            }
        }

        if (const char* path = std::getenv("TESSIVANE_BENCH_SET")) {
            Scene own;
            own.Name = "Own";
            const char* object = std::getenv("OBJECT");
            own.Moveable = object != nullptr ? std::atoi(object) : 0;
            if (LoadSet(path, own.Wad)) {
                Finish(own, 0);
                out.push_back(std::move(own));
            }
        }
        return out;
    }();
    return scenes;
}

bool NoImages(tinygltf::Image*, const int, std::string*, std::string*, int, int,
              const unsigned char*, int, void*) {
    return true;
}

int64_t KeyframesOf(const Scene& s) {
    int64_t n = 0;
    for (int32_t p = 0; p < s.Work.NumWorkAnims; ++p)
        n += std::max(1, KeyframesHeld(*WorkAnimAt(s.Work, p)));
    return n;
}

void BM_PoseEveryKeyframe(benchmark::State& state, const Scene& s) {
    for (auto _ : state) {
        for (int32_t p = 0; p < s.Work.NumWorkAnims; ++p) {
            const WorkAnimation& w = *WorkAnimAt(s.Work, p);
            for (int32_t k = 0; k < KeyframesHeld(w); ++k)
                benchmark::DoNotOptimize(PoseAtKeyframe(s.Model, w, k, k));
        }
    }
    state.counters["animations"] = double(s.Work.NumWorkAnims);
    state.counters["keyframes"] = double(KeyframesOf(s));
}

void BM_ExportGltf(benchmark::State& state, const Scene& s) {
    if (s.File.empty()) {
        state.SkipWithError(s.Problem.c_str());
        return;
    }
    for (auto _ : state) {
        Bytes out;
        std::string problem;
        benchmark::DoNotOptimize(ExportGltf(s.Wad, s.Moveable, s.Work, {}, out, problem));
    }
    // What the file must hold: per keyframe a time, a translation and a rotation per joint, in
    // floats; the mesh buffers and pages as written (the binary chunk less the animation
    // floats). The coded keyframe words and the copy of the extras travel in the scene's
    // extras, in the JSON chunk.
    const int64_t keyframes = KeyframesOf(s);
    const double floats = double(keyframes) * (1 + 3 + 4 * double(s.Model.Meshes.size())) * 4;
    tinygltf::Model file;
    tinygltf::TinyGLTF loader;
    std::string err, warn;
    loader.SetImageLoader(NoImages, nullptr);
    double words = 0, copy = 0;
    if (loader.LoadBinaryFromMemory(&file, &err, &warn, s.File.data(), unsigned(s.File.size())) &&
        !file.scenes.empty()) {
        words = double(file.scenes[0].extras.Get("tessivaneKeyframeWords").Get<std::string>().size());
        copy = double(file.scenes[0].extras.Get("tessivaneAnimations").Get<std::string>().size());
    }
    uint32_t json = 0, bin = 0;
    std::memcpy(&json, s.File.data() + 12, 4);
    if (s.File.size() > 20 + json + 8) std::memcpy(&bin, s.File.data() + 20 + json, 4);
    const double meshesAndPages = double(bin) - floats;
    state.counters["copy_MB"] = copy / 1e6;
    state.counters["words_MB"] = words / 1e6;
    state.counters["file_MB"] = double(s.File.size()) / 1e6;
    state.counters["json_MB"] = double(json) / 1e6;
    state.counters["floats_MB"] = floats / 1e6;
    state.counters["meshes_pages_MB"] = meshesAndPages / 1e6;
    state.counters["size_ratio"] = double(s.File.size()) / (floats + meshesAndPages);
}

void BM_DecodeGltf(benchmark::State& state, const Scene& s) {
    if (s.File.empty()) {
        state.SkipWithError(s.Problem.c_str());
        return;
    }
    for (auto _ : state) {
        std::vector<GltfAnimation> out;
        std::string problem;
        benchmark::DoNotOptimize(DecodeGltf(s.File, s.Model, out, problem));
    }
}

// The whole import: the file read, its animations in place of the moveable's list.
void BM_ImportGltf(benchmark::State& state, const Scene& s) {
    if (s.File.empty()) {
        state.SkipWithError(s.Problem.c_str());
        return;
    }
    GltfImportRequest replace;
    replace.Replace = true;
    for (auto _ : state) {
        state.PauseTiming();
        WadObjectSet set = s.Wad;
        state.ResumeTiming();
        const GltfResult r = ImportGltf(set, s.Moveable, s.File, "bench.glb", replace);
        if (!r.Ok) state.SkipWithError(r.Message.c_str());
        benchmark::DoNotOptimize(set);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    for (const Scene& s : Scenes()) {
        for (auto [name, run] : {std::pair{"PoseEveryKeyframe", BM_PoseEveryKeyframe},
                                 {"ExportGltf", BM_ExportGltf},
                                 {"DecodeGltf", BM_DecodeGltf},
                                 {"ImportGltf", BM_ImportGltf}})
            benchmark::RegisterBenchmark((std::string(name) + "/" + s.Name).c_str(), run, std::cref(s))
                ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
