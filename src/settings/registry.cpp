/*
 * Maps registry path texts onto a RegistryStore. Each path is checked for the "HKEY_" form and
 * split at its first backslash into one of seven predefined roots and a subkey. The query or write
 * then goes to reg.Store. A malformed path is reported through reg.ShowMessage when one is set,
 * and any failed split gives root 0, on which callers return empty text or do nothing.
 */
#include "settings/registry.h"

#include <array>
#include <utility>

namespace {

constexpr size_t kFixedStringBytes = 255;

// The keys run without a gap upward from 0x80000000, which the file store's RootKeyOf relies on:
// it counts up until RootNameFromKey returns nullptr.
const std::array<std::pair<const char*, uint32_t>, 7> kRootKeys{{
    {"HKEY_CLASSES_ROOT", 0x80000000u},
    {"HKEY_CURRENT_USER", 0x80000001u},
    {"HKEY_LOCAL_MACHINE", 0x80000002u},
    {"HKEY_USERS", 0x80000003u},
    {"HKEY_PERFORMANCE_DATA", 0x80000004u},
    {"HKEY_CURRENT_CONFIG", 0x80000005u},
    {"HKEY_DYN_DATA", 0x80000006u},
}};

bool HasRegPathFormat(const std::string& path) {
    // Accepts "HKEY_USERS" and "HKEY_USERS\Software" but not "HKEY_USERS\"; whether the root name
    // is one of the seven is checked later.
    return path.size() >= 5 && path.compare(0, 5, "HKEY_") == 0 && path.back() != '\\';
}

// What the platform's fixed 255-byte buffer of blanks holds after the value is read into it:
// blanks trimmed at both ends, then the last character (the stored terminating zero) dropped.
std::string FromFixedBuffer(const std::string& data) {
    std::string buffer = data + std::string(kFixedStringBytes - data.size(), ' ');
    const size_t first = buffer.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    const size_t last = buffer.find_last_not_of(' ');
    return buffer.substr(first, last - first);  // [first, last] without its last character
}

}  // namespace

// Exact, case-sensitive match; 0 means no root of that name.
uint32_t RootKeyFromName(const std::string& name) {
    for (const auto& [rootName, key] : kRootKeys) {
        if (name == rootName) return key;
    }
    return 0;
}

const char* RootNameFromKey(uint32_t rootKey) {
    for (const auto& [rootName, key] : kRootKeys) {
        if (key == rootKey) return rootName;
    }
    return nullptr;
}

RegPath SplitRegPath(Registry& reg, const std::string& path) {
    if (!HasRegPathFormat(path)) {
        if (reg.ShowMessage) reg.ShowMessage("Incorrect Format:\n\n" + path);
        return RegPath{};
    }
    const size_t slash = path.find('\\');
    // With no backslash, the whole text names the root and the subkey is empty.
    if (slash == std::string::npos) return RegPath{RootKeyFromName(path), std::string()};
    // A name that passes the format check but is not a root, such as "HKEY_FOO\x", gives root 0
    // with no message shown.
    return RegPath{RootKeyFromName(path.substr(0, slash)), path.substr(slash + 1)};
}

std::string RegQueryString(Registry& reg, const std::string& path, const std::string& name) {
    const RegPath key = SplitRegPath(reg, path);
    // Empty text means a bad path; kRegErr means the key or value is missing.
    if (key.RootKey == 0) return std::string();
    std::optional<std::string> data = reg.Store.QueryValue(key.RootKey, key.SubKey, name);
    return data ? std::move(*data) : kRegErr;
}

std::string RegQueryFixedString(Registry& reg, const std::string& path, const std::string& name) {
    const RegPath key = SplitRegPath(reg, path);
    if (key.RootKey == 0) return std::string();
    const std::optional<std::string> data = reg.Store.QueryValue(key.RootKey, key.SubKey, name);
    // Longer data would not fit the fixed buffer, and would make FromFixedBuffer's padding length
    // wrap.
    if (!data || data->size() > kFixedStringBytes) return kRegErr;
    return FromFixedBuffer(*data);
}

void RegCreatePath(Registry& reg, const std::string& path) {
    const RegPath key = SplitRegPath(reg, path);
    if (key.RootKey == 0) return;
    reg.Store.CreateKey(key.RootKey, key.SubKey);
}

void RegSetString(Registry& reg, const std::string& path, const std::string& name,
                  const std::string& value) {
    const RegPath key = SplitRegPath(reg, path);
    if (key.RootKey == 0) return;
    // The text's own length: no terminating zero is stored.
    reg.Store.SetValue(key.RootKey, key.SubKey, name, REG_SZ, value);
}
