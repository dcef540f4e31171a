/*
 * Implements the objects, anims, edit, export and copy commands on top of the shared loading,
 * selection and saving steps. Each command loads a catalogue and a set session, reads or changes
 * the selected moveable's working set, and either prints records through FormatRecords or writes
 * files. Edit checks every option before it applies any change. It then applies the reorder, then
 * the StateID and import edits in command-line order, then the link rule, and finally saves.
 */
#include "commands.h"

#include <cstdio>
#include <limits>

#include "anim/ranges.h"
#include "anim/scan.h"
#include "anim/transfer.h"
#include "anim/working.h"
#include "json.h"
#include "linkfields.h"
#include "output.h"
#include "text.h"

namespace {

// Writes the bytes as they are; no newline is added.
void Print(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

// The whole list of a comma-separated --order value; the permutation check needs the set.
std::vector<int64_t> ParseOrder(const std::string& text) {
    std::vector<int64_t> order;
    // An empty --order value gives an empty list, which CheckPermutation accepts only for a
    // moveable with no animations.
    if (text.empty()) return order;
    for (size_t start = 0;;) {
        const size_t comma = text.find(',', start);
        const std::optional<int64_t> v =
            ParseWholeNumber(text.substr(start, comma == std::string::npos ? comma : comma - start),
                             0, std::numeric_limits<int32_t>::max());
        if (!v)
            throw UsageError("--order must list animation indexes separated by commas, not \"" +
                             text + "\"");
        order.push_back(*v);
        if (comma == std::string::npos) return order;
        start = comma + 1;
    }
}

void CheckPermutation(const std::vector<int64_t>& order, const WorkingSet& ws) {
    // A negative NumWorkAnims is treated as no animations.
    const int64_t n = ws.NumWorkAnims > 0 ? ws.NumWorkAnims : 0;
    std::vector<bool> seen(static_cast<size_t>(n));
    bool ok = static_cast<int64_t>(order.size()) == n;
    for (size_t i = 0; ok && i < order.size(); ++i) {
        // order[i] < n is tested before seen is indexed, so an index out of range never reads past
        // seen. With n 3, "2,0,1" passes, "2,0,0" fails on the repeated 0, and "0,1" fails on its
        // length.
        ok = order[i] < n && !seen[static_cast<size_t>(order[i])];
        if (ok) seen[static_cast<size_t>(order[i])] = true;
    }
    // The range "0 to n-1" is added to the message only when the moveable has animations.
    if (!ok)
        throw UsageError("--order must name each of moveable " + std::to_string(ws.CurObject - 1) +
                         "'s " + std::to_string(n) + " loaded animation indexes" +
                         (n > 0 ? " (0 to " + std::to_string(n - 1) + ")" : std::string()) +
                         " exactly once");
}

// "POS=TEXT" of --state and --import.
std::pair<std::string, std::string> SplitAssignment(const std::string& option,
                                                    const std::string& value) {
    const size_t eq = value.find('=');
    // Both the POS and the text after '=' must be non-empty; only the first '=' splits, so "3=a=b"
    // gives "3" and "a=b".
    if (eq == std::string::npos || eq == 0 || eq + 1 == value.size())
        throw UsageError("--" + option + " takes POS=" + (option == "state" ? "VALUE" : "FILE") +
                         ", not \"" + value + "\"");
    return {value.substr(0, eq), value.substr(eq + 1)};
}

LinkRule ParseLinkRule(const std::string& text) {
    if (text == "follow") return LinkRule::Follow;
    if (text == "stay") return LinkRule::Stay;
    throw UsageError("--links takes follow or stay, not \"" + text + "\"");
}

std::optional<int64_t> ParseStateID(const std::string& text) {
    // StateIDs are 16-bit, so the accepted range is -32768 to 32767.
    return ParseWholeNumber(text, std::numeric_limits<int16_t>::min(),
                            std::numeric_limits<int16_t>::max());
}

}  // namespace

int RunObjects(const CommandLine& cl) {
    Catalogue cat;
    SetSession s;
    // Names are shown, so the catalogue is always loaded here.
    LoadInputs(cl, true, cat, s);
    const WadObjectSet& wad = s.Wad();
    std::vector<Record> records;
    for (size_t i = 0; i < wad.Moveables.size(); ++i) {
        const auto m = static_cast<int32_t>(i);
        const int32_t id = wad.Moveables[i].ObjectID();
        // DisplayName gives the empty text for an ID outside 0 to 500, so such a moveable lists
        // with an empty name.
        records.push_back({NumberField("index", m), NumberField("objectID", id),
                           NameField("name", cat.DisplayName(id)),
                           NumberField("animations", CountAnimations(wad, m))});
    }
    Print(FormatRecords(cl.Has("json"), {}, "objects", records));
    return kExitOk;
}

int RunAnims(const CommandLine& cl) {
    Selection s;
    // Only the JSON names other objects, where links lead into them.
    const bool json = cl.Has("json");
    // Names are needed only for JSON, so the text output loads the catalogue only when --catalogue
    // names one.
    Select(cl, json, s);
    std::vector<Record> records;
    const WorkingSet& work = s.Session.Work();
    for (int32_t p = 0; p < work.NumWorkAnims; ++p) {
        const WorkAnimation* w = WorkAnimAt(work, p);
        // A missing animation ends the listing early, so there may be fewer records than
        // NumWorkAnims.
        if (w == nullptr) break;
        const WadAnimation& a = w->Animation;
        Record record{NumberField("position", p, false),
                      TextField("text", AnimListLine(work, p)),
                      NumberField("stateID", a.StateID(), false),
                      NumberField("frameStart", a.FrameStart()),
                      NumberField("frameEnd", a.FrameEnd()),
                      NumberField("keyframeWordCount", w->KeyframeWordCount),
                      NumberField("numAnimCommands", a.NumAnimCommands())};
        if (json) {
            // Freshly selected, the list shows the stored order: either rule gives the same.
            const std::optional<AnimationDetails> details =
                DescribeAnimation(work, s.Session.Wad(), p, LinkRule::Stay, s.Names);
            // When DescribeAnimation has nothing for a position, its record simply lacks the link
            // fields.
            if (details) {
                const std::vector<Field> links = LinkFields(*details);
                record.insert(record.end(), links.begin(), links.end());
            }
        }
        records.push_back(std::move(record));
    }
    Print(FormatRecords(cl.Has("json"), {NumberField("object", s.Object)}, "animations", records));
    return kExitOk;
}

int RunEdit(const CommandLine& cl) {
    const std::optional<std::string> out = cl.Value("out");
    // --out is checked first, so a missing output fails before anything is loaded.
    if (!out || out->empty()) throw UsageError("--out OUT is required");
    const std::optional<std::string> orderText = cl.Value("order");
    const std::vector<int64_t> order = orderText ? ParseOrder(*orderText) : std::vector<int64_t>{};
    // Without --links the rule is stay.
    const LinkRule links = ParseLinkRule(cl.Value("links").value_or("stay"));
    // Every edit is checked before anything is applied or written.
    struct Edit {
        bool Import;
        std::string Position, Value;
        int32_t At = 0;
    };
    std::vector<Edit> edits;
    // cl.Options keeps command-line order, so the --state and --import edits are applied in the
    // order they were given.
    for (const auto& [option, value] : cl.Options) {
        if (option != "state" && option != "import") continue;
        const auto [position, text] = SplitAssignment(option, value);
        // The StateID text is range-checked before the set is loaded, so a bad value is a usage
        // error and no file is read.
        if (option == "state" && !ParseStateID(text))
            throw UsageError("a StateID must be a whole number from -32768 to 32767, not \"" +
                             text + "\"");
        edits.push_back({option == "import", position, text});
    }

    Selection s;
    Select(cl, false, s);
    // The permutation and every POS are checked against the freshly selected working set before
    // any change is made. A bad argument therefore leaves nothing half-applied. POS values are
    // resolved before the reorder below is applied.
    if (orderText) CheckPermutation(order, s.Session.Work());
    for (Edit& e : edits) e.At = PositionArgument("POS", e.Position, s.Session.Work());

    if (orderText) s.Session.Reorder(std::vector<int32_t>(order.begin(), order.end()));
    for (const Edit& e : edits) {
        if (!e.Import) {
            // The dereference holds because each state edit's text was parsed successfully above.
            s.Session.SetStateID(e.At, static_cast<int16_t>(*ParseStateID(e.Value)));
            continue;
        }
        FileError err;
        // An import that is not Done throws before SaveSet, so nothing is written to --out.
        if (!s.Session.ImportFile(e.At, e.Value, err).Done) throw FailureFrom(err, e.Value);
    }
    // The link rule is set after all edits, just before SaveSet writes the set under the --out
    // name.
    s.Session.SetLinkRule(links);
    SaveSet(*out, s.Session);
    return kExitOk;
}

int RunExport(const CommandLine& cl) {
    Selection s;
    Select(cl, false, s);
    // Positionals[2] is POS and [3] the output file; a path that would replace a member of the
    // loaded set is refused before exporting.
    const int32_t p = PositionArgument("POS", cl.Positionals[2], s.Session.Work());
    const std::string& path = cl.Positionals[3];
    RefuseOutputOntoMember(s.Session.Set(), path);
    FileError err;
    if (!s.Session.Export(p, path, err)) throw FailureFrom(err, path);
    return kExitOk;
}

int RunCopy(const CommandLine& cl) {
    Catalogue cat;
    SetSession s;
    LoadInputs(cl, false, cat, s);
    // Copy saves the loaded set unchanged under the second argument's name; SaveSet refuses a name
    // that clashes with the set's own members.
    SaveSet(cl.Positionals[1], s);
    return kExitOk;
}
