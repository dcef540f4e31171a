/*
 * Applies single edits to the working set by list position, each returning false and changing
 * nothing when a position names no animation.
 */
#include "anim/edit.h"
#include "anim/working.h"

#include <utility>

bool SwapPositions(WorkingSet& ws, int32_t p, int32_t q) {
    if (!WorkAnimAt(ws, p) || !WorkAnimAt(ws, q)) return false;
    // Only the list order moves; WorkAnims and StoredOrder stay.
    std::swap(ws.AnimOrder[static_cast<size_t>(p)], ws.AnimOrder[static_cast<size_t>(q)]);
    return true;
}

bool SetStateIDAt(WorkingSet& ws, int32_t p, int16_t v) {
    WorkAnimation* w = WorkAnimAt(ws, p);
    if (!w) return false;
    w->Animation.SetStateID(v);
    return true;
}

bool PutWorkAnimation(WorkingSet& ws, int32_t p, const WorkAnimation& w, bool keyframesChanged) {
    WorkAnimation* target = WorkAnimAt(ws, p);
    if (!target) return false;
    *target = w;
    ws.KeyframesChanged = keyframesChanged;
    return true;
}
