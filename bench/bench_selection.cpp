// Selecting a moveable: the write-back of the previous selection and the extraction of the
// next, on a moveable of 2,000 animations holding 1,000,000 keyframe words, measured against a
// plain copy of the same keyframe bytes; and the write-back of a reordered list with its links
// following, against the same with links staying.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "anim/load.h"
#include "anim/store.h"
#include "anim/working.h"

namespace {

constexpr int32_t kAnimations = 2000;
constexpr int32_t kWordsPerAnim = 500;  // 1,000,000 words in all
constexpr int32_t kSmallMoveables = 8;

// One big moveable first, then a few small ones sharing a little of the data.
WadObjectSet BigSet() {
    WadObjectSet set;
    const int32_t total = kAnimations + kSmallMoveables;
    set.NumAnimations = total;
    set.Animations.resize(static_cast<size_t>(total));
    set.NumKeyframeWords = total * kWordsPerAnim;
    set.Keyframes.resize(static_cast<size_t>(set.NumKeyframeWords));
    for (size_t k = 0; k < set.Keyframes.size(); ++k) {
        set.Keyframes[k] = static_cast<int16_t>(k * 7);
    }
    // Every animation: a 4-word command, a sound command and a 1-word command.
    for (int32_t a = 0; a < total; ++a) {
        WadAnimation& anim = set.Animations[static_cast<size_t>(a)];
        anim.SetKeyframeOffset(a * kWordsPerAnim * 2);
        anim.SetStateID(static_cast<int16_t>(a % 100));
        anim.SetFrameStart(0);
        anim.SetFrameEnd(24);
        anim.SetNumAnimCommands(3);
        anim.SetAnimCommandOffset(static_cast<int16_t>((a % 1000) * 8));
    }
    // Links as real sets have them: each animation leads to the next and has one state change
    // with two dispatches into its own moveable.
    for (int32_t a = 0; a < total; ++a) {
        WadAnimation& anim = set.Animations[static_cast<size_t>(a)];
        anim.SetNextAnimation(static_cast<int16_t>((a + 1) % total));
        anim.SetNumStateChanges(1);
        anim.SetStateChangeOffset(static_cast<uint16_t>(a));
        WadStateChange sc;
        sc.SetNumDispatches(2);
        sc.SetDispatchOffset(static_cast<uint16_t>(2 * a));
        set.StateChanges.push_back(sc);
        for (const int32_t step : {7, 501}) {
            WadDispatch d;
            d.SetNextAnimation(static_cast<int16_t>((a + step) % kAnimations));
            set.Dispatches.push_back(d);
        }
    }
    set.NumStateChanges = static_cast<int32_t>(set.StateChanges.size());
    set.NumDispatches = static_cast<int32_t>(set.Dispatches.size());
    for (int32_t c = 0; c < 1000; ++c) {
        set.AnimCommands.insert(set.AnimCommands.end(),
                                {1, 0, 0, 0, 5, 0, static_cast<int16_t>(c % 370), 3});
    }
    set.NumAnimCommandWords = static_cast<int32_t>(set.AnimCommands.size());
    set.NumMoveables = 1 + kSmallMoveables;
    set.Moveables.resize(static_cast<size_t>(set.NumMoveables));
    for (int32_t m = 0; m < set.NumMoveables; ++m) {
        set.Moveables[static_cast<size_t>(m)].SetAnimIndex(
            static_cast<int16_t>(m == 0 ? 0 : kAnimations + m - 1));
    }
    return set;
}

struct Catalogue {
    SampleToInfoTable SampleToInfo{};
    SoundNameTable SoundNames;
    Catalogue() {
        for (size_t i = 0; i < SampleToInfo.size(); ++i)
            SampleToInfo[i] = static_cast<int32_t>(i % 371);
        for (size_t i = 0; i < SoundNames.size(); ++i)
            SoundNames[i] = "SoundID" + SignSlot(static_cast<int64_t>(i));
    }
};

const WadObjectSet& Pristine() {
    static const WadObjectSet set = BigSet();
    return set;
}

// The window sets its caption here and lets events run; the benchmark only keeps the text.
void Select(WorkingSet& ws, WadObjectSet& set, const Catalogue& cat, std::string& caption,
            LinkRule links = LinkRule::Stay) {
    StoreAnimations(
        ws, set, [&caption](const std::string& text) { caption = text; }, links);
    benchmark::DoNotOptimize(LoadAnimations(ws, set, 0, cat.SampleToInfo, cat.SoundNames));
}

// Plain: a selection without an import, nothing appended. After an import every write-back
// appends the moveable's words, so the set is reset outside the timed part. FreshSet: a copy
// of the set as read from file, its arrays exactly full, so the write-back also grows
// Keyframes. GrownSet: Keyframes cut back to its old length but keeping its room, as in a
// session that has stored imports before. Reordered: the list reversed before each selection,
// so every record moves, and with links following every link into the moveable (2,008
// NextAnimation and 4,016 dispatches) is mapped.
enum class Case { Plain, FreshSet, GrownSet, ReorderedLinksStay, ReorderedLinksFollow };

template <Case kCase>
void BM_SelectMoveable(benchmark::State& state) {
    const Catalogue cat;
    WadObjectSet set = Pristine();
    WorkingSet ws;
    LoadAnimations(ws, set, 0, cat.SampleToInfo, cat.SoundNames);
    std::string caption;
    for (auto _ : state) {
        const bool reordered =
            kCase == Case::ReorderedLinksStay || kCase == Case::ReorderedLinksFollow;
        if (reordered) std::reverse(ws.AnimOrder.begin(), ws.AnimOrder.end());
        if (kCase != Case::Plain && !reordered) {
            state.PauseTiming();
            if (kCase == Case::FreshSet) {
                set = WadObjectSet(Pristine());
            } else {
                set.Animations = Pristine().Animations;
                set.Keyframes.resize(Pristine().Keyframes.size());
                set.NumKeyframeWords = Pristine().NumKeyframeWords;
            }
            ws.KeyframesChanged = true;
            state.ResumeTiming();
        }
        Select(ws, set, cat, caption,
               kCase == Case::ReorderedLinksFollow ? LinkRule::Follow : LinkRule::Stay);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kAnimations * kWordsPerAnim * 2);
}

void BM_CopyKeyframeBytes(benchmark::State& state) {
    const size_t bytes = static_cast<size_t>(kAnimations) * kWordsPerAnim * 2;
    const std::vector<int16_t> from(Pristine().Keyframes.begin(),
                                    Pristine().Keyframes.begin() + kAnimations * kWordsPerAnim);
    std::vector<int16_t> to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

BENCHMARK_TEMPLATE(BM_SelectMoveable, Case::Plain)
    ->Name("BM_SelectMoveable")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_SelectMoveable, Case::FreshSet)
    ->Name("BM_SelectMoveableAfterImport/FreshSet")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_SelectMoveable, Case::GrownSet)
    ->Name("BM_SelectMoveableAfterImport/GrownSet")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_SelectMoveable, Case::ReorderedLinksStay)
    ->Name("BM_SelectReordered/LinksStay")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_SelectMoveable, Case::ReorderedLinksFollow)
    ->Name("BM_SelectReordered/LinksFollow")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyKeyframeBytes)->Unit(benchmark::kMicrosecond);

// Keeps each benchmark's CPU time per iteration (the median when repeated) so the ratios can
// be printed at the end. CPU time: the machine may be shared, and waiting for it is not ours.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Iteration || median) {
                Seconds[run.run_name.str()] = run.GetAdjustedCPUTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> Seconds;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto stay = reporter.Seconds.find("BM_SelectReordered/LinksStay");
    const auto follow = reporter.Seconds.find("BM_SelectReordered/LinksFollow");
    if (stay != reporter.Seconds.end() && follow != reporter.Seconds.end() && stay->second > 0) {
        std::printf("%-40s %6.2f x the same selection with links staying\n", follow->first.c_str(),
                    follow->second / stay->second);
    }
    const auto copy = reporter.Seconds.find("BM_CopyKeyframeBytes");
    if (copy == reporter.Seconds.end() || copy->second <= 0) return 0;
    for (const char* name : {"BM_SelectMoveable", "BM_SelectMoveableAfterImport/FreshSet",
                             "BM_SelectMoveableAfterImport/GrownSet"}) {
        const auto it = reporter.Seconds.find(name);
        if (it == reporter.Seconds.end()) continue;
        std::printf("%-40s %6.2f x the plain copy of the keyframe bytes (goal: within 3)\n", name,
                    it->second / copy->second);
    }
    benchmark::Shutdown();
    return 0;
}
