#pragma once

// Listings as tab-separated lines or as one JSON document, from the same records.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct Field {
    std::string Key;                   // member name in JSON
    std::string Json;                  // the JSON value, encoded
    std::optional<std::string> Plain;  // the text in a plain line; none: JSON only
};

Field NumberField(const std::string& key, int64_t value, bool plain = true);
// A UTF-8 text (paths, messages, list texts).
Field TextField(const std::string& key, const std::string& text, bool plain = true);
// A catalogue name, bytes of Windows-1252.
Field NameField(const std::string& key, const std::string& name);

using Record = std::vector<Field>;

// Plain: one line per record, the plain fields joined by tabs. JSON: {head's members,
// "listKey":[one object per record]}.
std::string FormatRecords(bool json, const Record& head, const std::string& listKey,
                          const std::vector<Record>& records);
