// libFuzzer target for the command edits: every edit on the first moveables of a mutated .wad
// image either refuses and leaves the set as it was, or gives a set that writes and reads back
// the same, in which the records of other animations kept their commands.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "anim/ranges.h"
#include "anim/setcommands.h"
#include "model/wad.h"

namespace {

constexpr int32_t kMoveablesTried = 3;

void Abort(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// Only the records of moveable m's run may change their command count; any record may see its
// command offset follow moved words; nothing else of a record changes.
void Check(const WadObjectSet& before, const WadObjectSet& after, int32_t m,
           const CommandEditResult& r) {
    if (!r.Ok) {
        if (!(after == before)) Abort("a refused edit changed the set");
        return;
    }
    if (after.Animations.size() != before.Animations.size()) Abort("the record count changed");
    const AnimRun run = MoveableAnimRun(before, m);
    for (size_t a = 0; a < before.Animations.size(); ++a) {
        WadAnimation x = before.Animations[a], y = after.Animations[a];
        if (static_cast<int64_t>(a) >= run.First && static_cast<int64_t>(a) < run.First + run.Count)
            y.SetNumAnimCommands(x.NumAnimCommands());
        y.SetAnimCommandOffset(x.AnimCommandOffset());
        if (!(x == y)) Abort("an edit changed a record beyond its command fields");
    }
    MemorySink sink;
    if (!WriteWAD(sink, after)) Abort("the edited set does not write");
    WadObjectSet back;
    FileError err;
    if (!ParseWAD(SpanOf(sink.Data), back, err)) Abort("the edited set does not read back");
    if (!(back == after)) Abort("the edited set reads back different");
}

void Try(const WadObjectSet& set, int32_t m,
         const std::function<CommandEditResult(WadObjectSet&)>& edit) {
    WadObjectSet work = set;
    const CommandEditResult r = edit(work);
    Check(set, work, m, r);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WadObjectSet set;
    FileError err;
    if (!ParseWAD(ByteSpan{data, size}, set, err)) return 0;
    const int32_t moveables = std::min<int32_t>(set.NumMoveables, kMoveablesTried);
    for (int32_t m = 0; m < moveables && static_cast<size_t>(m) < set.Moveables.size(); ++m) {
        const AnimRun run = MoveableAnimRun(set, m);
        const int32_t last = std::max(run.Count - 1, 0);
        // A sound ID the first animation plays, if any.
        int32_t id = 0;
        if (run.Count > 0)
            for (const DecodedCommand& c : DecodeCommands(set, set.Animations[static_cast<size_t>(run.First)]))
                if (c.Kind == CommandKind::PlaySound) id = c.Sound;
        Try(set, m, [&](WadObjectSet& w) { return RemoveSoundInMoveable(w, m, id); });
        Try(set, m, [&](WadObjectSet& w) { return ReplaceSoundInMoveable(w, m, id, 369); });
        Try(set, m, [&](WadObjectSet& w) { return SetAnimationCommandText(w, m, 0, "5 1 16384; 3"); });
        Try(set, m, [&](WadObjectSet& w) { return SetAnimationCommandText(w, m, last, ""); });
        Try(set, m, [&](WadObjectSet& w) { return AddCommand(w, m, last, 0, {1, 2, 3, 4}); });
        Try(set, m, [&](WadObjectSet& w) { return RemoveCommand(w, m, 0, 0); });
        Try(set, m, [&](WadObjectSet& w) { return ChangeCommand(w, m, last, 0, {4}); });
    }
    return 0;
}
