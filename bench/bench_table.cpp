// Replacing a moveable's 445 animations with another set's 710 and saving, against a plain
// load and save of the same set. Prints the medians of alternating rounds and their ratio.
//
//   bench_table [benchmark options]
//   TESSIVANE_BENCH_SET=coastal.was TESSIVANE_BENCH_SOURCE=big.was bench_table   (object 0 of
//   each: your own sets instead of the generated ones)

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "anim/table.h"
#include "generator/generator.h"
#include "model/objectset.h"

namespace fs = std::filesystem;

namespace {

struct Fixture {
    fs::path Dir;
    std::string Target;  // the set whose object 0 is replaced
    ObjectSet Source;    // the set whose object 0 replaces it, loaded once
};
Fixture gFixture;

void Fail(const std::string& what) {
    std::fprintf(stderr, "bench_table: %s\n", what.c_str());
    std::exit(1);
}

std::string SavedName() {
    return (gFixture.Dir / "saved.was").string();
}

void RemoveSaved() {
    for (const Member m : kMembers)
        fs::remove(BasePathFromName(SavedName()) + MemberExtension(m));
}

ObjectSet Load(const std::string& name) {
    ObjectSet set;
    SampleToInfoTable table{};
    SetError err;
    if (!LoadObjectSet(name, set, table, err)) Fail("load " + name + ": " + err.Error.Description);
    return set;
}

void Save(ObjectSet& set) {
    SetError err;
    if (!SaveObjectSet(SavedName(), set, err)) Fail("save: " + err.Error.Description);
}

void LoadSave() {
    ObjectSet set = Load(gFixture.Target);
    Save(set);
}

void LoadReplaceSave() {
    ObjectSet set = Load(gFixture.Target);
    InsertRequest request;
    request.Source = &gFixture.Source.WadData;
    request.Replace = true;
    request.Redirect = 0;
    const TableResult r = InsertAnimations(set.WadData, 0, request);
    if (!r.Ok) Fail("replace refused: " + r.Problems[0]);
    Save(set);
}

// A set shaped like a stock one (a 1.5 MB texture, about 700 animations of 60 keyframe words
// per mesh) whose object 0 has exactly `count` animations of 15 meshes.
ObjectSet MakeSet(uint32_t seed, int32_t count) {
    SetShape shape;
    shape.Seed = seed;
    shape.Moveables = 120;
    shape.MaxAnimsPerMoveable = 5;
    shape.KeyframeWordsPerAnim = 900;
    shape.TextureRows = 2048;
    shape.MeshWords = 300000;
    shape.CommandsPerAnim = 3;
    ObjectSet set = GenerateObjectSet(shape);
    WadObjectSet& wad = set.WadData;
    for (WadMoveable& mv : wad.Moveables) mv.SetNumMeshes(15);
    while (CountAnimations(wad, 0) < count) {
        InsertRequest request;
        request.Source = &wad;
        request.SourceMoveable = static_cast<int32_t>(1 + CountAnimations(wad, 0) % 40);
        if (CountAnimations(wad, request.SourceMoveable) == 0) request.SourceMoveable = 0;
        request.Redirect = 0;
        const TableResult r = InsertAnimations(wad, 0, request);
        if (!r.Ok) Fail("growing object 0: " + r.Problems[0]);
    }
    std::vector<int32_t> extra;
    for (int32_t p = count; p < CountAnimations(wad, 0); ++p) extra.push_back(p);
    if (!extra.empty() && !DeleteAnimations(wad, 0, extra, 0).Ok) Fail("trimming object 0");
    return set;
}

double SecondsOf(void (*job)()) {
    const auto start = std::chrono::steady_clock::now();
    job();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_LoadSave(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        RemoveSaved();
        state.ResumeTiming();
        LoadSave();
    }
}

void BM_LoadReplaceSave(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        RemoveSaved();
        state.ResumeTiming();
        LoadReplaceSave();
    }
}

// The replacement alone, in memory: what the table core adds to a load and save.
void BM_ReplaceInMemory(benchmark::State& state) {
    const ObjectSet loaded = Load(gFixture.Target);
    for (auto _ : state) {
        state.PauseTiming();
        WadObjectSet wad = loaded.WadData;
        state.ResumeTiming();
        InsertRequest request;
        request.Source = &gFixture.Source.WadData;
        request.Replace = true;
        request.Redirect = 0;
        if (!InsertAnimations(wad, 0, request).Ok) Fail("replace refused");
    }
}

BENCHMARK(BM_ReplaceInMemory)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_LoadSave)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_LoadReplaceSave)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

// Alternates the two jobs so that a change in the machine's load hits both alike.
void PrintAlternatingRounds(int rounds) {
    std::vector<double> plain, replace;
    for (int i = 0; i < rounds; ++i) {
        RemoveSaved();
        plain.push_back(SecondsOf(LoadSave));
        RemoveSaved();
        replace.push_back(SecondsOf(LoadReplaceSave));
    }
    std::printf(
        "alternating rounds (%d), medians: load + save %.1f ms, load + replace object 0 (%d -> "
        "%d animations) + save %.1f ms, ratio %.2f (goal <= 1.3)\n",
        rounds, Median(plain) * 1e3, CountAnimations(Load(gFixture.Target).WadData, 0),
        CountAnimations(gFixture.Source.WadData, 0), Median(replace) * 1e3,
        Median(replace) / Median(plain));
}

void MakeFixture() {
    char pattern[] = "/tmp/tessivane-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) Fail("cannot make a temporary folder");
    gFixture.Dir = pattern;
    const char* target = std::getenv("TESSIVANE_BENCH_SET");
    const char* source = std::getenv("TESSIVANE_BENCH_SOURCE");
    if (target && source) {
        gFixture.Target = target;
        gFixture.Source = Load(source);
        return;
    }
    const std::string base = (gFixture.Dir / "target.").string();
    FileError err;
    if (!WriteGeneratedSet(MakeSet(1, 445), base, err)) Fail("cannot write the generated set");
    gFixture.Target = base + "was";
    gFixture.Source = MakeSet(2, 710);
}

}  // namespace

int main(int argc, char** argv) {
    MakeFixture();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    PrintAlternatingRounds(15);
    fs::remove_all(gFixture.Dir);
    return 0;
}
