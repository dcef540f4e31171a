// Builds TR4Objects.dat from the slot-name tables data/tr4-objects.tsv and data/tr4-sounds.tsv.
//
//   build_catalogue <objects.tsv> [<sounds.tsv>] <TR4Objects.dat>
//
// Each table has "#" comment lines, a header line ("id<TAB>slot" for objects, "id<TAB>name" for
// sounds), then one "<id><TAB><name>" line per ID. Section 1 of the catalogue gets the object
// names by ID from 0 up to the highest ID (IDs the table skips get empty names); sections 2 to 6
// hold Count 0. The sound names follow section 6 behind their tag, in the same way by sound ID.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>

#include "../../src/base/tablesizes.h"  // by path: this builder is built on its own

namespace {

constexpr int kMaxObjectID = kNumObjectIDs - 1;
constexpr int kMaxSoundID = kNumSoundIDs - 1;
constexpr char kSoundNamesTag[] = "SOUNDS\x01\x00";  // as the catalogue reader expects

struct Table {
    const char* Header;
    const char* What;  // "object" or "sound"
    int MaxID;
};
constexpr Table kObjects{"id\tslot", "object", kMaxObjectID};
constexpr Table kSounds{"id\tname", "sound", kMaxSoundID};

void PutI32(std::string& out, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((u >> shift) & 0xff);
}

bool Fail(const std::string& where, const std::string& problem) {
    std::cerr << "build_catalogue: " << where << ": " << problem << "\n";
    return false;
}

bool ParseId(const std::string& text, int maxID, int& id) {
    if (text.empty() || text.size() > 3) return false;
    id = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        id = id * 10 + (c - '0');
    }
    return id <= maxID;
}

bool ReadTable(const std::string& path, const Table& table, std::map<int, std::string>& names) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail(path, "cannot be opened");
    std::string line;
    bool headerSeen = false;
    for (int lineNo = 1; std::getline(in, line); ++lineNo) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.front() == '#') continue;
        const std::string where = path + ":" + std::to_string(lineNo);
        if (!headerSeen) {
            if (line != table.Header)
                return Fail(where, std::string("expected the header line \"") + table.Header + "\"");
            headerSeen = true;
            continue;
        }
        const size_t tab = line.find('\t');
        int id = 0;
        const std::string what = table.What;
        if (tab == std::string::npos || !ParseId(line.substr(0, tab), table.MaxID, id)) {
            return Fail(where, "expected " + std::string(what == "object" ? "an " : "a ") + what +
                                   " ID from 0 to " + std::to_string(table.MaxID) +
                                   ", a tab and a name");
        }
        const std::string name = line.substr(tab + 1);
        if (name.empty()) return Fail(where, what + " " + std::to_string(id) + " has no name");
        if (!names.emplace(id, name).second) {
            return Fail(where, what + " " + std::to_string(id) + " is named twice");
        }
    }
    if (in.bad()) return Fail(path, "cannot be read");
    if (!headerSeen) return Fail(path, "has no header line");
    return true;
}

// Count, then one name entry per ID from 0 up to the highest.
void PutNames(std::string& out, const std::map<int, std::string>& names) {
    const int count = names.empty() ? 0 : names.rbegin()->first + 1;
    PutI32(out, count);
    for (int id = 0; id < count; ++id) {
        const auto it = names.find(id);
        const std::string name = it == names.end() ? std::string() : it->second;
        PutI32(out, static_cast<int32_t>(name.size()));
        out += name;
    }
}

std::string CatalogueBytes(const std::map<int, std::string>& objects,
                           const std::map<int, std::string>* sounds) {
    std::string out;
    PutNames(out, objects);
    for (int section = 2; section <= 6; ++section) PutI32(out, 0);
    if (sounds) {
        out.append(kSoundNamesTag, sizeof(kSoundNamesTag) - 1);
        PutNames(out, *sounds);
    }
    return out;
}

// Written beside the target and renamed over it, so a failed build leaves no torn file.
bool WriteCatalogue(const std::string& path, const std::string& bytes) {
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            std::remove(temp.c_str());
            return Fail(temp, "cannot be written");
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::remove(temp.c_str());
        return Fail(path, "cannot be replaced: " + ec.message());
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::cerr << "usage: build_catalogue <objects.tsv> [<sounds.tsv>] <TR4Objects.dat>\n";
        return 2;
    }
    std::map<int, std::string> objects, sounds;
    if (!ReadTable(argv[1], kObjects, objects)) return 1;
    if (argc == 4 && !ReadTable(argv[2], kSounds, sounds)) return 1;
    return WriteCatalogue(argv[argc - 1], CatalogueBytes(objects, argc == 4 ? &sounds : nullptr))
               ? 0
               : 1;
}
