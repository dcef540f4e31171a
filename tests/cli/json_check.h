#pragma once

// A strict JSON reader for checking the program's --json output without other tools.

#include <string>
#include <utility>
#include <vector>

struct JsonValue {
    enum Kind { Null, Bool, Num, String, Array, Object } Type = Null;
    bool Boolean = false;
    double Number = 0;
    std::string Text;  // UTF-8, escapes resolved
    std::vector<JsonValue> Items;
    std::vector<std::pair<std::string, JsonValue>> Members;

    // The member named key, or nullptr.
    const JsonValue* Get(const std::string& key) const;
};

// Parses exactly one JSON document (surrounding white space allowed). Strings must be valid
// UTF-8 without raw control characters. On failure returns false and says where in error.
bool ParseJson(const std::string& text, JsonValue& out, std::string& error);
