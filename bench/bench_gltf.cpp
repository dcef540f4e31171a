// The glTF export of every animation of a big LARA (710 animations of a fifteen-mesh figure,
// about 1,500 textured polygons) against posing every keyframe of them once with the preview
// core; reading the file back, and importing it in place of the list, against the export; and the file's size against what it must
// hold: the animation floats (times, root translations, rotations), the mesh buffers and the
// PNG pages. TESSIVANE_BENCH_SET=path.was OBJECT=n measures a moveable of your own set instead.

#include <benchmark/benchmark.h>
#include <tiny_gltf.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "generator/generator.h"
#include "gltf/gltf.h"
#include "gltf/transfer.h"
#include "model/objectset.h"
#include "preview/pose.h"

namespace {

constexpr int32_t kLaraAnimations = 710;

struct Scene {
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

const Scene& TheScene() {
    static Scene s = [] {
        Scene f;
        const char* path = std::getenv("TESSIVANE_BENCH_SET");
        if (path != nullptr) {
            ObjectSet set;
            SampleToInfoTable s2i{};
            SetError err;
            if (LoadObjectSet(path, set, s2i, err)) f.Wad = std::move(set.WadData);
            const char* object = std::getenv("OBJECT");
            f.Moveable = object != nullptr ? std::atoi(object) : 0;
        } else {
            SetShape shape;
            shape.Moveables = 2;
            shape.MaxAnimsPerMoveable = 12;
            shape.FigureDetail = 4;
            f.Wad = GenerateObjectSet(shape).WadData;
        }
        LoadAnimations(f.Work, f.Wad, f.Moveable, SampleToInfoTable{}, SoundNameTable{});
        if (path == nullptr) Grow(f.Work, kLaraAnimations);
        f.Model = GltfModel(f.Wad, f.Moveable, -1);
        ExportGltf(f.Wad, f.Moveable, f.Work, {}, f.File, f.Problem);
        if (const char* dump = std::getenv("TESSIVANE_BENCH_DUMP")) {
            if (FILE* out = std::fopen(dump, "wb")) {
                std::fwrite(f.File.data(), 1, f.File.size(), out);
                std::fclose(out);
            }
        }
        return f;
    }();
    return s;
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

void BM_PoseEveryKeyframe(benchmark::State& state) {
    const Scene& s = TheScene();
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
BENCHMARK(BM_PoseEveryKeyframe)->Unit(benchmark::kMillisecond);

void BM_ExportGltf(benchmark::State& state) {
    const Scene& s = TheScene();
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
    // floats; the mesh buffers and pages as written (the binary chunk less the animation floats
    // and the deflated copy of the keyframe words).
    const int64_t keyframes = KeyframesOf(s);
    const double floats = double(keyframes) * (1 + 3 + 4 * double(s.Model.Meshes.size())) * 4;
    tinygltf::Model file;
    tinygltf::TinyGLTF loader;
    std::string err, warn;
    loader.SetImageLoader(NoImages, nullptr);
    double words = 0;
    if (loader.LoadBinaryFromMemory(&file, &err, &warn, s.File.data(), unsigned(s.File.size())))
        words = double(file.bufferViews[size_t(file.extras.Get("keyframeWords").Get("bufferView")
                                                   .Get<int>())].byteLength);
    uint32_t json = 0, bin = 0;
    std::memcpy(&json, s.File.data() + 12, 4);
    if (s.File.size() > 20 + json + 8) std::memcpy(&bin, s.File.data() + 20 + json, 4);
    const double meshesAndPages = double(bin) - floats - words;
    state.counters["words_MB"] = words / 1e6;
    state.counters["file_MB"] = double(s.File.size()) / 1e6;
    state.counters["json_MB"] = double(json) / 1e6;
    state.counters["floats_MB"] = floats / 1e6;
    state.counters["meshes_pages_MB"] = meshesAndPages / 1e6;
    state.counters["size_ratio"] = double(s.File.size()) / (floats + meshesAndPages);
}
BENCHMARK(BM_ExportGltf)->Unit(benchmark::kMillisecond);

void BM_DecodeGltf(benchmark::State& state) {
    const Scene& s = TheScene();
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
BENCHMARK(BM_DecodeGltf)->Unit(benchmark::kMillisecond);

// The whole import: the file read, its animations in place of the moveable's list.
void BM_ImportGltf(benchmark::State& state) {
    const Scene& s = TheScene();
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
BENCHMARK(BM_ImportGltf)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
