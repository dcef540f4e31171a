#include "linkfields.h"

#include <string>

#include "text.h"

namespace {

// {"index":12,"object":0,"position":3,"text":"position 3"}; object and position are null for
// a link that leads into no moveable.
std::string TargetJson(const LinkTarget& t) {
    const auto orNull = [](int32_t v) { return v < 0 ? std::string("null") : std::to_string(v); };
    return "{\"index\":" + std::to_string(t.Index) + ",\"object\":" + orNull(t.Object) +
           ",\"position\":" + orNull(t.Position) + ",\"text\":" + JsonName(t.Text) + "}";
}

std::string DispatchJson(const DispatchDetails& d) {
    return "{\"record\":" + std::to_string(d.Record) + ",\"low\":" + std::to_string(d.Low) +
           ",\"high\":" + std::to_string(d.High) + ",\"next\":" + TargetJson(d.Next) +
           ",\"nextFrame\":" + std::to_string(d.NextFrame) + "}";
}

std::string StateChangeJson(const StateChangeDetails& s) {
    std::string dispatches;
    for (const DispatchDetails& d : s.Dispatches)
        dispatches += (dispatches.empty() ? "" : ",") + DispatchJson(d);
    return "{\"record\":" + std::to_string(s.Record) + ",\"stateID\":" + std::to_string(s.StateID) +
           ",\"dispatches\":[" + dispatches +
           "],\"dispatchesOutside\":" + std::to_string(s.DispatchesOutside) + "}";
}

Field JsonOnly(const std::string& key, const std::string& json) {
    return {key, json, std::nullopt};
}

}  // namespace

std::vector<Field> LinkFields(const AnimationDetails& d) {
    std::string stateChanges;
    for (const StateChangeDetails& s : d.StateChanges)
        stateChanges += (stateChanges.empty() ? "" : ",") + StateChangeJson(s);
    // Speeds exactly: 16.16 fixed point has at most 16 decimals.
    return {NumberField("frameRate", d.FrameRate, false),
            NumberField("keyframesHeld", d.KeyframesHeld, false),
            JsonOnly("speed", FixedPointText(d.Speed, 16)),
            JsonOnly("accel", FixedPointText(d.Accel, 16)),
            JsonOnly("next", TargetJson(d.Next)),
            NumberField("nextFrame", d.NextFrame, false),
            JsonOnly("stateChanges", "[" + stateChanges + "]"),
            NumberField("stateChangesOutside", d.StateChangesOutside, false),
            JsonOnly("truncated", d.Truncated ? "true" : "false")};
}
