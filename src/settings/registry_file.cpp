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

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/codepage.h"
#include "base/text.h"
#include "model/diskops.h"
#include "model/fileio.h"
#include "model/pathtext.h"
#include "settings/registry.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kHeader = "Windows Registry Editor Version 5.00";
constexpr const char* kOldHeader = "REGEDIT4";
constexpr uint32_t kFirstRootKey = 0x80000000u;
constexpr uint32_t kRegBinary = 3;
constexpr uint32_t kRegDword = 4;
// A store file is a few hundred bytes; anything larger than this is not one.
constexpr size_t kMaxStoreBytes = 16 * 1024 * 1024;
constexpr int kMaxAsideNames = 1000;
// How long a change waits for another program's change to the same file to finish.
constexpr int kLockWaitMs = 5000;
// Stands in the decoded text for a UTF-16 unit that is no character (a lone surrogate, a last
// odd byte); it never occurs in UTF-8, so a line holding it is known to be unreadable.
constexpr char kBadUnit = '\xFF';

struct RegValue {
    std::string Name;
    uint32_t Type = REG_SZ;
    std::string Data;
};

struct RegKey {
    uint32_t Root = 0;
    std::string Path;  // as first spelled; matched without regard to case
    std::vector<RegValue> Values;
    // Lower-case name -> Values, built once a key has more values than a scan reads quickly.
    std::unordered_map<std::string, size_t> ValueIndex;
};

constexpr size_t kValuesScanned = 8;

struct RegFile {
    std::vector<RegKey> Keys;                          // in file order
    std::unordered_map<std::string, size_t> KeyIndex;  // root and lower-case path -> Keys
};

// What a read left out: the lines that could not be read, or the whole file.
struct ReadReport {
    size_t SkippedLines = 0;
    size_t FirstSkippedLine = 0;  // counted from 1
    bool WholeFile = false;

    bool Any() const { return WholeFile || SkippedLines > 0; }
    void Skip(size_t line) {
        if (SkippedLines++ == 0) FirstSkippedLine = line;
    }
};

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string LowerText(std::string s) {
    for (char& c : s) c = LowerAscii(c);
    return s;
}

std::string KeyIndexName(uint32_t root, std::string_view path) {
    std::string name;
    name.reserve(path.size() + 5);
    for (int shift = 0; shift < 32; shift += 8) name += static_cast<char>(root >> shift);
    name += '\\';
    for (const char c : path) name += LowerAscii(c);
    return name;
}

// Lookups go through an index, so a file of many keys or values still reads in linear time.
RegKey* FindKey(RegFile& file, uint32_t root, const std::string& path) {
    const auto it = file.KeyIndex.find(KeyIndexName(root, path));
    return it == file.KeyIndex.end() ? nullptr : &file.Keys[it->second];
}

// The key, added after the others when the file has none of that name.
RegKey& FindOrAddKey(RegFile& file, uint32_t root, const std::string& path) {
    const auto [at, added] = file.KeyIndex.try_emplace(KeyIndexName(root, path), file.Keys.size());
    if (added) file.Keys.push_back(RegKey{root, path, {}, {}});
    return file.Keys[at->second];
}

// A key exists when it has a section of its own or when a key below it has one, as a .reg file
// lists only the keys it gives values to.
bool KeyIsThere(RegFile& file, uint32_t root, const std::string& path) {
    if (path.empty() || FindKey(file, root, path)) return true;
    const auto samePrefix = [&](const std::string& keyPath) {
        for (size_t i = 0; i < path.size(); ++i)
            if (LowerAscii(keyPath[i]) != LowerAscii(path[i])) return false;
        return keyPath[path.size()] == '\\';
    };
    for (const RegKey& key : file.Keys) {
        if (key.Root == root && key.Path.size() > path.size() && samePrefix(key.Path)) return true;
    }
    return false;
}

RegValue* FindValue(RegKey& key, const std::string& name) {
    if (key.ValueIndex.empty()) {
        for (RegValue& value : key.Values)
            if (SameIgnoringCase(value.Name, name)) return &value;
        return nullptr;
    }
    const auto it = key.ValueIndex.find(LowerText(name));
    return it == key.ValueIndex.end() ? nullptr : &key.Values[it->second];
}

// Sets the value, or adds it after the key's other values.
void PutValue(RegKey& key, RegValue value) {
    if (RegValue* existing = FindValue(key, value.Name)) {
        *existing = std::move(value);
        return;
    }
    key.Values.push_back(std::move(value));
    if (key.Values.size() == kValuesScanned) {
        for (size_t i = 0; i < key.Values.size(); ++i)
            key.ValueIndex.emplace(LowerText(key.Values[i].Name), i);
    } else if (key.Values.size() > kValuesScanned) {
        key.ValueIndex.emplace(LowerText(key.Values.back().Name), key.Values.size() - 1);
    }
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

// UTF-16LE after its byte order mark, as UTF-8: the program's texts are 8-bit and its paths
// UTF-8, so a name in any script survives. A unit that is no character becomes kBadUnit.
std::string Utf16ToUtf8(const std::string& raw) {
    std::string out;
    out.reserve(raw.size() / 2);
    const auto unit = [&](size_t i) {
        return static_cast<char16_t>(static_cast<unsigned char>(raw[i]) |
                                     static_cast<unsigned char>(raw[i + 1]) << 8);
    };
    size_t i = 2;
    for (; i + 1 < raw.size(); i += 2) {
        const char16_t u = unit(i);
        if (u >= 0xD800 && u < 0xDC00 && i + 3 < raw.size()) {
            const char16_t low = unit(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                AppendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        if (u >= 0xD800 && u < 0xE000) {
            out += kBadUnit;
        } else {
            AppendUtf8(out, u);
        }
    }
    if (i < raw.size()) out += kBadUnit;  // an odd last byte
    return out;
}

// The file's bytes as 8-bit text: a UTF-8 mark is dropped; UTF-16LE (regedit's own export)
// becomes UTF-8.
std::string DecodeStoreText(const std::string& raw, bool& utf16) {
    utf16 = raw.compare(0, 2, "\xFF\xFE") == 0;
    if (utf16) return Utf16ToUtf8(raw);
    if (raw.compare(0, 3, "\xEF\xBB\xBF") == 0) return raw.substr(3);
    return raw;
}

std::string_view Trim(std::string_view s) {
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return std::string_view();
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Calls line(text, number) for each logical line: CR before LF dropped, a line ending in a
// backslash continued on the next one (regedit wraps long hex lists that way), blank lines and
// ";" comments skipped; number is that of its first line in the file, counted from 1. A line
// read whole is passed as a view of text; a wrapped one is built by appending, so a value
// wrapped over many lines reads in linear time.
template <class F>
void ForEachLogicalLine(const std::string& text, F line) {
    std::string joined;
    size_t joinedNumber = 0;
    bool continued = false;
    size_t start = 0;
    size_t number = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view part(text.data() + start, end - start);
        if (!part.empty() && part.back() == '\r') part.remove_suffix(1);
        start = end + 1;
        ++number;
        part = Trim(part);
        std::string_view t = part;
        if (continued) {
            joined.append(part);
            t = joined;
        }
        const size_t first = continued ? joinedNumber : number;
        const bool continues =
            !t.empty() && t.back() == '\\' && t.front() != '[' && t.front() != ';';
        if (continues) {
            if (!continued) joined.assign(part), joinedNumber = number;
            joined.pop_back();
            continued = true;
            continue;
        }
        continued = false;
        if (!t.empty() && t.front() != ';') line(t, first);
    }
    if (continued && !joined.empty()) line(std::string_view(joined), joinedNumber);
}

class LineParser {
  public:
    explicit LineParser(std::string_view line) : s_(line) {}

    bool AtEnd() const { return pos_ >= s_.size(); }
    bool Take(char c) {
        if (AtEnd() || s_[pos_] != c) return false;
        ++pos_;
        return true;
    }
    bool TakeWord(std::string_view w) {
        if (s_.substr(pos_, w.size()) != w) return false;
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

    std::string_view s_;
    size_t pos_ = 0;
};

// The root key named by name, or 0.
uint32_t RootKeyOf(std::string_view name) {
    for (uint32_t key = kFirstRootKey; RootNameFromKey(key); ++key)
        if (name == RootNameFromKey(key)) return key;
    return 0;
}

bool ParseSection(std::string_view line, RegFile& file, RegKey*& current) {
    if (line.size() < 2 || line.back() != ']') return false;
    const std::string_view full = line.substr(1, line.size() - 2);
    const size_t slash = full.find('\\');
    const uint32_t root = RootKeyOf(full.substr(0, slash));
    const std::string path(slash == std::string::npos ? std::string_view()
                                                      : full.substr(slash + 1));
    if (root == 0 || !IsValidKeyPath(path)) return false;
    current = &FindOrAddKey(file, root, path);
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

bool ParseValue(std::string_view line, RegKey* current) {
    if (!current) return false;
    LineParser p(line);
    RegValue value;
    if (!p.Take('@') && !p.QuotedText(value.Name)) return false;
    p.SkipBlanks();
    if (!p.Take('=')) return false;
    p.SkipBlanks();
    if (!ParseData(p, value)) return false;
    PutValue(*current, std::move(value));
    return true;
}

// Reads every line it can and skips the others: a line that is not a key, a value or a header,
// and the values of a key whose line could not be read (they belong to no key known here).
void ParseStore(const std::string& raw, RegFile& file, ReadReport& report) {
    bool utf16 = false;
    const std::string text = DecodeStoreText(raw, utf16);
    // Room for every section at once, so the index is never rebuilt as it grows.
    size_t sections = text.compare(0, 1, "[") == 0 ? 1 : 0;
    for (size_t at = text.find("\n["); at != std::string::npos; at = text.find("\n[", at + 2))
        ++sections;
    file.Keys.reserve(sections);
    file.KeyIndex.reserve(sections);
    RegKey* current = nullptr;
    ForEachLogicalLine(text, [&](std::string_view t, size_t number) {
        if (t == kHeader || t == kOldHeader) return;
        bool ok = !(utf16 && t.find(kBadUnit) != std::string_view::npos);
        if (t.front() == '[') {
            ok = ok && ParseSection(t, file, current);
            if (!ok) current = nullptr;
        } else {
            ok = ok && ParseValue(t, current);
        }
        if (!ok) report.Skip(number);
    });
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

enum class StoreFile { Read, Missing, Unreadable };

struct StoreRead {
    StoreFile State = StoreFile::Missing;
    std::string Raw;    // empty unless State is Read
    uint64_t Size = 0;  // of the file when it was read: all a copy of it may hold
};

// What a store file's bytes hold.
struct ParsedStore {
    std::string Raw;
    RegFile File;
    ReadReport Report;
};

ParsedStore ParseStoreBytes(std::string raw) {
    ParsedStore parsed;
    if (raw.size() > kMaxStoreBytes) {
        parsed.Report.WholeFile = true;
    } else {
        ParseStore(raw, parsed.File, parsed.Report);
    }
    parsed.Raw = std::move(raw);
    return parsed;
}

// Read as the set's members are: a plain file only, never waiting on a FIFO or a device, and
// no further than a store can be.
StoreRead ReadStoreFile(const std::string& path) {
    StoreRead read;
    Bytes raw;
    FileError err;
    if (!ReadRawFile(path, raw, err, kMaxStoreBytes)) {
        read.State = err.Number == ENOENT ? StoreFile::Missing : StoreFile::Unreadable;
        return read;
    }
    read.Raw.assign(raw.begin(), raw.end());
    std::error_code ec;
    const uintmax_t onDisk = fs::file_size(PathFromUtf8(path), ec);
    read.Size = std::max<uint64_t>(read.Raw.size(), ec ? 0 : onDisk);
    read.State = StoreFile::Read;
    return read;
}

std::string LeftOutText(const ReadReport& report) {
    if (report.WholeFile) {
        return "all of it: larger than " + std::to_string(kMaxStoreBytes) + " bytes";
    }
    const std::string first = "line " + std::to_string(report.FirstSkippedLine);
    if (report.SkippedLines == 1) return first;
    return std::to_string(report.SkippedLines) + " lines, the first at " + first;
}

}  // namespace

bool CopyToNewFile(const std::string& from, const std::string& to, uint64_t limit, bool& exists) {
    exists = false;
    int number = 0;
    std::string why;
    FilePtr in(OpenPlainFileForReading(from, number, why));
    if (!in) return false;
    bool created = false;
    number = WriteNewFile(
        to, from,
        [&](ByteSink& sink) {
            char buf[65536];
            for (uint64_t left = limit; left > 0;) {
                const size_t want = static_cast<size_t>(std::min<uint64_t>(left, sizeof buf));
                const size_t got = std::fread(buf, 1, want, in.get());
                if (got == 0) break;
                if (!sink.Write(buf, got)) return false;
                left -= got;
            }
            return std::ferror(in.get()) == 0;
        },
        created);
    exists = !created && number == EEXIST;
    if (created && number != 0) RemoveFile(to);
    return created && number == 0;
}

namespace {

// Keeps the file as it is under the first free name among path.bad, path.bad.1, path.bad.2, ...
bool KeepCopy(const std::string& path, uint64_t size, std::string& copy) {
    for (int n = 0; n < kMaxAsideNames; ++n) {
        copy = path + ".bad" + (n == 0 ? "" : "." + std::to_string(n));
        bool exists = false;
        if (CopyToNewFile(path, copy, size, exists)) return true;
        if (!exists) return false;
    }
    return false;
}

class FileRegistryStore : public RegistryStore {
  public:
    FileRegistryStore(std::string path, bool readOnly)
        : path_(std::move(path)), readOnly_(readOnly || path_.empty()) {}

    bool KeyExists(uint32_t root, const std::string& subKey) override {
        if (!RootNameFromKey(root)) return false;
        return KeyIsThere(Parsed(ReadStoreFile(path_)).File, root, subKey);
    }

    std::optional<std::string> QueryValue(uint32_t root, const std::string& subKey,
                                          const std::string& name) override {
        RegKey* key = FindKey(Parsed(ReadStoreFile(path_)).File, root, subKey);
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
                if (!KeyIsThere(file, root, prefix)) FindOrAddKey(file, root, prefix);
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
                key = &FindOrAddKey(file, root, subKey);
            }
            PutValue(*key, RegValue{name, type, data});
            return true;
        });
    }

  private:
    enum class Outcome { Declined, Unchanged, Written, Failed };

    // Reads the file afresh, applies change and writes the result back under a lock beside the
    // file, reading it again under the lock, so that two programs changing settings at once
    // each keep the other's change. A change that declines or changes nothing writes nothing
    // (not even the folder or the lock), and a file that exists but cannot be read is never
    // replaced.
    template <class F>
    bool Change(F change) {
        if (readOnly_) return false;
        const Outcome look = Apply(change, false);
        if (look != Outcome::Written) return look == Outcome::Unchanged;
        std::error_code ec;
        const fs::path folder = PathFromUtf8(path_).parent_path();
        if (!folder.empty()) fs::create_directories(folder, ec);
        DiskLock lock;
        if (lock.Acquire(path_ + ".lock", kLockWaitMs) != 0) return false;
        const Outcome done = Apply(change, true);
        return done == Outcome::Written || done == Outcome::Unchanged;
    }

    // One read and change; with write, the changed file replaces the old one. A file read only
    // in part is first copied aside, so that what was left out of it is not lost, and
    // OnCopyKept hears of the copy once the new file is in place.
    template <class F>
    Outcome Apply(F& change, bool write) {
        StoreRead read = ReadStoreFile(path_);
        if (read.State == StoreFile::Unreadable) return Outcome::Failed;
        const uint64_t size = read.Size;
        const ParsedStore& parsed = Parsed(std::move(read));
        const ReadReport report = parsed.Report;
        RegFile file = parsed.File;
        const std::string before = StoreText(file);
        if (!change(file)) return Outcome::Declined;
        const std::string text = StoreText(file);
        if (text == before) return Outcome::Unchanged;
        if (!write) return Outcome::Written;
        StoreCopyNotice notice;
        if (report.Any() && !KeepCopy(path_, size, notice.Copy)) return Outcome::Failed;
        FileError err;
        if (!WriteFileAtomically(
                path_, [&](ByteSink& sink) { return sink.Write(text.data(), text.size()); }, err)) {
            return Outcome::Failed;
        }
        if (report.Any() && OnCopyKept) {
            notice.File = path_;
            notice.LeftOut = LeftOutText(report);
            OnCopyKept(notice);
        }
        return Outcome::Written;
    }

    // The file's contents parsed, parsed again only when its bytes differ from the last read:
    // every call still reads the file afresh, but a large one is not parsed at every call.
    ParsedStore& Parsed(StoreRead read) {
        if (!parsed_ || read.Raw != parsed_->Raw) parsed_ = ParseStoreBytes(std::move(read.Raw));
        return *parsed_;
    }

    std::string path_;
    bool readOnly_;
    std::optional<ParsedStore> parsed_;
};

std::string EnvironmentText(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

}  // namespace

std::string RewriteStoreText(const std::string& raw, size_t& skippedLines) {
    const ParsedStore parsed = ParseStoreBytes(raw);
    skippedLines = parsed.Report.SkippedLines;
    return StoreText(parsed.File);
}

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

