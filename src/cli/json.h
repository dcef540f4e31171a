#pragma once

// The command line's one JSON writer. A value is its encoded text; these build texts, names,
// numbers, objects and arrays, and nest them, so every document is written the same way.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "text.h"  // JsonString (UTF-8 texts), JsonName (catalogue names)

using JsonMembers = std::vector<std::pair<std::string, std::string>>;

inline std::string JsonNumber(int64_t v) {
    return std::to_string(v);
}
inline std::string JsonBool(bool v) {
    return v ? "true" : "false";
}
constexpr const char* kJsonNull = "null";

// {"key":value,...} in the order given.
std::string JsonObject(const JsonMembers& members);
// [value,...]; onePerLine puts each value on a line of its own, for long listings.
std::string JsonArray(const std::vector<std::string>& values, bool onePerLine = false);
// An array of each item as toJson encodes it.
template <class Items, class Encode>
std::string JsonArrayOf(const Items& items, Encode toJson) {
    std::vector<std::string> values;
    for (const auto& item : items) values.push_back(toJson(item));
    return JsonArray(values);
}
