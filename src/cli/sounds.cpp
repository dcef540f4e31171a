// sounds and commands: what a moveable's animation commands do and which sounds they play.

#include <cstdio>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "anim/commands.h"
#include "anim/setcommands.h"
#include "anim/sounds.h"
#include "commands.h"
#include "json.h"
#include "text.h"

namespace {

// Writes the bytes with fwrite, to standard output unless another stream is given.
void Print(const std::string& text, std::FILE* to = stdout) {
    std::fwrite(text.data(), 1, text.size(), to);
}

// Each message is kept only when non-empty, so a clean scan gives an empty list; the
// unknown-command message precedes the unknown-sound one.
std::vector<std::string> ScanReportTexts(const ScanReport& r) {
    std::vector<std::string> texts;
    for (const std::string& t : {UnknownCommandMessage(r), UnknownSoundMessage(r)})
        if (!t.empty()) texts.push_back(t);
    return texts;
}

// Sample names come from the .sam as bytes: Windows-1252 like the catalogue's names.
std::string SoundJson(const MoveableSound& s) {
    // A sample with no file becomes null; a file name is encoded with JsonName like the
    // catalogue's names.
    const auto sample = [](const SoundSample& k) { return k.File ? JsonName(*k.File) : kJsonNull; };
    const auto play = [](const SoundPlay& p) {
        return JsonObject({{"position", JsonNumber(p.Position)}, {"frame", JsonNumber(p.Frame)}});
    };
    // An empty sound name becomes null, while the line text is always present.
    return JsonObject({{"id", JsonNumber(s.ID)},
                       {"name", s.Name.empty() ? kJsonNull : JsonName(s.Name)},
                       {"text", JsonName(s.Line)},
                       {"samples", JsonArrayOf(s.Set.Samples, sample)},
                       {"inSet", JsonBool(s.Set.InSet)},
                       {"plays", JsonArrayOf(s.Plays, play)}});
}

// "animation 0 (frames 6, 17), animation 3 (frame 78)": the frames grouped by animation.
std::string PlaysText(const std::vector<SoundPlay>& plays) {
    std::string text;
    // Consecutive plays with the same position form one group, and the plays are not sorted here.
    // For example, positions 0, 0, 3 with frames 6, 17, 78 give "animation 0 (frames 6, 17),
    // animation 3 (frame 78)". Positions 0, 3, 0 would list animation 0 twice.
    for (size_t i = 0; i < plays.size();) {
        size_t j = i;
        std::string frames;
        for (; j < plays.size() && plays[j].Position == plays[i].Position; ++j)
            frames += (frames.empty() ? "" : ", ") + std::to_string(plays[j].Frame);
        text += (text.empty() ? "" : ", ") + std::string("animation ") +
                std::to_string(plays[i].Position) + (j - i > 1 ? " (frames " : " (frame ") +
                frames + ")";
        i = j;
    }
    return text;
}

// Every command gets opcode, raw words, kind and, last, text; the kinds in the switch add named
// operands between them.
std::string CommandJson(const DecodedCommand& c, const SoundNameTable& names) {
    const auto word = [](int16_t w) { return JsonNumber(w); };
    JsonMembers out{{"opcode", JsonNumber(c.Opcode)},
                    {"words", JsonArrayOf(c.Words, word)},
                    {"kind", JsonString(CommandKindName(c.Kind))}};
    // Operands are read from word 1 onward; a word past the end reads as 0, so a short command
    // still gets every member.
    const auto operand = [&](size_t i) { return JsonNumber(i < c.Words.size() ? c.Words[i] : 0); };
    switch (c.Kind) {
        case CommandKind::SetPosition:
            out.insert(out.end(), {{"x", operand(1)}, {"y", operand(2)}, {"z", operand(3)}});
            break;
        case CommandKind::JumpVelocity:
            out.insert(out.end(), {{"vertical", operand(1)}, {"horizontal", operand(2)}});
            break;
        case CommandKind::PlaySound: {
            // An empty name from SoundName is written as null.
            const std::string name = SoundName(c.Sound, names);
            out.insert(out.end(), {{"frame", JsonNumber(c.Frame)},
                                   {"sound", JsonNumber(c.Sound)},
                                   {"name", name.empty() ? kJsonNull : JsonName(name)},
                                   {"land", JsonBool(c.Land)},
                                   {"water", JsonBool(c.Water)}});
            break;
        }
        case CommandKind::Effect:
            out.insert(out.end(), {{"frame", JsonNumber(c.Frame)},
                                   {"effect", JsonNumber(c.Effect)},
                                   {"land", JsonBool(c.Land)},
                                   {"water", JsonBool(c.Water)}});
            break;
        default:
            break;
    }
    out.emplace_back("text", JsonName(CommandText(c, names)));
    return JsonObject(out);
}

// These options, or --out alone (checked in RunCommands), send the commands command to its editing
// form.
bool EditsCommands(const CommandLine& cl) {
    return cl.Has("remove-sound") || cl.Has("replace-sound") || cl.Has("set");
}

int32_t SoundIDArgument(const std::string& option, const std::string& text) {
    // The whole int32 range, negatives included, is accepted here.
    const std::optional<int64_t> id = ParseWholeNumber(text, std::numeric_limits<int32_t>::min(),
                                                       std::numeric_limits<int32_t>::max());
    if (!id) throw UsageError(option + " takes a sound ID, not \"" + text + "\"");
    return static_cast<int32_t>(*id);
}

// --set POS:'LIST'.
std::pair<int32_t, std::string> ListAssignment(const std::string& value) {
    // Splits at the first colon, so LIST may contain colons: "3:a:b" gives position 3 and list
    // "a:b". A missing colon, or a POS that is not a whole number from 0 to the int32 maximum, is
    // a usage error.
    const size_t colon = value.find(':');
    const std::optional<int64_t> pos =
        colon == std::string::npos
            ? std::nullopt
            : ParseWholeNumber(value.substr(0, colon), 0, std::numeric_limits<int32_t>::max());
    if (!pos) throw UsageError("--set takes POS:'LIST' (POS from 0), not \"" + value + "\"");
    return {static_cast<int32_t>(*pos), value.substr(colon + 1)};
}

// The editing form of commands: every edit checked by the core before anything is written.
int RunCommandEdit(const CommandLine& cl) {
    const std::optional<std::string> out = cl.Value("out");
    if (!out || out->empty()) throw UsageError("--out OUT is required to edit commands");
    // Exactly one kind of edit per run; only --set may appear more than once.
    const int kinds = int{cl.Has("remove-sound")} + int{cl.Has("replace-sound")} + int{cl.Has("set")};
    if (kinds != 1)
        throw UsageError(kinds == 0 ? "--out goes with --remove-sound, --replace-sound or --set"
                                    : "--remove-sound, --replace-sound and --set exclude each other");
    // A third positional is refused because each --set carries its own position.
    if (cl.Positionals.size() > 2) throw UsageError("POS is for printing; --set names its own");
    if (cl.Has("json")) throw UsageError("--json is for printing");
    std::vector<std::pair<int32_t, std::string>> lists;
    // Every --set value is parsed in command-line order before the set is loaded, so a malformed
    // one fails without reading any file.
    for (const auto& [option, value] : cl.Options)
        if (option == "set") lists.push_back(ListAssignment(value));
    int32_t id = 0, newID = 0;
    if (const std::optional<std::string> text = cl.Value("remove-sound"))
        id = SoundIDArgument("--remove-sound", *text);
    // For a replacement, id is OLD and newID is NEW, split at the first '='.
    if (const std::optional<std::string> text = cl.Value("replace-sound")) {
        const size_t eq = text->find('=');
        if (eq == std::string::npos)
            throw UsageError("--replace-sound takes OLD=NEW, not \"" + *text + "\"");
        id = SoundIDArgument("--replace-sound", text->substr(0, eq));
        newID = SoundIDArgument("--replace-sound", text->substr(eq + 1));
    }

    Selection s;
    Select(cl, false, s);
    const int32_t m = s.Object;
    std::string done;
    // Each edit runs over the whole set through the session, as the window's do.
    auto apply = [&](const std::string& which, const std::function<CommandEditResult(WadObjectSet&)>& edit) {
        CommandEditResult r;
        s.Session.EditTables("Commands", [&](WadObjectSet& wad) {
            r = edit(wad);
            return r.Ok;
        });
        if (!r.Ok) throw FileFailure(cl.Positionals[0], "commands refused: " + which + r.Message);
        done += r.Message + "\n";
    };
    if (cl.Has("remove-sound"))
        apply("", [&](WadObjectSet& wad) { return RemoveSoundInMoveable(wad, m, id); });
    if (cl.Has("replace-sound"))
        apply("", [&](WadObjectSet& wad) { return ReplaceSoundInMoveable(wad, m, id, newID); });
    for (const auto& [pos, list] : lists)
        apply("--set " + std::to_string(pos) + ": ", [&, p = pos, l = list](WadObjectSet& wad) {
            return SetAnimationCommandText(wad, m, p, l);
        });
    // The set is saved once, after every edit was accepted, and only then are the collected
    // messages printed.
    SaveSet(*out, s.Session);
    Print(done);
    return kExitOk;
}

}  // namespace

int RunSounds(const CommandLine& cl) {
    Selection s;
    Select(cl, true, s);
    const ObjectSet& set = s.Session.Set();
    // Reads the loaded set's wad, sfx and sam data for the selected object, naming sounds through
    // the catalogue.
    const std::vector<MoveableSound> sounds =
        MoveableSounds(set.WadData, set.SfxData, set.SamData, s.Object, s.Names.SoundNames);
    const std::vector<std::string> reports = ScanReportTexts(s.Scan.Report);
    // In JSON the scan reports travel inside the document; in plain form they go to standard error
    // after the sound lines.
    if (cl.Has("json")) {
        Print(JsonObject({{"object", JsonNumber(s.Object)},
                          {"sounds", JsonArrayOf(sounds, SoundJson)},
                          {"reports", JsonArrayOf(reports, JsonString)}}) +
              "\n");
        return kExitOk;
    }
    std::string out, err;
    for (const MoveableSound& sound : sounds)
        out += PlainName(sound.Line) + "\t" + PlainName(SoundSamplesText(sound)) + "\t" +
               PlaysText(sound.Plays) + "\n";
    for (const std::string& report : reports) err += report + "\n";
    Print(out);
    Print(err, stderr);
    return kExitOk;
}

int RunCommands(const CommandLine& cl) {
    // Editing options, or --out on its own, divert to the editing form before anything is loaded.
    if (EditsCommands(cl) || cl.Has("out")) return RunCommandEdit(cl);
    Selection s;
    Select(cl, true, s);
    const WorkingSet& work = s.Session.Work();
    // Without POS, every position from 0 to NumWorkAnims-1 is listed, and with POS only that one.
    // With no animations, last is -1 and the loop does not run.
    int32_t first = 0, last = work.NumWorkAnims - 1;
    if (cl.Positionals.size() > 2) first = last = PositionArgument("POS", cl.Positionals[2], work);
    const WadObjectSet& wad = s.Session.Wad();
    std::string text;
    std::vector<std::string> animations;
    for (int32_t p = first; p <= last; ++p) {
        const WorkAnimation* w = WorkAnimAt(work, p);
        // A null animation ends the listing early, and the animations before it are still printed.
        if (w == nullptr) break;
        const std::vector<DecodedCommand> commands = DecodeCommands(wad, w->Animation);
        // Both forms are built in the same pass, and only the one chosen by --json is printed.
        text += AnimListLine(work, p) + "\n";
        for (const DecodedCommand& c : commands)
            text += "\t" + PlainName(CommandText(c, s.Names.SoundNames)) + "\n";
        const auto command = [&](const DecodedCommand& c) { return CommandJson(c, s.Names.SoundNames); };
        animations.push_back(JsonObject(
            {{"position", JsonNumber(p)}, {"commands", JsonArrayOf(commands, command)}}));
    }
    if (cl.Has("json"))
        Print(JsonObject({{"object", JsonNumber(s.Object)}, {"animations", JsonArray(animations)}}) +
              "\n");
    else
        Print(text);
    return kExitOk;
}
