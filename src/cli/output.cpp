#include "output.h"

#include "text.h"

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

std::string Members(const Record& record) {
    std::string out;
    for (const Field& f : record)
        out += (out.empty() ? "" : ",") + JsonString(f.Key) + ":" + f.Json;
    return out;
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
    out = "{" + Members(head) + (head.empty() ? "" : ",") + JsonString(listKey) + ":[";
    for (size_t i = 0; i < records.size(); ++i)
        out += std::string(i ? "," : "") + "\n{" + Members(records[i]) + "}";
    return out + "\n]}\n";
}
