/*
 * Joins already encoded values with commas inside braces or brackets; keys go through JsonString,
 * while values are inserted exactly as given.
 */
#include "json.h"

std::string JsonObject(const JsonMembers& members) {
    std::string out = "{";
    for (size_t i = 0; i < members.size(); ++i)
        out += (i ? "," : "") + JsonString(members[i].first) + ":" + members[i].second;
    return out + "}";
}

std::string JsonArray(const std::vector<std::string>& values, bool onePerLine) {
    std::string out = "[";
    for (size_t i = 0; i < values.size(); ++i)
        out += std::string(i ? "," : "") + (onePerLine ? "\n" : "") + values[i];
    return out + (onePerLine ? "\n]" : "]");
}
