// What an undo step of an edit of the whole animation table keeps, on a generated set of at
// least 50 MB: the snapshot of its animation tables (AnimTables, taken twice per step) against
// a copy of the whole .wad model.

#include <benchmark/benchmark.h>

#include <cstdio>

#include "generator/generator.h"
#include "session/session.h"

namespace {

const WadObjectSet& Big() {
    static const WadObjectSet set = GenerateObjectSet(LargeShape(50u << 20, 7)).WadData;
    return set;
}

void BM_TablesSnapshot(benchmark::State& state) {
    const WadObjectSet& set = Big();
    for (auto _ : state) benchmark::DoNotOptimize(TablesOf(set));
    state.counters["tableMB"] = static_cast<double>(set.Keyframes.size() * 2 +
                                                    set.Animations.size() * sizeof(WadAnimation)) /
                                (1 << 20);
}
BENCHMARK(BM_TablesSnapshot)->Unit(benchmark::kMillisecond);

void BM_WholeWadCopy(benchmark::State& state) {
    const WadObjectSet& set = Big();
    for (auto _ : state) benchmark::DoNotOptimize(WadObjectSet(set));
}
BENCHMARK(BM_WholeWadCopy)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
