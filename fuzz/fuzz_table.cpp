// libFuzzer target for the table operations: every operation on the first moveables of a
// mutated .wad image either refuses and leaves the set as it was, or gives a set that writes,
// reads back the same, and whose runs can be extracted again.

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "anim/table.h"
#include "model/wad.h"

namespace {

constexpr int32_t kMoveablesTried = 3;

void Abort(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// A result that was applied must be a set that loads again; a refusal must change nothing.
void Check(const WadObjectSet& before, const WadObjectSet& after, const TableResult& r) {
    if (!r.Ok) {
        if (!(after == before)) Abort("a refused operation changed the set");
        return;
    }
    MemorySink sink;
    if (!WriteWAD(sink, after)) Abort("the changed set does not write");
    WadObjectSet back;
    FileError err;
    if (!ParseWAD(SpanOf(sink.Data), back, err)) Abort("the changed set does not read back");
    if (!(back == after)) Abort("the changed set reads back different");
    for (int32_t m = 0; m < after.NumMoveables; ++m) {
        WorkingSet ws;
        LoadAnimations(ws, after, m, SampleToInfoTable{}, SoundNameTable{});
    }
}

template <class Op>
void Try(const WadObjectSet& set, Op op) {
    WadObjectSet work = set;
    const TableResult r = op(work);
    Check(set, work, r);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WadObjectSet set;
    FileError err;
    if (!ParseWAD(ByteSpan{data, size}, set, err)) return 0;
    const int32_t moveables = std::min<int32_t>(set.NumMoveables, kMoveablesTried);
    for (int32_t m = 0; m < moveables && static_cast<size_t>(m) < set.Moveables.size(); ++m) {
        const int32_t n = std::max(CountAnimations(set, m), 0);
        const int32_t last = std::max(n - 1, 0);
        Try(set, [&](WadObjectSet& w) { return DeleteAnimations(w, m, {0}); });
        Try(set, [&](WadObjectSet& w) { return DeleteAnimations(w, m, {last}, 0); });
        Try(set, [&](WadObjectSet& w) { return DuplicateAnimation(w, m, last, 0); });
        Try(set, [&](WadObjectSet& w) { return MoveAnimation(w, m, 0, last, LinkRule::Follow); });
        Try(set, [&](WadObjectSet& w) { return MoveAnimation(w, m, last, 0, LinkRule::Stay); });
        for (const bool replace : {false, true}) {
            Try(set, [&](WadObjectSet& w) {
                InsertRequest request;
                request.Source = &set;
                request.SourceMoveable = (m + 1) % std::max(set.NumMoveables, 1);
                request.Replace = replace;
                request.Redirect = 0;
                return InsertAnimations(w, m, request);
            });
        }
    }
    return 0;
}
