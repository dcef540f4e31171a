// One preview frame of a LARA-sized model (15 meshes, about 1,500 textured polygons, 640 x 480):
// pose and render, against a plain clear of the same image buffer. Then sets whose preview
// once cost far more than their size (many pointers to one large mesh, a million whole-page
// texture samples): decoding, posing and drawing them stays within the picture's limits. The model
// is a generated figure; TESSIVANE_BENCH_SET=path.was OBJECT=n measures a set of your own as well.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "anim/load.h"
#include "anim/working.h"
#include "generator/generator.h"
#include "generator/heavy.h"
#include "model/objectset.h"
#include "preview/render.h"

namespace {

constexpr int32_t kWidth = 640, kHeight = 480;

struct Scene {
    WadObjectSet Wad;
    WorkingSet Work;
    PreviewModel Model;
    PreviewTextures Textures;
    Box Framing;
};

void Prepare(Scene& s, int32_t moveable) {
    LoadAnimations(s.Work, s.Wad, moveable, SampleToInfoTable{}, SoundNameTable{});
    s.Model = DecodeModel(s.Wad, moveable);
    s.Textures = DecodeTextures(s.Wad);
    if (s.Work.NumWorkAnims > 0) s.Framing = AnimationBox(s.Model, *WorkAnimAt(s.Work, 0));
}

// Detail 4 splits each box face into 16 quads: 15 meshes, 1,446 polygons.
const Scene& Figure() {
    static Scene s = [] {
        Scene f;
        SetShape shape;
        shape.Moveables = 2;
        shape.MaxAnimsPerMoveable = 3;
        shape.FigureDetail = 4;
        f.Wad = GenerateObjectSet(shape).WadData;
        Prepare(f, 0);
        return f;
    }();
    return s;
}

size_t Polygons(const PreviewModel& m) {
    size_t n = 0;
    for (const Mesh& mesh : m.Meshes) n += mesh.Polygons.size();
    return n;
}

void RunFrames(benchmark::State& state, const Scene& s) {
    if (s.Work.NumWorkAnims == 0) {
        state.SkipWithError("the moveable has no animations");
        return;
    }
    const WorkAnimation& w = *WorkAnimAt(s.Work, 0);
    const int32_t frames = PlayedFrames(w.Animation);
    Image image;
    image.Resize(kWidth, kHeight);
    RenderOptions options;
    int32_t f = 0;
    for (auto _ : state) {
        const Pose pose = PoseAt(s.Model, w, f);
        RenderPose(image, s.Model, s.Textures, pose, s.Framing, options);
        benchmark::DoNotOptimize(image.Pixels.data());
        f = (f + 1) % frames;
    }
    state.counters["meshes"] = double(s.Model.Meshes.size());
    state.counters["polygons"] = double(Polygons(s.Model));
}

void BM_PoseAndRenderFigure(benchmark::State& state) {
    RunFrames(state, Figure());
}
BENCHMARK(BM_PoseAndRenderFigure)->Unit(benchmark::kMillisecond);

void BM_PoseAndRenderOwnSet(benchmark::State& state) {
    static Scene s;
    static bool loaded = false;
    const char* path = std::getenv("TESSIVANE_BENCH_SET");
    if (path == nullptr) {
        state.SkipWithError("set TESSIVANE_BENCH_SET to a .was to measure it");
        return;
    }
    if (!loaded) {
        ObjectSet set;
        SampleToInfoTable s2i{};
        SetError err;
        if (!LoadObjectSet(path, set, s2i, err)) {
            state.SkipWithError("the set does not load");
            return;
        }
        s.Wad = std::move(set.WadData);
        const char* object = std::getenv("OBJECT");
        Prepare(s, object != nullptr ? std::atoi(object) : 0);
        loaded = true;
    }
    RunFrames(state, s);
}
BENCHMARK(BM_PoseAndRenderOwnSet)->Unit(benchmark::kMillisecond);

// What a newly shown animation costs before its first frame: the box of all its keyframes.
void BM_AnimationBoxFigure(benchmark::State& state) {
    const Scene& s = Figure();
    const WorkAnimation& w = *WorkAnimAt(s.Work, 0);
    for (auto _ : state) benchmark::DoNotOptimize(AnimationBox(s.Model, w));
    state.counters["keyframes"] = double(KeyframesHeld(w));
}
BENCHMARK(BM_AnimationBoxFigure)->Unit(benchmark::kMicrosecond);

// Everything a newly selected moveable costs before its first picture: decoding the model,
// framing and drawing frame 0.
void BM_SharedMeshFirstPicture(benchmark::State& state) {
    const auto pointers = static_cast<uint16_t>(state.range(0));
    const auto quads = static_cast<uint16_t>(state.range(1));
    const ObjectSet set = SharedMeshSet(pointers, quads);
    WorkingSet work;
    LoadAnimations(work, set.WadData, 0, SampleToInfoTable{}, SoundNameTable{});
    const WorkAnimation still;
    const WorkAnimation& w = work.NumWorkAnims > 0 ? *WorkAnimAt(work, 0) : still;
    const PreviewTextures textures = DecodeTextures(set.WadData);
    Image image;
    image.Resize(kWidth, kHeight);
    for (auto _ : state) {
        const PreviewModel model = DecodeModel(set.WadData, 0);
        RenderPose(image, model, textures, PoseAt(model, w, 0), AnimationBox(model, w),
                   RenderOptions{});
        benchmark::DoNotOptimize(image.Pixels.data());
    }
    state.counters["file_MB"] = double(SerializeMember(set, Member::Wad).size()) / 1e6;
}
BENCHMARK(BM_SharedMeshFirstPicture)
    ->Args({65535, 65535})
    ->Args({1000, 1000})
    ->Unit(benchmark::kMillisecond);

// Decoding the pages and samples of a set whose samples are each a whole page.
void BM_DecodeWholePageSamples(benchmark::State& state) {
    const ObjectSet set = WholePageSamplesSet(static_cast<int32_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(DecodeTextures(set.WadData));
}
BENCHMARK(BM_DecodeWholePageSamples)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The floor: filling the same colour and depth buffers once.
void BM_ClearImage(benchmark::State& state) {
    Image image;
    image.Resize(kWidth, kHeight);
    for (auto _ : state) {
        image.Clear(kPreviewBackground);
        benchmark::DoNotOptimize(image.Pixels.data());
    }
}
BENCHMARK(BM_ClearImage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
