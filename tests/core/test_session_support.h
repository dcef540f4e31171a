#pragma once

// The set the session tests open.

#include "generator/generator.h"
#include "model/objectset.h"

// Moveable 0 with five animations (StateIDs 10..14), moveable 1 with three, moveable 2 none;
// every animation has eight keyframe words of its own, and every link leads somewhere.
inline ObjectSet ThreeMoveables() {
    SetShape shape;
    shape.Moveables = 3;
    shape.MaxAnimsPerMoveable = 1;
    shape.CommandsPerAnim = 0;
    ObjectSet set = GenerateObjectSet(shape);
    WadObjectSet& wad = set.WadData;
    const WadAnimation model = wad.Animations.front();
    wad.Animations.assign(8, model);
    for (size_t i = 0; i < 8; ++i) {
        WadAnimation& a = wad.Animations[i];
        a.SetKeyframeOffset(static_cast<int32_t>(8 * i));
        a.SetNextFrame(0);
        a.SetNumStateChanges(0);
        a.SetStateChangeOffset(0);
        a.SetStateID(static_cast<int16_t>(10 + i));
        a.SetNumAnimCommands(0);
        a.SetAnimCommandOffset(0);
        a.SetNextAnimation(static_cast<int16_t>(i));
        a.SetFrameStart(0);
        a.SetFrameEnd(9);
    }
    wad.NumAnimations = 8;
    wad.Keyframes.resize(8 * 8);
    for (size_t w = 0; w < wad.Keyframes.size(); ++w) wad.Keyframes[w] = static_cast<int16_t>(w);
    wad.NumKeyframeWords = static_cast<int32_t>(wad.Keyframes.size());
    wad.Moveables[0].SetAnimIndex(0);
    wad.Moveables[1].SetAnimIndex(5);
    wad.Moveables[2].SetAnimIndex(-1);
    wad.StateChanges.clear();
    wad.NumStateChanges = 0;
    wad.Dispatches.clear();
    wad.NumDispatches = 0;
    return set;
}
