// insert, delete and duplicate: commands that change how many animations a moveable has.

#include <cstdio>
#include <functional>
#include <limits>

#include "anim/table.h"
#include "base/text.h"
#include "commands.h"
#include "text.h"

namespace {

// Every position option and list item is capped at the int16 maximum, 32767.
constexpr int64_t kMostPosition = std::numeric_limits<int16_t>::max();

// An absent option gives nullopt; a present one must be a whole number from 0 to kMostPosition.
std::optional<int32_t> OptionalPosition(const CommandLine& cl, const std::string& option) {
    const std::optional<std::string> text = cl.Value(option);
    if (!text) return std::nullopt;
    const std::optional<int64_t> v = ParseWholeNumber(*text, 0, kMostPosition);
    if (!v) throw UsageError("--" + option + " takes a position from 0, not \"" + *text + "\"");
    return static_cast<int32_t>(*v);
}

// Checks options only, before any file is read. --map may be absent but not empty, and the
// returned name is unused by callers, which read --out again in SaveResult.
std::string RequiredOut(const CommandLine& cl) {
    const std::optional<std::string> out = cl.Value("out");
    if (!out || out->empty()) throw UsageError("--out OUT is required");
    const std::optional<std::string> map = cl.Value("map");
    if (map && map->empty()) throw UsageError("--map needs a file name");
    return *out;
}

// The whole operation's refusal: nothing is written.
[[noreturn]] void Refuse(const std::string& set, const std::string& what, const TableResult& r) {
    std::string text = what + " refused";
    if (!r.LinkProblems) {
        for (const std::string& problem : r.Problems) text += ": " + problem;
    } else {
        text += ", these links would lead nowhere (--redirect P leads them to position P):";
        for (const std::string& line : r.Problems) text += "\n  " + line;
    }
    throw FileFailure(set, text);
}

// Saves the set, then the renumbering map when --map names a file.
void SaveResult(const CommandLine& cl, SetSession& s, const TableResult& r) {
    // The set is saved before the map, so a failing map write leaves the saved set in place. The
    // map is written through WriteFileAtomically.
    SaveSet(*cl.Value("out"), s);
    const std::optional<std::string> map = cl.Value("map");
    if (!map) return;
    const std::string json = RenumberingJson(r.Renumbering);
    FileError err;
    if (!WriteFileAtomically(
            *map, [&](ByteSink& sink) { return sink.Write(json.data(), json.size()); }, err))
        throw FailureFrom(err, *map);
}

struct Target {
    Catalogue Names;
    SetSession Session;
    int32_t Object = 0;
};

void LoadTarget(const CommandLine& cl, Target& t) {
    // The flag passed to LoadInputs is whether the moveable positional is not a whole number, i.e.
    // whether the moveable is given by name.
    LoadInputs(cl, !IsWholeNumber(cl.Positionals[1]), t.Names, t.Session);
    t.Object = ObjectArgument(cl.Positionals[1], t.Session.Wad(), &t.Names);
}

int32_t RunCount(const Target& t) {
    // A negative count is clamped to 0, so range checks then see no animations.
    return std::max(CountAnimations(t.Session.Wad(), t.Object), 0);
}

// Runs one table operation through the session: a refused operation changes nothing.
TableResult Apply(Target& t, const std::string& what,
                  const std::function<TableResult(WadObjectSet&)>& operation) {
    TableResult result;
    // The operation's Ok is what EditTables receives, and result carries the problems and
    // renumbering back either way.
    t.Session.EditTables(what, [&](WadObjectSet& wad) {
        result = operation(wad);
        return result.Ok;
    });
    return result;
}

}  // namespace

// True for any whole number in the int32 range, by ParseWholeNumber's rules.
bool IsWholeNumber(const std::string& text) {
    return ParseWholeNumber(text, std::numeric_limits<int32_t>::min(),
                            std::numeric_limits<int32_t>::max())
        .has_value();
}

std::optional<int32_t> MoveableByName(const std::string& name, const WadObjectSet& wad,
                                      const Catalogue& names) {
    // The first matching index wins. Display names are converted from Windows-1252 to UTF-8 and
    // compared ignoring case, and moveables without a display name are skipped.
    for (size_t m = 0; m < wad.Moveables.size(); ++m) {
        const std::string& own = names.DisplayName(wad.Moveables[m].ObjectID());
        if (!own.empty() && SameIgnoringCase(Cp1252ToUtf8(own), name)) {
            return static_cast<int32_t>(m);
        }
    }
    return std::nullopt;
}

std::vector<int32_t> ParsePositionList(const std::string& what, const std::string& text) {
    std::vector<int32_t> positions;
    auto bad = [&]() {
        return UsageError(what + " must list positions and ranges like 445-709,3, not \"" + text +
                          "\"");
    };
    if (text.empty()) throw bad();
    // Items are split at commas, and each is N or LOW-HIGH, expanded inclusively, so "445-447,3"
    // gives 445, 446, 447, 3. Order and duplicates are kept as written. A range with high below
    // low, or an item starting with '+' or '-', is a usage error.
    for (size_t start = 0;;) {
        const size_t comma = text.find(',', start);
        const std::string item =
            text.substr(start, comma == std::string::npos ? comma : comma - start);
        // The dash is searched from index 1, so a leading '-' is never taken as the range dash;
        // that case is rejected below instead.
        const size_t dash = item.find('-', 1);
        const std::optional<int64_t> low =
            ParseWholeNumber(item.substr(0, dash), 0, kMostPosition);
        const std::optional<int64_t> high =
            dash == std::string::npos ? low : ParseWholeNumber(item.substr(dash + 1), 0, kMostPosition);
        if (!low || !high || *high < *low || item[0] == '+' || item[0] == '-') throw bad();
        for (int64_t p = *low; p <= *high; ++p) positions.push_back(static_cast<int32_t>(p));
        if (comma == std::string::npos) return positions;
        start = comma + 1;
    }
}

int RunDelete(const CommandLine& cl) {
    RequiredOut(cl);
    const std::vector<int32_t> positions = ParsePositionList("POS", cl.Positionals[2]);
    const std::optional<int32_t> redirect = OptionalPosition(cl, "redirect");
    Target t;
    LoadTarget(cl, t);
    const int32_t count = RunCount(t);
    // Every position is checked against the count before anything is applied; the first one out of
    // range is named in the usage error.
    for (int32_t p : positions)
        if (p >= count)
            throw UsageError("POS " + std::to_string(p) + " is out of range: moveable " +
                             std::to_string(t.Object) + " has " + std::to_string(count) +
                             " animations");
    const TableResult r = Apply(t, "Delete", [&](WadObjectSet& wad) {
        return DeleteAnimations(wad, t.Object, positions, redirect);
    });
    if (!r.Ok) Refuse(cl.Positionals[0], "delete", r);
    SaveResult(cl, t.Session, r);
    return kExitOk;
}

int RunDuplicate(const CommandLine& cl) {
    RequiredOut(cl);
    const std::optional<int32_t> at = OptionalPosition(cl, "at");
    Target t;
    LoadTarget(cl, t);
    // POS is parsed only after loading, because its range is the moveable's animation count.
    const std::optional<int64_t> p = ParseWholeNumber(cl.Positionals[2], 0, RunCount(t) - 1);
    if (!p)
        throw UsageError("POS must be a position of moveable " + std::to_string(t.Object) +
                         "'s " + std::to_string(RunCount(t)) + " animations, not \"" +
                         cl.Positionals[2] + "\"");
    const TableResult r = Apply(t, "Duplicate", [&](WadObjectSet& wad) {
        return DuplicateAnimation(wad, t.Object, static_cast<int32_t>(*p), at);
    });
    if (!r.Ok) Refuse(cl.Positionals[0], "duplicate", r);
    SaveResult(cl, t.Session, r);
    return kExitOk;
}

int RunInsert(const CommandLine& cl) {
    RequiredOut(cl);
    const std::optional<std::string> from = cl.Value("from");
    if (!from || from->empty()) throw UsageError("--from SRC is required");
    if (cl.Has("at") && cl.Has("replace")) throw UsageError("--at and --replace exclude each other");
    InsertRequest request;
    if (const std::optional<std::string> list = cl.Value("anims"))
        request.Positions = ParsePositionList("--anims", *list);
    request.At = OptionalPosition(cl, "at");
    request.Replace = cl.Has("replace");
    request.Redirect = OptionalPosition(cl, "redirect");

    Target t;
    LoadTarget(cl, t);
    // The source set is loaded on its own session and only read; the edits go to the target.
    SetSession source;
    LoadSet(*from, source);
    const std::string& obj = cl.Positionals[2];
    // When the source moveable is given by name, the target moveable was a number and no
    // --catalogue option is present, LoadCatalogue is called here before the name is resolved.
    if (!IsWholeNumber(obj) && !cl.Has("catalogue") && IsWholeNumber(cl.Positionals[1]))
        LoadCatalogue(cl, t.Names);
    request.Source = &source.Wad();
    // The source moveable is resolved in the source wad but through the target's catalogue.
    request.SourceMoveable = ObjectArgument(obj, source.Wad(), &t.Names);
    const TableResult r = Apply(t, "Insert", [&](WadObjectSet& wad) {
        return InsertAnimations(wad, t.Object, request);
    });
    if (!r.Ok) Refuse(cl.Positionals[0], "insert", r);
    SaveResult(cl, t.Session, r);
    return kExitOk;
}
