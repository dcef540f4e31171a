#include "commands.h"

#include <cstdio>
#include <limits>

#include "text.h"

namespace {

void Print(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}
void PrintError(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
}

// The set and one of its moveables, selected as in the object list.
struct Selection {
    ObjectSet Set;
    SampleToInfoTable SampleToInfo{};
    WorkingSet Work;
    LoadResult Loaded;
    int32_t Object = 0;
};

void Select(const CommandLine& cl, const Catalogue& cat, Selection& s) {
    LoadSet(cl.Positionals[0], s.Set, s.SampleToInfo);
    s.Object = ObjectArgument(cl.Positionals[1], s.Set.WadData);
    s.Loaded = LoadAnimations(s.Work, s.Set.WadData, s.Object, s.SampleToInfo, cat.SoundNames);
}

template <class T>
std::string JsonArray(const std::vector<T>& items, std::string (*item)(const T&)) {
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + item(items[i]);
    return out + "]";
}

std::string JsonUtf8(const std::string& s) {
    return JsonString(s);
}
std::string JsonCatalogueText(const std::string& s) {
    return JsonName(s);
}

std::vector<std::string> ScanReportTexts(const ScanReport& r) {
    std::vector<std::string> texts;
    for (const std::string& t : {UnknownCommandMessage(r), UnknownSoundMessage(r)})
        if (!t.empty()) texts.push_back(t);
    return texts;
}

// The whole list of a comma-separated --order value; the permutation check needs the set.
std::vector<int64_t> ParseOrder(const std::string& text) {
    std::vector<int64_t> order;
    if (text.empty()) return order;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        const std::string item =
            text.substr(start, comma == std::string::npos ? comma : comma - start);
        const std::optional<int64_t> v =
            ParseWholeNumber(item, 0, std::numeric_limits<int32_t>::max());
        if (!v)
            throw UsageError("--order must list animation indexes separated by commas, not \"" +
                             text + "\"");
        order.push_back(*v);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return order;
}

void CheckPermutation(const std::vector<int64_t>& order, const WorkingSet& ws) {
    const int64_t n = ws.NumWorkAnims > 0 ? ws.NumWorkAnims : 0;
    std::vector<bool> seen(static_cast<size_t>(n));
    bool ok = static_cast<int64_t>(order.size()) == n;
    for (size_t i = 0; ok && i < order.size(); ++i) {
        ok = order[i] < n && !seen[static_cast<size_t>(order[i])];
        if (ok) seen[static_cast<size_t>(order[i])] = true;
    }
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
    if (eq == std::string::npos || eq == 0 || eq + 1 == value.size())
        throw UsageError("--" + option + " takes POS=" + (option == "state" ? "VALUE" : "FILE") +
                         ", not \"" + value + "\"");
    return {value.substr(0, eq), value.substr(eq + 1)};
}

}  // namespace

int RunObjects(const CommandLine& cl) {
    Catalogue cat;
    LoadCatalogue(cl, cat);
    ObjectSet set;
    SampleToInfoTable sampleToInfo{};
    LoadSet(cl.Positionals[0], set, sampleToInfo);
    const WadObjectSet& wad = set.WadData;
    const bool json = cl.Has("json");
    std::string out = json ? "{\"objects\":[" : "";
    for (size_t i = 0; i < wad.Moveables.size(); ++i) {
        const auto m = static_cast<int32_t>(i);
        const int32_t id = wad.Moveables[i].ObjectID();
        const std::string& name = cat.DisplayName(id);
        const std::string count = std::to_string(CountAnimations(wad, m));
        if (json) {
            out += std::string(i ? "," : "") + "\n{\"index\":" + std::to_string(m) +
                   ",\"objectID\":" + std::to_string(id) + ",\"name\":" + JsonName(name) +
                   ",\"animations\":" + count + "}";
        } else {
            out += std::to_string(m) + "\t" + std::to_string(id) + "\t" + PlainName(name) + "\t" +
                   count + "\n";
        }
    }
    if (json) out += "\n]}\n";
    Print(out);
    return kExitOk;
}

int RunAnims(const CommandLine& cl) {
    Catalogue cat;
    LoadCatalogueIfNamed(cl, cat);
    Selection s;
    Select(cl, cat, s);
    const bool json = cl.Has("json");
    std::string out = json ? "{\"object\":" + std::to_string(s.Object) + ",\"animations\":[" : "";
    for (int32_t p = 0; p < s.Work.NumWorkAnims; ++p) {
        const WorkAnimation* w = WorkAnimAt(s.Work, p);
        if (w == nullptr) break;
        const WadAnimation& a = w->Animation;
        if (json) {
            out += std::string(p ? "," : "") + "\n{\"position\":" + std::to_string(p) +
                   ",\"text\":" + JsonString(AnimListLine(s.Work, p)) +
                   ",\"stateID\":" + std::to_string(a.StateID()) +
                   ",\"frameStart\":" + std::to_string(a.FrameStart()) +
                   ",\"frameEnd\":" + std::to_string(a.FrameEnd()) +
                   ",\"keyframeWordCount\":" + std::to_string(w->KeyframeWordCount) +
                   ",\"numAnimCommands\":" + std::to_string(a.NumAnimCommands()) + "}";
        } else {
            out += AnimListLine(s.Work, p) + "\t" + std::to_string(a.FrameStart()) + "\t" +
                   std::to_string(a.FrameEnd()) + "\t" + std::to_string(w->KeyframeWordCount) +
                   "\t" + std::to_string(a.NumAnimCommands()) + "\n";
        }
    }
    if (json) out += "\n]}\n";
    Print(out);
    return kExitOk;
}

int RunSounds(const CommandLine& cl) {
    Catalogue cat;
    LoadCatalogue(cl, cat);
    Selection s;
    Select(cl, cat, s);
    const std::vector<std::string> reports = ScanReportTexts(s.Loaded.Report);
    if (cl.Has("json")) {
        Print("{\"object\":" + std::to_string(s.Object) +
              ",\"sounds\":" + JsonArray(s.Loaded.SoundLines, JsonCatalogueText) +
              ",\"reports\":" + JsonArray(reports, JsonUtf8) + "}\n");
        return kExitOk;
    }
    std::string out;
    for (const std::string& line : s.Loaded.SoundLines) out += PlainName(line) + "\n";
    Print(out);
    std::string err;
    for (const std::string& report : reports) err += report + "\n";
    PrintError(err);
    return kExitOk;
}

int RunEdit(const CommandLine& cl) {
    const std::optional<std::string> out = cl.Value("out");
    if (!out || out->empty()) throw UsageError("--out OUT is required");
    std::vector<int64_t> order;
    const std::optional<std::string> orderText = cl.Value("order");
    if (orderText) order = ParseOrder(*orderText);
    // Every edit is checked before anything is applied or written.
    struct Edit {
        std::string Option, Position, Value;
        int32_t At = 0;
    };
    std::vector<Edit> edits;
    for (const auto& [option, value] : cl.Options) {
        if (option != "state" && option != "import") continue;
        const auto [position, text] = SplitAssignment(option, value);
        if (option == "state" && !ParseWholeNumber(text, std::numeric_limits<int16_t>::min(),
                                                   std::numeric_limits<int16_t>::max()))
            throw UsageError("a StateID must be a whole number from -32768 to 32767, not \"" +
                             text + "\"");
        edits.push_back({option, position, text});
    }

    Catalogue cat;
    LoadCatalogueIfNamed(cl, cat);
    Selection s;
    Select(cl, cat, s);
    if (orderText) CheckPermutation(order, s.Work);
    for (Edit& e : edits) e.At = PositionArgument("POS", e.Position, s.Work);

    for (size_t p = 0; orderText && p < order.size(); ++p)
        s.Work.AnimOrder[p] = static_cast<int32_t>(order[p]);
    for (const Edit& e : edits) {
        if (e.Option == "state") {
            const auto v = static_cast<int16_t>(*ParseWholeNumber(e.Value, -32768, 32767));
            WorkAnimAt(s.Work, e.At)->Animation.SetStateID(v);
        } else {
            FileError err;
            if (!ImportAnimation(s.Work, e.At, e.Value, err)) throw FailureFrom(err, e.Value);
        }
    }
    StorePendingAnimations(s.Work, s.Set.WadData, [](const std::string&) {});
    SaveSet(*out, s.Set);
    return kExitOk;
}

int RunExport(const CommandLine& cl) {
    Catalogue cat;
    LoadCatalogueIfNamed(cl, cat);
    Selection s;
    Select(cl, cat, s);
    const int32_t p = PositionArgument("POS", cl.Positionals[2], s.Work);
    const std::string& path = cl.Positionals[3];
    FileError err;
    if (!ExportAnimation(s.Work, p, path, err)) throw FailureFrom(err, path);
    return kExitOk;
}

int RunCopy(const CommandLine& cl) {
    Catalogue cat;
    LoadCatalogueIfNamed(cl, cat);
    ObjectSet set;
    SampleToInfoTable sampleToInfo{};
    LoadSet(cl.Positionals[0], set, sampleToInfo);
    SaveSet(cl.Positionals[1], set);
    return kExitOk;
}
