// The registry kept in one text file in the registry's own export format, so that a user can
// read and edit it, and import it on Windows:
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_LOCAL_MACHINE\software\Varnhold\Plimsett]
//   "DestWADFolder"=hex(1):43,3a,5c
//   "Hand"="C:\\Games"
//
// A value of type 1 whose bytes are printable ASCII followed by exactly one terminating zero is
// written as "text" (backslash and double quote escaped); every other value is written as hex
// bytes, so the file stays plain ASCII and every byte comes back exactly.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/fileio.h"
#include "settings/registry.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kHeader = "Windows Registry Editor Version 5.00";
constexpr const char* kOldHeader = "REGEDIT4";
constexpr uint32_t kRegBinary = 3;
constexpr uint32_t kRegDword = 4;
// A store file is a few hundred bytes; anything larger than this is not one.
constexpr size_t kMaxStoreBytes = 16 * 1024 * 1024;
constexpr int kMaxAsideNames = 1000;

struct RegValue {
    std::string Name;
    uint32_t Type = REG_SZ;
    std::string Data;
};

struct RegKey {
    uint32_t Root = 0;
    std::string Path;  // as first spelled; matched without regard to case
    std::vector<RegValue> Values;
};

struct RegFile {
    std::vector<RegKey> Keys;  // in file order
};

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

RegKey* FindKey(RegFile& file, uint32_t root, const std::string& path) {
    for (RegKey& key : file.Keys) {
        if (key.Root == root && EqualIgnoringCase(key.Path, path)) return &key;
    }
    return nullptr;
}

// A key exists when it has a section of its own or when a key below it has one, as a .reg file
// lists only the keys it gives values to.
bool KeyIsThere(const RegFile& file, uint32_t root, const std::string& path) {
    if (path.empty()) return true;
    for (const RegKey& key : file.Keys) {
        if (key.Root != root || key.Path.size() < path.size()) continue;
        if (EqualIgnoringCase(key.Path.substr(0, path.size()), path) &&
            (key.Path.size() == path.size() || key.Path[path.size()] == '\\')) {
            return true;
        }
    }
    return false;
}

RegValue* FindValue(RegKey& key, const std::string& name) {
    for (RegValue& value : key.Values) {
        if (EqualIgnoringCase(value.Name, name)) return &value;
    }
    return nullptr;
}

bool HasControlCharacter(const std::string& s) {
    for (const char c : s) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
    }
    return false;
}

// A key path is empty (the root itself) or names separated by single backslashes.
bool IsValidKeyPath(const std::string& path) {
    if (path.empty()) return true;
    if (HasControlCharacter(path) || path.front() == '\\' || path.back() == '\\') return false;
    return path.find("\\\\") == std::string::npos;
}

// ---- reading the text ----

// The file's bytes as 8-bit text: a UTF-8 mark is dropped; UTF-16LE (regedit's own export) is
// accepted when every character is one byte wide.
bool DecodeStoreText(const std::string& raw, std::string& text) {
    if (raw.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        text = raw.substr(3);
        return true;
    }
    if (raw.compare(0, 2, "\xFF\xFE") != 0) {
        text = raw;
        return true;
    }
    if (raw.size() % 2 != 0) return false;
    text.clear();
    for (size_t i = 2; i < raw.size(); i += 2) {
        if (raw[i + 1] != 0) return false;
        text += raw[i];
    }
    return true;
}

std::string Trim(const std::string& s) {
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Logical lines: CR before LF dropped, a line ending in a backslash continued on the next one
// (regedit wraps long hex lists that way), blank lines and ";" comments skipped.
std::vector<std::string> LogicalLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string pending;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        start = end + 1;
        line = pending.empty() ? Trim(line) : pending + Trim(line);
        pending.clear();
        if (!line.empty() && line.back() == '\\' && line.front() != '[' && line.front() != ';') {
            pending = line.substr(0, line.size() - 1);
            continue;
        }
        if (!line.empty() && line.front() != ';') lines.push_back(std::move(line));
    }
    if (!pending.empty()) lines.push_back(std::move(pending));
    return lines;
}

class LineParser {
  public:
    explicit LineParser(const std::string& line) : s_(line) {}

    bool AtEnd() const { return pos_ >= s_.size(); }
    bool Take(char c) {
        if (AtEnd() || s_[pos_] != c) return false;
        ++pos_;
        return true;
    }
    bool TakeWord(const char* word) {
        const std::string w(word);
        if (s_.compare(pos_, w.size(), w) != 0) return false;
        pos_ += w.size();
        return true;
    }
    void SkipBlanks() {
        while (!AtEnd() && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_;
    }

    // A double-quoted text. \\ and \" stand for \ and "; a backslash before anything else
    // stands for itself, and so does one just before the line's closing quote, so hand-written
    // "C:\Games" and "C:\" read as they look.
    bool QuotedText(std::string& out) {
        if (!Take('"')) return false;
        out.clear();
        while (!AtEnd()) {
            const char c = s_[pos_++];
            if (c == '"') return true;
            const bool escapes =
                c == '\\' && pos_ + 1 < s_.size() && (s_[pos_] == '\\' || s_[pos_] == '"');
            out += escapes ? s_[pos_++] : c;
        }
        return false;
    }

    bool HexNumber(uint32_t& out, size_t maxDigits) {
        size_t digits = 0;
        out = 0;
        while (!AtEnd() && digits < maxDigits && HexDigit(s_[pos_]) >= 0) {
            out = (out << 4) | static_cast<uint32_t>(HexDigit(s_[pos_++]));
            ++digits;
        }
        return digits > 0;
    }

    // "41,42,..." up to the end of the line; empty for no bytes.
    bool HexBytes(std::string& out) {
        out.clear();
        SkipBlanks();
        if (AtEnd()) return true;
        do {
            SkipBlanks();
            uint32_t byte = 0;
            if (!HexNumber(byte, 2)) return false;
            out += static_cast<char>(byte);
            SkipBlanks();
        } while (Take(','));
        return AtEnd();
    }

  private:
    static int HexDigit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    const std::string& s_;
    size_t pos_ = 0;
};

bool ParseSection(const std::string& line, RegFile& file, RegKey*& current) {
    if (line.size() < 2 || line.back() != ']') return false;
    const std::string full = line.substr(1, line.size() - 2);
    const size_t slash = full.find('\\');
    const uint32_t root = RootKeyFromName(full.substr(0, slash));
    const std::string path = slash == std::string::npos ? std::string() : full.substr(slash + 1);
    if (root == 0 || !IsValidKeyPath(path)) return false;
    current = FindKey(file, root, path);
    if (!current) {
        file.Keys.push_back(RegKey{root, path, {}});
        current = &file.Keys.back();
    }
    return true;
}

bool ParseData(LineParser& p, RegValue& value) {
    std::string text;
    if (p.QuotedText(text)) {
        value.Type = REG_SZ;
        value.Data = text + '\0';
        p.SkipBlanks();
        return p.AtEnd();
    }
    if (p.TakeWord("dword:")) {
        uint32_t v = 0;
        if (!p.HexNumber(v, 8)) return false;
        p.SkipBlanks();
        value.Type = kRegDword;
        value.Data = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                      static_cast<char>(v >> 24)};
        return p.AtEnd();
    }
    if (!p.TakeWord("hex")) return false;
    value.Type = kRegBinary;
    if (p.Take('(') && !(p.HexNumber(value.Type, 8) && p.Take(')'))) return false;
    return p.Take(':') && p.HexBytes(value.Data);
}

bool ParseValue(const std::string& line, RegKey* current) {
    if (!current) return false;
    LineParser p(line);
    RegValue value;
    if (!p.Take('@') && !p.QuotedText(value.Name)) return false;
    p.SkipBlanks();
    if (!p.Take('=')) return false;
    p.SkipBlanks();
    if (!ParseData(p, value)) return false;
    if (RegValue* existing = FindValue(*current, value.Name)) {
        *existing = std::move(value);
    } else {
        current->Values.push_back(std::move(value));
    }
    return true;
}

bool ParseStore(const std::string& raw, RegFile& file) {
    std::string text;
    if (!DecodeStoreText(raw, text)) return false;
    const std::vector<std::string> lines = LogicalLines(text);
    if (lines.empty()) return true;  // an empty file is an empty store
    if (lines.front() != kHeader && lines.front() != kOldHeader) return false;
    RegKey* current = nullptr;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const bool ok =
            line.front() == '[' ? ParseSection(line, file, current) : ParseValue(line, current);
        if (!ok) return false;
    }
    return true;
}

// ---- writing the text ----

std::string Quoted(const std::string& s) {
    std::string out = "\"";
    for (const char c : s) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + '"';
}

bool IsPlainText(const RegValue& value) {
    const std::string& d = value.Data;
    if (value.Type != REG_SZ || d.empty() || d.back() != '\0') return false;
    for (size_t i = 0; i + 1 < d.size(); ++i) {
        const auto c = static_cast<unsigned char>(d[i]);
        if (c < 0x20 || c > 0x7e) return false;
    }
    return true;
}

std::string HexList(const std::string& data) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < data.size(); ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        if (i > 0) out += ',';
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

std::string DataText(const RegValue& value) {
    if (IsPlainText(value)) return Quoted(value.Data.substr(0, value.Data.size() - 1));
    if (value.Type == kRegDword && value.Data.size() == 4) {
        const std::string le = HexList(value.Data);  // "aa,bb,cc,dd", printed high byte first
        return "dword:" + le.substr(9, 2) + le.substr(6, 2) + le.substr(3, 2) + le.substr(0, 2);
    }
    if (value.Type == kRegBinary) return "hex:" + HexList(value.Data);
    char type[16];
    std::snprintf(type, sizeof type, "hex(%x):", static_cast<unsigned>(value.Type));
    return type + HexList(value.Data);
}

std::string StoreText(const RegFile& file) {
    std::string out = std::string(kHeader) + "\n\n";
    for (const RegKey& key : file.Keys) {
        out += '[';
        out += RootNameFromKey(key.Root);
        if (!key.Path.empty()) out += '\\' + key.Path;
        out += "]\n";
        for (const RegValue& value : key.Values) {
            out += value.Name.empty() ? std::string("@") : Quoted(value.Name);
            out += '=' + DataText(value) + '\n';
        }
        out += '\n';
    }
    return out;
}

// ---- the file ----

enum class StoreFile { Parsed, Missing, Unreadable, Unparseable };

StoreFile ReadStoreFile(const std::string& path, RegFile& file) {
    file = RegFile{};
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return errno == ENOENT ? StoreFile::Missing : StoreFile::Unreadable;
    std::string raw;
    char buf[8192];
    size_t got = 0;
    while (raw.size() <= kMaxStoreBytes && (got = std::fread(buf, 1, sizeof buf, f)) > 0) {
        raw.append(buf, got);
    }
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return StoreFile::Unreadable;
    if (raw.size() > kMaxStoreBytes || !ParseStore(raw, file)) {
        file = RegFile{};
        return StoreFile::Unparseable;
    }
    return StoreFile::Parsed;
}

// Renames the file to the first free name among path.bad, path.bad.1, path.bad.2, ...
bool MoveAside(const std::string& path) {
    for (int n = 0; n < kMaxAsideNames; ++n) {
        const std::string aside = path + ".bad" + (n == 0 ? "" : "." + std::to_string(n));
        std::error_code ec;
        if (fs::exists(fs::symlink_status(aside, ec))) continue;
        if (ec && ec != std::errc::no_such_file_or_directory) return false;
        fs::rename(path, aside, ec);
        return !ec;
    }
    return false;
}

class FileRegistryStore : public RegistryStore {
  public:
    FileRegistryStore(std::string path, bool readOnly)
        : path_(std::move(path)), readOnly_(readOnly || path_.empty()) {}

    bool KeyExists(uint32_t root, const std::string& subKey) override {
        if (!RootNameFromKey(root)) return false;
        RegFile file;
        ReadStoreFile(path_, file);
        return KeyIsThere(file, root, subKey);
    }

    std::optional<std::string> QueryValue(uint32_t root, const std::string& subKey,
                                          const std::string& name) override {
        RegFile file;
        ReadStoreFile(path_, file);
        RegKey* key = FindKey(file, root, subKey);
        if (!key) return std::nullopt;
        const RegValue* value = FindValue(*key, name);
        if (!value) return std::nullopt;
        return value->Data;
    }

    bool CreateKey(uint32_t root, const std::string& subKey) override {
        if (!RootNameFromKey(root) || !IsValidKeyPath(subKey)) return false;
        if (subKey.empty()) return true;  // the root itself always exists
        return Change([&](RegFile& file) {
            // Every key along the path, each spelled as the path spells it when it is new.
            size_t end = 0;
            while (end != std::string::npos) {
                end = subKey.find('\\', end + 1);
                const std::string prefix = subKey.substr(0, end);
                if (!KeyIsThere(file, root, prefix)) file.Keys.push_back(RegKey{root, prefix, {}});
            }
            return true;
        });
    }

    bool SetValue(uint32_t root, const std::string& subKey, const std::string& name, uint32_t type,
                  const std::string& data) override {
        if (name.find_first_of("\r\n") != std::string::npos) return false;
        return Change([&](RegFile& file) {
            RegKey* key = FindKey(file, root, subKey);
            if (!key) {
                if (!KeyIsThere(file, root, subKey)) return false;
                file.Keys.push_back(RegKey{root, subKey, {}});
                key = &file.Keys.back();
            }
            if (RegValue* value = FindValue(*key, name)) {
                value->Type = type;
                value->Data = data;
            } else {
                key->Values.push_back(RegValue{name, type, data});
            }
            return true;
        });
    }

  private:
    // Reads the file afresh, applies change and writes the result back. Nothing is written when
    // change declines or changes nothing, and a file that exists but cannot be read is never
    // replaced; one that cannot be parsed is moved aside first.
    template <class F>
    bool Change(F change) {
        if (readOnly_) return false;
        RegFile file;
        const StoreFile state = ReadStoreFile(path_, file);
        if (state == StoreFile::Unreadable) return false;
        const std::string before = StoreText(file);
        if (!change(file)) return false;
        const std::string text = StoreText(file);
        if (state == StoreFile::Parsed && text == before) return true;
        if (state == StoreFile::Unparseable && !MoveAside(path_)) return false;
        std::error_code ec;
        const fs::path folder = fs::path(path_).parent_path();
        if (!folder.empty()) fs::create_directories(folder, ec);
        FileError err;
        return WriteFileAtomically(
            path_, [&](ByteSink& sink) { return sink.Write(text.data(), text.size()); }, err);
    }

    std::string path_;
    bool readOnly_;
};

std::string EnvironmentText(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

}  // namespace

std::unique_ptr<RegistryStore> OpenFileRegistryStore(const std::string& path, bool readOnly) {
    return std::make_unique<FileRegistryStore>(path, readOnly);
}

std::string DefaultRegistryFilePath() {
    const std::string config = EnvironmentText("XDG_CONFIG_HOME");
    if (!config.empty() && fs::path(config).is_absolute()) {
        return config + "/tessivane/registry.reg";
    }
    const std::string home = EnvironmentText("HOME");
    if (!home.empty()) return home + "/.config/tessivane/registry.reg";
    return std::string();
}

#ifndef _WIN32
std::unique_ptr<RegistryStore> OpenPlatformRegistryStore() {
    return OpenFileRegistryStore(DefaultRegistryFilePath(), false);
}
#endif
