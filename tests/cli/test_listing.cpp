// objects, anims, sounds and commands: their texts, their JSON, and where the catalogue comes from.

#include <fstream>

#include "anim/load.h"
#include "anim/ranges.h"
#include "anim/scan.h"
#include "anim/store.h"
#include "anim/working.h"
#include "anim/links.h"
#include "anim/sounds.h"
#include "catalogue/catalogue.h"
#include "cli_harness.h"
#include "json_check.h"
#include "model/objectset.h"

namespace {

SetShape ListingShape() {
    return Shape(11, 6, 5);
}

// A parse failure is recorded, but the default value is still returned so the caller carries on;
// the failure message carries both the parser's error and the text.
JsonValue ParseOrFail(const std::string& text) {
    JsonValue v;
    std::string error;
    EXPECT_TRUE(ParseJson(text, v, error)) << error << "\n" << text;
    return v;
}

// Splits on line feeds and drops the piece after the last one. "a\nb\n" gives {"a","b"}, while
// "a\nb" gives {"a"} and a failure because start stops at 2, not 3. An empty text gives no lines
// and passes.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    EXPECT_EQ(start, text.size()) << "output does not end in a line feed";
    return lines;
}

}  // namespace

TEST(JsonCheck, AcceptsValidAndRejectsBrokenDocuments) {
    // Rejected in turn: a trailing comma, a raw tab inside a string, a lone byte that is not
    // UTF-8, two top-level values, and a number with a leading zero.
    const std::vector<std::pair<std::string, bool>> cases = {
        {R"({"a":[1,-2.5e3,"x\u00e9\n",true,null],"b":{}})", true},
        {"\"caf\xC3\xA9\"", true},
        {R"({"a":1,})", false},
        {"\"raw\ttab\"", false},
        {"\"\xE9\"", false},  // a Windows-1252 byte is not UTF-8
        {"[1] [2]", false},
        {"01", false},
    };
    for (const auto& [text, valid] : cases) {
        JsonValue v;
        std::string error;
        EXPECT_EQ(ParseJson(text, v, error), valid) << text;
    }
}

TEST_F(CliTest, ObjectsListsIndexIdNameAndCount) {
    const std::string set = WriteSet(ListingShape(), "set");
    const std::string cat = CatalogueFile();
    ObjectSet loaded;
    SampleToInfoTable s2i{};
    SetError err;
    ASSERT_TRUE(LoadObjectSet(set, loaded, s2i, err));
    // Names in UTF-8 from Windows-1252; control characters shown as "?" in plain text.
    const std::vector<std::string> names = {
        "LARA", "Caf\xC3\xA9 \xE2\x82\xAC", "tab?zero?", "PISTOLS", "", ""};
    const CliRun run = Run({"objects", set, "--catalogue", cat});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const std::vector<std::string> lines = Lines(run.Out);
    // Six lines are required before the loop indexes names and lines by moveable 0 to 5.
    ASSERT_EQ(lines.size(), names.size());
    for (int32_t m = 0; m < 6; ++m)
        EXPECT_EQ(lines[static_cast<size_t>(m)],
                  std::to_string(m) + "\t" + std::to_string(m) + "\t" +
                      names[static_cast<size_t>(m)] + "\t" +
                      std::to_string(CountAnimations(loaded.WadData, m)));

    // The flags come before the set path, and the catalogue uses the "--catalogue=" form, so both
    // argument orders and both option spellings are exercised.
    const CliRun json = Run({"objects", "--json", "--catalogue=" + cat, set});
    ASSERT_EQ(json.Status, 0) << json.Err;
    const JsonValue doc = ParseOrFail(json.Out);
    const JsonValue* objects = doc.Get("objects");
    ASSERT_TRUE(objects != nullptr && objects->Items.size() == 6);
    const std::vector<std::string> jsonNames = {
        "LARA", "Caf\xC3\xA9 \xE2\x82\xAC", std::string("tab\tzero\0", 9), "PISTOLS", "", ""};
    for (size_t m = 0; m < 6; ++m) {
        const JsonValue& o = objects->Items[m];
        EXPECT_EQ(o.Get("index")->Number, static_cast<double>(m));
        EXPECT_EQ(o.Get("objectID")->Number, static_cast<double>(m));
        EXPECT_EQ(o.Get("name")->Text, jsonNames[m]);
        EXPECT_EQ(o.Get("animations")->Number,
                  CountAnimations(loaded.WadData, static_cast<int32_t>(m)));
    }
}

TEST_F(CliTest, AnimsListsTheWindowsLinesAndFields) {
    ObjectSet generated = GenerateObjectSet(ListingShape());
    const AnimRun run = MoveableAnimRun(generated.WadData, 1);
    ASSERT_GE(run.Count, 2);
    // Negative and positive state IDs show the two formats: a minus sign takes the place of the
    // space, giving "StateID-5" against "StateID 12".
    generated.WadData.Animations[static_cast<size_t>(run.First)].SetStateID(-5);
    generated.WadData.Animations[static_cast<size_t>(run.First) + 1].SetStateID(12);
    const std::string set = WriteSet(generated, "set");

    const CliRun text = Run({"anims", set, "1"});
    ASSERT_EQ(text.Status, 0) << text.Err;
    const std::vector<std::string> lines = Lines(text.Out);
    ASSERT_EQ(lines.size(), static_cast<size_t>(run.Count));
    EXPECT_EQ(lines[0].substr(0, lines[0].find('\t')), "Animation 0 - StateID-5");
    EXPECT_EQ(lines[1].substr(0, lines[1].find('\t')), "Animation 1 - StateID 12");

    WorkingSet ws;
    // The reference working set is built from the in-memory data with empty sample and sound-name
    // tables. The CLI reads the written file, so matching output shows that writing and reading
    // kept what the listing depends on.
    LoadAnimations(ws, generated.WadData, 1, SampleToInfoTable{}, SoundNameTable{});
    const CliRun json = Run({"anims", set, "1", "--json"});
    ASSERT_EQ(json.Status, 0) << json.Err;
    const JsonValue doc = ParseOrFail(json.Out);
    EXPECT_EQ(doc.Get("object")->Number, 1);
    const JsonValue* anims = doc.Get("animations");
    ASSERT_TRUE(anims != nullptr && anims->Items.size() == lines.size());
    for (int32_t p = 0; p < run.Count; ++p) {
        const WorkAnimation& w = *WorkAnimAt(ws, p);
        const WadAnimation& a = w.Animation;
        // Each text line is the list text followed by frame start, frame end, keyframe word count
        // and command count, all tab-separated.
        EXPECT_EQ(lines[static_cast<size_t>(p)],
                  AnimListLine(ws, p) + "\t" + std::to_string(a.FrameStart()) + "\t" +
                      std::to_string(a.FrameEnd()) + "\t" + std::to_string(w.KeyframeWordCount) +
                      "\t" + std::to_string(a.NumAnimCommands()));
        const JsonValue& item = anims->Items[static_cast<size_t>(p)];
        EXPECT_EQ(item.Get("position")->Number, p);
        EXPECT_EQ(item.Get("text")->Text, AnimListLine(ws, p));
        EXPECT_EQ(item.Get("stateID")->Number, a.StateID());
        EXPECT_EQ(item.Get("frameStart")->Number, a.FrameStart());
        EXPECT_EQ(item.Get("frameEnd")->Number, a.FrameEnd());
        EXPECT_EQ(item.Get("keyframeWordCount")->Number, w.KeyframeWordCount);
        EXPECT_EQ(item.Get("numAnimCommands")->Number, a.NumAnimCommands());
    }
    // A moveable without animations lists nothing.
    const std::string none = std::to_string(2);
    // Moveable 2 must have no animations for this check. The text output is then empty, and the
    // JSON still holds an empty "animations" array.
    ASSERT_EQ(CountAnimations(generated.WadData, 2), 0);
    EXPECT_EQ(Run({"anims", set, none}).Out, "");
    EXPECT_EQ(ParseOrFail(Run({"anims", set, none, "--json"}).Out).Get("animations")->Items.size(),
              0u);
}

// When the target lies in no moveable (Object below 0), both "object" and "position" must be JSON
// null. Otherwise they must equal the target's object and position. "index" is checked in every
// case.
void ExpectTarget(const JsonValue* json, const LinkTarget& t) {
    ASSERT_NE(json, nullptr);
    EXPECT_EQ(json->Get("index")->Number, t.Index);
    if (t.Object < 0) {
        EXPECT_EQ(json->Get("object")->Type, JsonValue::Null);
        EXPECT_EQ(json->Get("position")->Type, JsonValue::Null);
    } else {
        EXPECT_EQ(json->Get("object")->Number, t.Object);
        EXPECT_EQ(json->Get("position")->Number, t.Position);
    }
}

// The JSON gives the details the window shows, from the same description, with the names of
// the objects other links lead into.
TEST_F(CliTest, AnimsJsonGivesTheDetailsAndLinks) {
    ObjectSet generated = GenerateObjectSet(ListingShape());
    WadObjectSet& wad = generated.WadData;
    const AnimRun own = MoveableAnimRun(wad, 0);
    const AnimRun cafe = MoveableAnimRun(wad, 1);
    ASSERT_GE(own.Count, 1);
    ASSERT_GE(cafe.Count, 2);
    // Points the first animation of moveable 0 at position 1 of moveable 1. With a catalogue, the
    // link text then names the other object instead of giving a bare position.
    wad.Animations[static_cast<size_t>(own.First)].SetNextAnimation(
        static_cast<int16_t>(cafe.First + 1));
    const std::string set = WriteSet(generated, "set");

    const CliRun run = Run({"anims", set, "0", "--json", "--catalogue", CatalogueFile()});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const JsonValue doc = ParseOrFail(run.Out);
    const std::vector<JsonValue>& items = doc.Get("animations")->Items;
    ASSERT_EQ(items.size(), static_cast<size_t>(own.Count));
    EXPECT_EQ(items[0].Get("next")->Get("text")->Text,
              "object Caf\xC3\xA9 \xE2\x82\xAC, animation 1");

    WorkingSet ws;
    LoadAnimations(ws, wad, 0, SampleToInfoTable{}, SoundNameTable{});
    size_t dispatches = 0;
    for (int32_t p = 0; p < own.Count; ++p) {
        SCOPED_TRACE(p);
        // The reference uses an empty Catalogue, so only numbers and flags are compared against
        // it, not link texts. LinkRule::Stay is the rule the JSON output is expected to follow.
        const AnimationDetails d = *DescribeAnimation(ws, wad, p, LinkRule::Stay, Catalogue{});
        const JsonValue& item = items[static_cast<size_t>(p)];
        EXPECT_EQ(item.Get("frameRate")->Number, d.FrameRate);
        EXPECT_EQ(item.Get("keyframesHeld")->Number, d.KeyframesHeld);
        // Speed and Accel are stored as integers scaled by 65536, and the JSON shows them divided.
        // For example, 0x18000 appears as 1.5.
        EXPECT_EQ(item.Get("speed")->Number, d.Speed / 65536.0);
        EXPECT_EQ(item.Get("accel")->Number, d.Accel / 65536.0);
        ExpectTarget(item.Get("next"), d.Next);
        EXPECT_EQ(item.Get("nextFrame")->Number, d.NextFrame);
        EXPECT_EQ(item.Get("stateChangesOutside")->Number, d.StateChangesOutside);
        EXPECT_EQ(item.Get("truncated")->Boolean, d.Truncated);
        const std::vector<JsonValue>& changes = item.Get("stateChanges")->Items;
        ASSERT_EQ(changes.size(), d.StateChanges.size());
        for (size_t s = 0; s < changes.size(); ++s) {
            const StateChangeDetails& sc = d.StateChanges[s];
            EXPECT_EQ(changes[s].Get("record")->Number, sc.Record);
            EXPECT_EQ(changes[s].Get("stateID")->Number, sc.StateID);
            const std::vector<JsonValue>& list = changes[s].Get("dispatches")->Items;
            ASSERT_EQ(list.size(), sc.Dispatches.size());
            for (size_t k = 0; k < list.size(); ++k) {
                const DispatchDetails& dd = sc.Dispatches[k];
                EXPECT_EQ(list[k].Get("record")->Number, dd.Record);
                EXPECT_EQ(list[k].Get("low")->Number, dd.Low);
                EXPECT_EQ(list[k].Get("high")->Number, dd.High);
                ExpectTarget(list[k].Get("next"), dd.Next);
                EXPECT_EQ(list[k].Get("nextFrame")->Number, dd.NextFrame);
                ++dispatches;
            }
        }
    }
    // Guards against a set with no dispatches, which would leave the innermost comparisons
    // unexercised.
    EXPECT_GT(dispatches, 0u);
}

TEST_F(CliTest, SoundsPrintsTheSoundListAndReportsOnStandardError) {
    ObjectSet generated = GenerateObjectSet(ListingShape());
    const std::string clean = WriteSet(generated, "clean");
    // An unknown opcode at the start of the moveable's first command run.
    const int32_t m = FindMoveable(generated.WadData, [&](int32_t, const AnimRun& run) {
        return run.Count > 0 &&
               generated.WadData.Animations[static_cast<size_t>(run.First)].NumAnimCommands() > 0;
    });
    ASSERT_GE(m, 0);
    const WadAnimation& first =
        generated.WadData
            .Animations[static_cast<size_t>(MoveableAnimRun(generated.WadData, m).First)];
    // Replaces the opcode at the start of that animation's command run with 7. The sounds command
    // must report it on standard error as "Unknown AnimCommand - 7" and still exit 0.
    generated.WadData.AnimCommands[static_cast<size_t>(first.AnimCommandOffset())] = 7;
    const std::string broken = WriteSet(generated, "broken");
    const std::string cat = CatalogueFile();

    for (const std::string& set : {clean, broken}) {
        SCOPED_TRACE(set);
        ObjectSet loaded;
        SampleToInfoTable s2i{};
        SetError err;
        ASSERT_TRUE(LoadObjectSet(set, loaded, s2i, err));
        Catalogue names;
        ASSERT_EQ(LoadObjectIDs(cat, names), CatalogueResult::Loaded);
        WorkingSet ws;
        const LoadResult expected = LoadAnimations(ws, loaded.WadData, m, s2i, names.SoundNames);
        const std::vector<MoveableSound> sounds = MoveableSounds(
            loaded.WadData, loaded.SfxData, loaded.SamData, m, names.SoundNames);
        ASSERT_EQ(sounds.size(), expected.SoundLines.size());
        std::string lines, reports;
        for (size_t i = 0; i < sounds.size(); ++i) {
            EXPECT_EQ(sounds[i].Line, expected.SoundLines[i]);
            lines += expected.SoundLines[i] + "\t" + SoundSamplesText(sounds[i]) + "\t";
            // The frames grouped by animation: "animation 0 (frames 6, 17), animation 3 (frame 2)".
            std::vector<std::pair<int32_t, std::vector<int32_t>>> byAnimation;
            for (const SoundPlay& p : sounds[i].Plays) {
                if (byAnimation.empty() || byAnimation.back().first != p.Position)
                    byAnimation.push_back({p.Position, {}});
                byAnimation.back().second.push_back(p.Frame);
            }
            for (size_t k = 0; k < byAnimation.size(); ++k) {
                const auto& [position, frames] = byAnimation[k];
                lines += std::string(k == 0 ? "" : ", ") + "animation " + std::to_string(position) +
                         (frames.size() > 1 ? " (frames " : " (frame ");
                for (size_t f = 0; f < frames.size(); ++f)
                    lines += (f == 0 ? "" : ", ") + std::to_string(frames[f]);
                lines += ")";
            }
            lines += "\n";
        }
        for (const std::string& r :
             {UnknownCommandMessage(expected.Report), UnknownSoundMessage(expected.Report)})
            if (!r.empty()) reports += r + "\n";
        // Only the broken set may produce reports. The clean set must print nothing on standard
        // error.
        EXPECT_EQ(set == broken, !reports.empty());

        const CliRun run = Run({"sounds", set, std::to_string(m), "--catalogue", cat});
        EXPECT_EQ(run.Status, 0);
        EXPECT_EQ(run.Out, lines);
        EXPECT_EQ(run.Err, reports);
        if (set == broken) {
            EXPECT_EQ(run.Err.rfind("Unknown AnimCommand - 7", 0), 0u) << run.Err;
        }

        // With --json, reports go into the document's "reports" array instead of standard error,
        // which stays empty for both sets.
        const CliRun json = Run({"sounds", set, std::to_string(m), "--catalogue", cat, "--json"});
        EXPECT_EQ(json.Status, 0);
        EXPECT_EQ(json.Err, "");
        const JsonValue doc = ParseOrFail(json.Out);
        ASSERT_EQ(doc.Get("sounds")->Items.size(), sounds.size());
        for (size_t i = 0; i < sounds.size(); ++i) {
            const JsonValue& item = doc.Get("sounds")->Items[i];
            EXPECT_EQ(item.Get("text")->Text, sounds[i].Line);
            EXPECT_EQ(item.Get("id")->Number, sounds[i].ID);
            EXPECT_EQ(item.Get("plays")->Items.size(), sounds[i].Plays.size());
            EXPECT_EQ(item.Get("samples")->Items.size(), sounds[i].Set.Samples.size());
        }
        EXPECT_EQ(doc.Get("reports")->Items.empty(), reports.empty());
    }
}

// The sounds of a moveable against IDs, samples and frames worked out by hand: a catalogue
// with sound names, a sound map leading two IDs to sound infos, a .sam one line short.
TEST_F(CliTest, SoundsNamesTheIDsWithTheSetsSamples) {
    ObjectSet generated = GenerateObjectSet(ListingShape());
    WadObjectSet& wad = generated.WadData;
    const int32_t m = FindMoveable(wad, [](int32_t, const AnimRun& run) { return run.Count >= 2; });
    ASSERT_GE(m, 0);
    const AnimRun run = MoveableAnimRun(wad, m);
    // Animation 0 plays 178 at frame 12 (land) and 176; animation 1 plays 178 (water) and 177.
    const auto offset = static_cast<int16_t>(wad.AnimCommands.size());
    // Two three-word play-sound commands per animation (opcode 5, frame, sound word). The 0x4000
    // and 0x8000 bits show as "(land)" and "(water)" in the output; as a signed word, 0x8000|178
    // (32946) reads back as -32590.
    for (const int w : {5, 12, 0x4000 | 178, 5, 3, 176, 5, 7, 0x8000 | 178, 5, 8, 177})
        wad.AnimCommands.push_back(static_cast<int16_t>(static_cast<uint16_t>(w)));
    wad.NumAnimCommandWords = static_cast<int32_t>(wad.AnimCommands.size());
    for (int32_t p = 0; p < run.Count; ++p) {
        WadAnimation& a = wad.Animations[static_cast<size_t>(run.First + p)];
        // Animation 0 reads the first six words and animation 1 the next six. Every other
        // animation of the run gets no commands.
        a.SetNumAnimCommands(p < 2 ? 2 : 0);
        a.SetAnimCommandOffset(static_cast<int16_t>(offset + (p == 1 ? 6 : 0)));
    }
    SfxSoundSet& sfx = generated.SfxData;
    // Only IDs 178 and 176 map to sound infos. ID 177 stays -1 and is reported as "not in this
    // set's sounds". The expected output reads two samples from Flags 2*4 and one from 1*4.
    sfx.SoundMap.fill(-1);
    sfx.SoundMap[178] = 0;
    sfx.SoundMap[176] = 1;
    sfx.SoundInfos[0].SetFirstSample(1);
    sfx.SoundInfos[0].SetFlags(2 * 4);
    sfx.SoundInfos[1].SetFirstSample(3);
    sfx.SoundInfos[1].SetFlags(1 * 4);
    const std::string sam = "howl.wav\r\ndog_f1.wav\r\ndog_f2.wav\r\n";
    generated.SamData.assign(sam.begin(), sam.end());
    const std::string set = WriteSet(generated, "set");
    const fs::path cat = Dir / "named.dat";
    {
        // Six zeroed four-byte counts come before the sound-name section. After the tag, a
        // little-endian count of 179 is followed by a length-prefixed name for each ID 0 to 178;
        // only 177 and 178 are non-empty.
        std::string bytes(24, '\0');  // six empty sections
        bytes.append(kSoundNamesTag, sizeof(kSoundNamesTag) - 1);
        auto i32 = [&](int32_t v) {
            for (int k = 0; k < 4; ++k) bytes += static_cast<char>((v >> (8 * k)) & 0xff);
        };
        i32(179);
        for (int id = 0; id < 179; ++id) {
            const std::string name = id == 178 ? "DOG_FOOT_1" : id == 177 ? "FOUNTAIN_LOOP" : "";
            i32(static_cast<int32_t>(name.size()));
            bytes += name;
        }
        std::ofstream(cat, std::ios::binary) << bytes;
    }

    const CliRun text = Run({"sounds", set, std::to_string(m), "--catalogue", cat.string()});
    EXPECT_EQ(text.Status, 0) << text.Err;
    // Sounds appear in the order of their first play across the command runs: 178 and 176 from
    // animation 0, then 177 from animation 1.
    EXPECT_EQ(text.Out,
              "SoundID 178 - DOG_FOOT_1\tdog_f1.wav, dog_f2.wav\tanimation 0 (frame 12), "
              "animation 1 (frame 7)\n"
              "SoundID 176\tsample 3: no line in the .sam\tanimation 0 (frame 3)\n"
              "SoundID 177 - FOUNTAIN_LOOP\tnot in this set's sounds\tanimation 1 (frame 8)\n");
    const CliRun json =
        Run({"sounds", set, std::to_string(m), "--catalogue", cat.string(), "--json"});
    EXPECT_EQ(json.Out,
              "{\"object\":" + std::to_string(m) +
                  ",\"sounds\":[{\"id\":178,\"name\":\"DOG_FOOT_1\",\"text\":\"SoundID 178 - "
                  "DOG_FOOT_1\",\"samples\":[\"dog_f1.wav\",\"dog_f2.wav\"],\"inSet\":true,"
                  "\"plays\":[{\"position\":0,\"frame\":12},{\"position\":1,\"frame\":7}]},"
                  "{\"id\":176,\"name\":null,\"text\":\"SoundID 176\",\"samples\":[null],"
                  "\"inSet\":true,\"plays\":[{\"position\":0,\"frame\":3}]},"
                  "{\"id\":177,\"name\":\"FOUNTAIN_LOOP\",\"text\":\"SoundID 177 - "
                  "FOUNTAIN_LOOP\",\"samples\":[],\"inSet\":false,\"plays\":[{\"position\":1,"
                  "\"frame\":8}]}],\"reports\":[]}\n");

    // commands of animation 1, as text and JSON
    const CliRun commands =
        Run({"commands", set, std::to_string(m), "1", "--catalogue", cat.string(), "--json"});
    EXPECT_EQ(commands.Status, 0) << commands.Err;
    EXPECT_EQ(commands.Out,
              "{\"object\":" + std::to_string(m) +
                  ",\"animations\":[{\"position\":1,\"commands\":[{\"opcode\":5,\"words\":[5,7,-"
                  "32590],\"kind\":\"sound\",\"frame\":7,\"sound\":178,\"name\":\"DOG_FOOT_1\","
                  "\"land\":false,\"water\":true,\"text\":\"play sound at frame 7: SoundID 178 - "
                  "DOG_FOOT_1 (water)\"},{\"opcode\":5,\"words\":[5,8,177],\"kind\":\"sound\","
                  "\"frame\":8,\"sound\":177,\"name\":\"FOUNTAIN_LOOP\",\"land\":false,"
                  "\"water\":false,\"text\":\"play sound at frame 8: SoundID 177 - FOUNTAIN_LOOP\"}]}]}\n");
    const CliRun plain = Run({"commands", set, std::to_string(m), "--catalogue", cat.string()});
    EXPECT_EQ(plain.Status, 0) << plain.Err;
    // Plain output starts with an "Animation 0" header line, followed by its tab-indented
    // commands. The match must begin right after the first line feed and run into the "Animation
    // 1" header.
    EXPECT_EQ(plain.Out.find("\tplay sound at frame 12: SoundID 178 - DOG_FOOT_1 (land)\n"
                             "\tplay sound at frame 3: SoundID 176\nAnimation 1 - StateID"),
              plain.Out.find('\n') + 1)
        << plain.Out;
    // Position 99 does not exist for this moveable, and that is treated as misuse with status 2.
    EXPECT_EQ(Run({"commands", set, std::to_string(m), "99"}).Status, 2);
}

TEST_F(CliTest, CatalogueComesFromTheSettingAndIsNeverCreated) {
    const std::string set = WriteSet(ListingShape(), "set");
    const std::string cat = CatalogueFile();
    const fs::path store = ConfigDir / "tessivane" / "registry.reg";

    // No store: the catalogue beside the executable; the store is not created.
    const fs::path beside = fs::path(TESSIVANE_CLI).parent_path() / "TR4Objects.dat";
    const bool shipped = fs::exists(beside);
    CliRun run = Run({"objects", set});
    if (shipped) {
        EXPECT_EQ(run.Status, 0) << run.Err;
        EXPECT_EQ(run.Out.rfind("0\t0\tLARA\t", 0), 0u) << run.Out;
    } else {
        EXPECT_EQ(run.Status, 1);
        EXPECT_NE(run.Err.find(beside.string()), std::string::npos) << run.Err;
        EXPECT_FALSE(fs::exists(beside));
    }
    EXPECT_FALSE(fs::exists(ConfigDir));

    // The setting names the catalogue; the store is read and left as it was.
    fs::create_directories(store.parent_path());
    // A registry-export text whose TRObjIDFile value names the catalogue. The run must read it and
    // leave it byte for byte unchanged, with no other file added beside it.
    const std::string storeText =
        "Windows Registry Editor Version 5.00\n\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Varnhold]\n"
        "\"TRObjIDFile\"=\"" +
        cat + "\"\n";
    WriteFileBytes(store, storeText);
    run = Run({"objects", set});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_NE(run.Out.find("\n1\t1\tCaf\xC3\xA9 \xE2\x82\xAC\t"), std::string::npos) << run.Out;
    EXPECT_EQ(ReadFileBytes(store), storeText);
    EXPECT_EQ(std::distance(fs::directory_iterator(store.parent_path()), fs::directory_iterator()),
              1);

    // A setting that names a missing file fails and creates nothing.
    const fs::path missing = Dir / "missing.dat";
    // The setting now points to a file that does not exist. The run must fail with status 1, name
    // that path on standard error, and not create the file.
    WriteFileBytes(store,
                   "Windows Registry Editor Version 5.00\n\n"
                   "[HKEY_LOCAL_MACHINE\\Software\\Varnhold]\n"
                   "\"TRObjIDFile\"=\"" +
                       missing.string() + "\"\n");
    run = Run({"objects", set});
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Err.find(missing.string()), std::string::npos) << run.Err;
    EXPECT_FALSE(fs::exists(missing));
}

namespace {

// Three moveables by hand: LARA (object 0) with two animations, object 1 with one, object 3
// with none; twelve, eight and six keyframe words of four-word keyframes; one command.
ObjectSet SmallSet() {
    ObjectSet set = GenerateObjectSet(Shape(1, 0, 0));
    WadObjectSet& wad = set.WadData;
    // LARA owns animations 0 and 1, object 1 starts at 2, and -1 gives object 3 none. The counts
    // 2, 1, 0 follow from where the next moveable's animations start and from the total of 3.
    const int16_t animIndex[] = {0, 2, -1};
    const int32_t objectIDs[] = {0, 1, 3};
    wad.Moveables.assign(3, WadMoveable{});
    for (size_t m = 0; m < 3; ++m) {
        wad.Moveables[m].SetObjectID(objectIDs[m]);
        wad.Moveables[m].SetAnimIndex(animIndex[m]);
    }
    wad.NumMoveables = 3;
    struct Row {
        int16_t StateID, FrameStart, FrameEnd;
        int32_t KeyframeOffset;
        int16_t NumCommands, Next;
        uint16_t NextFrame;
        int32_t Speed, Accel;
    };
    // Offsets 0, 24 and 40 with 26 keyframe words give word counts of 12, 8 and 6 (24/2,
    // (40-24)/2, 26-20). At four words a keyframe, that is 3 and 2 keyframes held. A Speed of
    // 0x18000 reads back as 1.5 and an Accel of -0x4000 as -0.25.
    const Row rows[] = {{2, 0, 10, 0, 0, 1, 11, 0x18000, -0x4000},
                        {-5, 11, 20, 24, 1, 2, 0, 0, 0},
                        {7, 0, 0, 40, 0, 2, 0, 0x10000, 0}};
    wad.Animations.assign(3, WadAnimation{});
    for (size_t a = 0; a < 3; ++a) {
        WadAnimation& anim = wad.Animations[a];
        const Row& r = rows[a];
        anim.Bytes[4] = 1;  // FrameRate
        anim.Bytes[5] = 4;  // KeyframeSize
        anim.SetStateID(r.StateID);
        anim.SetFrameStart(r.FrameStart);
        anim.SetFrameEnd(r.FrameEnd);
        anim.SetKeyframeOffset(r.KeyframeOffset);
        anim.SetNumAnimCommands(r.NumCommands);
        // Animation 0 links to 1 inside LARA's own run, printed as "position 1". Animation 1 links
        // to 2, the first animation of object 1, printed with the catalogue name.
        anim.SetNextAnimation(r.Next);
        anim.SetNextFrame(r.NextFrame);
        PutI32(&anim.Bytes[8], r.Speed);
        PutI32(&anim.Bytes[12], r.Accel);
    }
    wad.NumAnimations = 3;
    wad.Keyframes.assign(26, 0);
    wad.NumKeyframeWords = 26;
    wad.AnimCommands = {3};  // empty hands: the opcode alone
    wad.NumAnimCommandWords = 1;
    wad.StateChanges.clear();
    wad.NumStateChanges = 0;
    wad.Dispatches.clear();
    wad.NumDispatches = 0;
    return set;
}

}  // namespace

// The listings of a set small enough to write every expected byte by hand.
TEST_F(CliTest, ListingsOfASmallSetAreExactly) {
    const std::string set = WriteSet(SmallSet(), "small");
    const std::string cat = CatalogueFile();
    const std::string cafe = "Caf\xC3\xA9 \xE2\x82\xAC";
    struct Case {
        std::vector<std::string> Args;
        std::string Out;
    };
    const std::vector<Case> cases = {
        {{"objects", set}, "0\t0\tLARA\t2\n1\t1\t" + cafe + "\t1\n2\t3\tPISTOLS\t0\n"},
        {{"objects", set, "--json"},
         "{\"objects\":[\n"
         "{\"index\":0,\"objectID\":0,\"name\":\"LARA\",\"animations\":2},\n"
         "{\"index\":1,\"objectID\":1,\"name\":\"" + cafe + "\",\"animations\":1},\n"
         "{\"index\":2,\"objectID\":3,\"name\":\"PISTOLS\",\"animations\":0}\n"
         "]}\n"},
        {{"anims", set, "0"},
         "Animation 0 - StateID 2\t0\t10\t12\t0\n"
         "Animation 1 - StateID-5\t11\t20\t8\t1\n"},
        {{"anims", set, "2"}, ""},
        {{"anims", set, "2", "--json"}, "{\"object\":2,\"animations\":[\n]}\n"},
        {{"anims", set, "0", "--json"},
         "{\"object\":0,\"animations\":[\n"
         "{\"position\":0,\"text\":\"Animation 0 - StateID 2\",\"stateID\":2,\"frameStart\":0,"
         "\"frameEnd\":10,\"keyframeWordCount\":12,\"numAnimCommands\":0,\"frameRate\":1,"
         "\"keyframesHeld\":3,\"speed\":1.5,\"accel\":-0.25,"
         "\"next\":{\"index\":1,\"object\":0,\"position\":1,\"text\":\"position 1\"},"
         "\"nextFrame\":11,\"stateChanges\":[],\"stateChangesOutside\":0,\"truncated\":false},\n"
         "{\"position\":1,\"text\":\"Animation 1 - StateID-5\",\"stateID\":-5,\"frameStart\":11,"
         "\"frameEnd\":20,\"keyframeWordCount\":8,\"numAnimCommands\":1,\"frameRate\":1,"
         "\"keyframesHeld\":2,\"speed\":0.0,\"accel\":0.0,"
         "\"next\":{\"index\":2,\"object\":1,\"position\":0,\"text\":\"object " + cafe +
             ", animation 0\"},"
         "\"nextFrame\":0,\"stateChanges\":[],\"stateChangesOutside\":0,\"truncated\":false}\n"
         "]}\n"},
        {{"sounds", set, "0", "--json"}, "{\"object\":0,\"sounds\":[],\"reports\":[]}\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.Args;
        args.insert(args.end(), {"--catalogue", cat});
        const CliRun run = Run(args);
        std::string name = c.Args[0];
        // Skips the set path in Args[1], so failure messages name the command and its options
        // without the temporary file path.
        for (size_t i = 2; i < c.Args.size(); ++i) name += " " + c.Args[i];
        EXPECT_EQ(run.Status, 0) << name << ": " << run.Err;
        EXPECT_EQ(run.Out, c.Out) << name;
        // Every case, including those with empty output, must leave standard error empty.
        EXPECT_EQ(run.Err, "") << name;
    }
}
