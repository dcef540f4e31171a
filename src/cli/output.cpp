/*
 * Builds the fields of a listing and formats records as tab-separated lines or as one JSON object.
 * Each Field carries its encoded JSON value and, optionally, the text for a plain line. In plain
 * mode, head and listKey are ignored, and fields without plain text are skipped. In JSON mode,
 * every field is written: head's members come first, then the records as an array under listKey.
 */
#include "output.h"

#include "json.h"
#include "text.h"

// The decimal digits serve as both the JSON value and the plain text, since an integer needs no
// quoting; for example, -42 gives "-42" in both.
Field NumberField(const std::string& key, int64_t value, bool plain) {
    const std::string text = std::to_string(value);
    return {key, text, plain ? std::optional<std::string>(text) : std::nullopt};
}

Field TextField(const std::string& key, const std::string& text, bool plain) {
    return {key, JsonString(text), plain ? std::optional<std::string>(text) : std::nullopt};
}

Field NameField(const std::string& key, const std::string& name) {
    return {key, JsonName(name), PlainName(name)};
}

namespace {

JsonMembers Members(const Record& record) {
    JsonMembers members;
    for (const Field& f : record) members.emplace_back(f.Key, f.Json);
    return members;
}

}  // namespace

std::string FormatRecords(bool json, const Record& head, const std::string& listKey,
                          const std::vector<Record>& records) {
    std::string out;
    if (!json) {
        for (const Record& record : records) {
            bool first = true;
            for (const Field& f : record) {
                if (!f.Plain) continue;
                out += (first ? "" : "\t") + *f.Plain;
                first = false;
            }
            out += "\n";
        }
        return out;
    }
    std::vector<std::string> objects;
    for (const Record& record : records) objects.push_back(JsonObject(Members(record)));
    JsonMembers document = Members(head);
    document.emplace_back(listKey, JsonArray(objects, /*onePerLine=*/true));
    return JsonObject(document) + "\n";
}
