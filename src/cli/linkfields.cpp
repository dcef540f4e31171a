/*
 * Turns an animation's details into JSON members for its anims record. Each link target becomes a
 * nested object, each state change carries its dispatches, and speeds become decimal text. Members
 * built by JsonOnly hold ready-made JSON text and leave the Field's third member empty.
 */
#include "linkfields.h"

#include <string>

#include "json.h"
#include "text.h"

namespace {

// {"index":12,"object":0,"position":3,"text":"position 3"}; object and position are null for
// a link that leads into no moveable.
std::string TargetJson(const LinkTarget& t) {
    // A negative object or position marks a link that leads into no moveable, and is written as
    // null rather than as the number.
    const auto orNull = [](int32_t v) { return v < 0 ? std::string(kJsonNull) : JsonNumber(v); };
    return JsonObject({{"index", JsonNumber(t.Index)},
                       {"object", orNull(t.Object)},
                       {"position", orNull(t.Position)},
                       {"text", JsonName(t.Text)}});
}

// Each dispatch's target goes through TargetJson, so it has the same shape as the animation's own
// next link.
std::string DispatchJson(const DispatchDetails& d) {
    return JsonObject({{"record", JsonNumber(d.Record)},
                       {"low", JsonNumber(d.Low)},
                       {"high", JsonNumber(d.High)},
                       {"next", TargetJson(d.Next)},
                       {"nextFrame", JsonNumber(d.NextFrame)}});
}

std::string StateChangeJson(const StateChangeDetails& s) {
    return JsonObject({{"record", JsonNumber(s.Record)},
                       {"stateID", JsonNumber(s.StateID)},
                       {"dispatches", JsonArrayOf(s.Dispatches, DispatchJson)},
                       {"dispatchesOutside", JsonNumber(s.DispatchesOutside)}});
}

// The key and the encoded JSON text go in unchanged; the third member is left as nullopt.
Field JsonOnly(const std::string& key, const std::string& json) {
    return {key, json, std::nullopt};
}

}  // namespace

// The members appear in the record in the order of this list.
std::vector<Field> LinkFields(const AnimationDetails& d) {
    // Speeds exactly: 16.16 fixed point has at most 16 decimals.
    return {NumberField("frameRate", d.FrameRate, false),
            NumberField("keyframesHeld", d.KeyframesHeld, false),
            JsonOnly("speed", FixedPointText(d.Speed, 16)),
            JsonOnly("accel", FixedPointText(d.Accel, 16)),
            JsonOnly("next", TargetJson(d.Next)),
            NumberField("nextFrame", d.NextFrame, false),
            JsonOnly("stateChanges", JsonArrayOf(d.StateChanges, StateChangeJson)),
            NumberField("stateChangesOutside", d.StateChangesOutside, false),
            JsonOnly("truncated", JsonBool(d.Truncated))};
}
