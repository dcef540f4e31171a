// tessivane-cli: inspect, edit, copy and check object sets without the window.

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "commands.h"
#include "model/consoletext.h"

namespace {

// Every message, usage line and help text begins with this name.
constexpr const char* kProgram = "tessivane-cli";

// Help lines for the options every command accepts. RunCommand adds --catalogue to every command's
// option list to match.
constexpr const char* kCommonOptions =
    "  --catalogue PATH  the object catalogue TR4Objects.dat (default: the TRObjIDFile\n"
    "                    setting, otherwise the catalogue beside this program)\n"
    "  --help            show this help\n";
// Appended to a command's help only when its Json flag is set, matching the --json option that
// RunCommand adds only then.
constexpr const char* kJsonOption =
    "  --json            print the same content as one JSON document\n";
// Printed both in the program usage and in each command's help.
constexpr const char* kArguments =
    "SET is the path of a set's .was file; OBJECT is a moveable's index in the object list (or\n"
    "its catalogue name, such as LARA) and POS a position in its animation list, both from 0.\n";

// What insert, delete and duplicate keep.
#define TESSIVANE_TABLE_RULES                                                                   \
    "Every NextAnimation and dispatch in the set that led to an animation still leads to it;\n" \
    "the later moveables' animations move up or down and their AnimIndex follows. Inserted\n"   \
    "animations' links: to an inserted one, its new place; to animation k of OBJ, animation k\n"\
    "of OBJECT (with --replace, position k of the new list), at the same frame offset; to\n"    \
    "another moveable, the moveable of the same ObjectID here, same position. A link that\n"   \
    "would lead nowhere refuses the command, listing each, unless --redirect P leads it to\n"  \
    "position P instead. A refusal exits with 1 and writes nothing. The set is saved\n"        \
    "under OUT's base path (OUT may be SET). --map writes {\"animations\":[...]}: per old\n"  \
    "animation index of the set, its new index or null for one deleted.\n"

// One row per command. main looks up names in this table, RunCommand builds the option list and
// checks argument counts from it, and the help texts are assembled from its fields.
struct Command {
    const char* Name;
    const char* Synopsis;  // after "tessivane-cli "
    const char* Description;
    // The positionals that must be given, SET included and output files given as positionals
    // counted too. Example: export has 4, SET OBJECT POS OUT.trl. RunCommand refuses fewer with
    // "too few arguments".
    size_t Positionals;
    // Whether --json is accepted and whether it is listed in the command's help.
    bool Json;
    // The command's own options. Options written with a value in the synopsis have true as their
    // first flag. The three described as repeatable, --set, --state and --import, are the only
    // ones with true as their second flag.
    std::vector<OptionSpec> Extra;
    // Called only after the help check and the positional count check. Its return value becomes
    // the exit status, and RunCommand turns its exceptions into statuses.
    int (*Run)(const CommandLine&);
    // Example: commands has 2 required and 1 optional, so it takes SET OBJECT or SET OBJECT POS.
    // insert counts 3 because OBJ after "--from SRC" is a positional; --from takes only SRC.
    size_t OptionalPositionals = 0;  // after the Positionals that must be given
};

const std::vector<Command>& Commands() {
    // Built once, on the first call. The row order is both the order of the program usage listing
    // and the order of main's name lookup. Adjacent string literals, TESSIVANE_TABLE_RULES
    // included, join into one Description. insert, delete, duplicate and import-gltf therefore
    // share the same rules text.
    static const std::vector<Command> commands = {
        {"objects",
         "objects SET [--json]",
         "Lists the moveables of the set, one line each: index, ObjectID, the catalogue's\n"
         "name and the number of animations, separated by tabs. Names are printed as UTF-8.\n",
         1,
         true,
         {},
         RunObjects},
        {"anims",
         "anims SET OBJECT [--json]",
         "Lists the moveable's animations in order: the animation list text, then FrameStart,\n"
         "FrameEnd, KeyframeWordCount and NumAnimCommands, separated by tabs. The JSON also\n"
         "gives FrameRate, the keyframes held, Speed and Accel, the links (next, nextFrame, and\n"
         "stateChanges with their dispatches), each target resolved to a position in this list\n"
         "or to another object's animation; it reads the catalogue for those objects' names.\n",
         2,
         true,
         {},
         RunAnims},
        {"sounds",
         "sounds SET OBJECT [--json]",
         "Prints the sound list that selecting the moveable produces, one line per sound ID in\n"
         "the order the commands first play it: the line (\"SoundID 178 - DOG_FOOT_1\"), the\n"
         "set's own samples of it (the .wav names of the .sam, or \"not in this set's sounds\")\n"
         "and the animations (positions) and frames that play it, separated by tabs. The\n"
         "command scan's reports go to standard error.\n",
         2,
         true,
         {},
         RunSounds},
        {"commands",
         "commands SET OBJECT [POS] [--json] | --remove-sound ID | --replace-sound OLD=NEW | "
         "--set POS:'LIST'... --out OUT",
         "Prints the commands of the moveable's animations (or of the one at POS), decoded:\n"
         "set position, jump velocity, empty hands, kill, play sound (frame, sound ID and name,\n"
         "land / water bits), effect (frame, number), and other words as they are. The JSON\n"
         "gives each command's words as stored, opcode included.\n"
         "With --out it edits them instead and saves the whole set under OUT's base path (OUT\n"
         "may be SET):\n"
         "  --remove-sound ID       removes every command of the moveable that plays sound ID\n"
         "                          (0 to 369), whatever its land / water bits;\n"
         "  --replace-sound OLD=NEW makes them play NEW, keeping their frames and bits;\n"
         "  --set POS:'LIST'        makes LIST the whole command list of the animation at POS\n"
         "                          (repeatable): each command's words in decimal, opcode first,\n"
         "                          commands separated by \";\", as the JSON's words give them\n"
         "                          ('5 12 16562; 3'); an empty LIST leaves it none.\n"
         "Other animations keep their commands word for word; the words after an edited list\n"
         "move with it and the offsets that name them follow. A refusal (a sound ID outside 0\n"
         "to 369, a malformed LIST, a POS out of range) exits with 1 and writes nothing.\n",
         2,
         true,
         {{"remove-sound", true, false},
          {"replace-sound", true, false},
          {"set", true, true},
          {"out", true, false}},
         RunCommands,
         1},
        {"edit",
         "edit SET OBJECT [--order I0,I1,...] [--links follow|stay] [--state POS=VALUE]... "
         "[--import POS=FILE.trl]... --out OUT",
         "Edits the moveable's animations as the window would and saves the whole set under\n"
         "OUT's base path (\".was\" is added to an OUT without it). --order gives, for each\n"
         "position, the loaded index of the animation shown there (a permutation). Then each\n"
         "--state and --import applies, in the order given, to a position in the new order:\n"
         "--state sets the StateID (-32768 to 32767), --import replaces the animation with a\n"
         "transfer file's.\n"
         "--links says what becomes of the links into the moveable's animations (NextAnimation\n"
         "of every animation and dispatch in the set): with follow they keep leading to the\n"
         "same animations wherever --order moves them; with stay (the default) they keep their\n"
         "numbers and lead to whatever animation now stands there.\n",
         2,
         false,
         {{"order", true, false},
          {"links", true, false},
          {"state", true, true},
          {"import", true, true},
          {"out", true, false}},
         RunEdit},
        {"export",
         "export SET OBJECT POS OUT.trl",
         "Writes the animation at position POS of the moveable to a transfer file.\n",
         4,
         false,
         {},
         RunExport},
        {"copy",
         "copy SET OUT",
         "Loads the set and saves it unchanged under OUT's base path (\".was\" is added to an\n"
         "OUT without it).\n",
         2,
         false,
         {},
         RunCopy},
        {"check",
         "check SET [--all] [--json]",
         "Reports, one line each, what to know before editing: moveables whose animation\n"
         "counts come out negative, animations outside the animation table, keyframe words\n"
         "outside Keyframes or fewer than the frames need, commands that run past the command\n"
         "words, unknown opcodes, sound IDs of 370 or more or not in the set's sounds, links\n"
         "that lead nowhere (a NextAnimation or dispatch target outside the animation table, a\n"
         "NextFrame past FrameEnd + 1 of its target, state changes or dispatches outside their\n"
         "sections; one line per record), member files whose names differ in case, and files\n"
         "left beside the set by a save that was cut short (which set each belongs to, old or\n"
         "new, and how to recover). Each finding is an error (the game will misbehave or the\n"
         "set cannot be edited), a warning (likely a mistake) or a note (normal in real sets,\n"
         "shown with --all); a summary line ends the list. Exits with 0\n"
         "when there is no error or warning, 3 with warnings only, 4 with errors.\n",
         1,
         true,
         {{"all", false, false}},
         RunCheck},
        {"pose",
         "pose SET OBJECT POS [--frame F] [--json]",
         "Poses the moveable for frame F (default 0, counted from the animation's first frame)\n"
         "of the animation at position POS and prints the keyframe used, each mesh's world\n"
         "matrix as 12 numbers (row by row: r00 r01 r02 tx, r10 r11 r12 ty, r20 r21 r22 tz),\n"
         "the box of the posed vertices (minX maxX minY maxY minZ maxZ) and the box the\n"
         "keyframe stores. Keyframe -1 means the animation holds none. A moveable larger than\n"
         "the preview draws is posed in part, with a note on standard error.\n",
         3,
         true,
         {{"frame", true, false}},
         RunPose},
        {"render",
         "render SET OBJECT POS --out FILE.png [--frame F] [--size WxH] [--yaw DEG] [--flat]",
         "Draws frame F (default 0) of the animation at position POS as the preview shows it\n"
         "and writes it as a PNG file: --size in pixels (default 640x480), --yaw turns the\n"
         "camera around the model (0 looks at its front), --flat shades the polygons without\n"
         "their textures. A moveable larger than the preview draws is drawn in part, with a\n"
         "note on standard error.\n",
         3,
         false,
         {{"out", true, false},
          {"frame", true, false},
          {"size", true, false},
          {"yaw", true, false},
          {"flat", false, false}},
         RunRender},
        {"insert",
         "insert SET OBJECT --from SRC OBJ [--anims LIST] [--at P | --replace] [--redirect P] "
         "--out OUT [--map M.json]",
         "Inserts animations of moveable OBJ of the set SRC (which may be SET) into OBJECT's\n"
         "list: those of --anims (positions and ranges, such as 445-709,3; default all), at\n"
         "position P (default the end), or with --replace in place of all of OBJECT's. Both\n"
         "moveables must have the same number of meshes. --redirect P is a position of the\n"
         "new list.\n"
         TESSIVANE_TABLE_RULES,
         3,
         false,
         {{"from", true, false},
          {"anims", true, false},
          {"at", true, false},
          {"replace", false, false},
          {"redirect", true, false},
          {"out", true, false},
          {"map", true, false}},
         RunInsert},
        {"delete",
         "delete SET OBJECT POS[,POS...] [--redirect P] --out OUT [--map M.json]",
         "Deletes the animations at the given positions (ranges such as 3-5 too). A link from\n"
         "an animation that stays to a deleted one refuses the delete, listing each such link,\n"
         "unless --redirect P names a position that stays (counted before the delete): such\n"
         "links then lead there, entering at its FrameStart.\n"
         TESSIVANE_TABLE_RULES,
         3,
         false,
         {{"redirect", true, false}, {"out", true, false}, {"map", true, false}},
         RunDelete},
        {"duplicate",
         "duplicate SET OBJECT POS [--at P] --out OUT [--map M.json]",
         "Copies the animation at POS to position P of the new list (default POS + 1). The copy\n"
         "links where the original links; its links to the original lead to the copy.\n"
         TESSIVANE_TABLE_RULES,
         3,
         false,
         {{"at", true, false}, {"out", true, false}, {"map", true, false}},
         RunDuplicate},
        {"recover",
         "recover SET [--old]",
         "Puts right a save of the set that was cut short (a crash, a kill, a power cut): when\n"
         "it stopped while replacing the members, finishes it, so the set is the whole new one,\n"
         "or with --old puts the whole old set back; files of a save that had not begun\n"
         "replacing, or had finished, are removed. Every other command refuses to load a set\n"
         "with such files beside it, and says so.\n",
         1,
         false,
         {{"old", false, false}},
         RunRecover},
        {"gltf",
         "gltf SET OBJECT --out FILE.glb [--anims LIST] [--skin OBJECT]",
         "Writes the moveable, its skeleton and its animations as one binary glTF 2.0 file,\n"
         "as Blender and other 3D programs read it: a skinned mesh with a joint per mesh and an\n"
         "animation per animation, named as its list line, with what glTF has no place for in\n"
         "extras (see the README). --anims exports only the positions given (such as 0,3,7-9),\n"
         "--skin dresses the skeleton with another moveable's meshes (LARA wears LARA_SKIN's\n"
         "by default, as in the preview).\n",
         2,
         false,
         {{"out", true, false}, {"anims", true, false}, {"skin", true, false}},
         RunGltf},
        {"import-gltf",
         "import-gltf SET OBJECT FILE.glb [--anims LIST] [--at P | --replace] [--redirect P] "
         "--out OUT [--map M.json]",
         "Reads the animations of a glTF file exported by the gltf command (and edited, say, in\n"
         "Blender) into OBJECT's list: those of --anims (their order in the file, from 0;\n"
         "default all), at position P (default the end), or with --replace in place of all of\n"
         "OBJECT's. The file's skeleton must have a joint per mesh of OBJECT. Keyframes are\n"
         "sampled at each animation's FrameRate; a pose the file leaves as exported keeps its\n"
         "stored words. Written back by Blender (set its scene to 30 fps before importing), an\n"
         "action that keeps its name keeps its record, links, state changes and commands: the\n"
         "scene carries a copy of them. The file's animations stand for the list of the\n"
         "moveable they were exported from (OBJ below), and their links follow the rules of\n"
         "insert:\n"
         TESSIVANE_TABLE_RULES,
         3,
         false,
         {{"anims", true, false},
          {"at", true, false},
          {"replace", false, false},
          {"redirect", true, false},
          {"out", true, false},
          {"map", true, false}},
         RunImportGltf},
    };
    // Returned by reference to the static, which stays valid for the whole run.
    return commands;
}

// Printed on standard output when help is asked for. It goes to standard error, with the usage
// status, when no command or an unknown command is given.
std::string ProgramUsage() {
    std::string text =
        std::string("Usage: ") + kProgram + " COMMAND ARGUMENTS [OPTIONS]\n\nCommands:\n";
    // Only the synopses are listed; descriptions appear in each command's own help.
    for (const Command& c : Commands())
        text += std::string("  ") + kProgram + " " + c.Synopsis + "\n";
    // The status numbers here are printed text only; nothing in this function ties them to the
    // kExit constants.
    text += std::string("\n") + kArguments +
            "Every command takes --catalogue PATH and --help; see " + kProgram +
            " COMMAND --help.\nExit status: 0 success, 1 a file cannot be read or written, 2 a "
            "usage error;\ncheck: 3 warnings, 4 errors.\n";
    return text;
}

std::string CommandUsage(const Command& c) {
    // Every usage line ends with [--catalogue PATH], because RunCommand adds that option to every
    // command.
    return std::string("Usage: ") + kProgram + " " + c.Synopsis + " [--catalogue PATH]\n";
}

std::string CommandHelp(const Command& c) {
    // The Options section lists only the common options and --json. A command's own options are
    // documented solely in its Synopsis and Description.
    return CommandUsage(c) + "\n" + c.Description + "\n" + kArguments + "\nOptions:\n" +
           kCommonOptions + (c.Json ? kJsonOption : "");
}

int RunCommand(const Command& c, const std::vector<std::string>& args) {
    try {
        // A copy, so adding the common options does not change the shared table row.
        std::vector<OptionSpec> options = c.Extra;
        options.push_back({"catalogue", true, false});
        if (c.Json) options.push_back({"json", false, false});
        const CommandLine cl = ParseCommandLine(args, options);
        // Help is checked before the positional count, so "COMMAND --help" works without any
        // arguments.
        if (cl.Has("help")) {
            std::fputs(CommandHelp(c).c_str(), stdout);
            return kExitOk;
        }
        // Example: commands (2 required plus 1 optional) with 4 positionals gives "too many
        // arguments", and with 1 it gives "too few arguments".
        if (cl.Positionals.size() < c.Positionals ||
            cl.Positionals.size() > c.Positionals + c.OptionalPositionals)
            throw UsageError(
                std::string(cl.Positionals.size() < c.Positionals ? "too few" : "too many") +
                " arguments");
        // The command's own result is the exit status, such as check's 3 or 4.
        return c.Run(cl);
    } catch (const UsageError& e) {
        // A usage error names the command and repeats its usage line, so the right synopsis is
        // shown.
        std::fprintf(stderr, "%s %s: %s\n%s", kProgram, c.Name, e.what(), CommandUsage(c).c_str());
        return kExitUsage;
    } catch (const FileFailure& e) {
        // A file failure prints only the program name and the failure's own text, which already
        // names the file and the problem.
        std::fprintf(stderr, "%s: %s\n", kProgram, e.what());
        return kExitFile;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: out of memory\n", kProgram);
        return kExitFile;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Set up before anything is printed, so names reach the console as UTF-8.
    UseUtf8Output();
    const std::vector<std::string> all = ArgumentsUtf8(argc, argv);
    // When argc is zero, a null pointer is passed and SetArgv0 stores an empty string.
    SetArgv0(all.empty() ? nullptr : all[0].c_str());
    // Drops the program name; an empty argument list stays empty.
    const std::vector<std::string> args(all.begin() + (all.empty() ? 0 : 1), all.end());
    if (args.empty()) {
        // Nothing was asked for, so the usage goes to standard error with the usage status.
        std::fputs(ProgramUsage().c_str(), stderr);
        return kExitUsage;
    }
    // Help asked for explicitly goes to standard output with success.
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        std::fputs(ProgramUsage().c_str(), stdout);
        return kExitOk;
    }
    // Matches the exact command name in table order and passes the remaining arguments, without
    // the name, to RunCommand.
    for (const Command& c : Commands())
        if (args[0] == c.Name) return RunCommand(c, {args.begin() + 1, args.end()});
    // An unrecognised first argument is shown quoted, followed by the full program usage.
    std::fprintf(stderr, "%s: unknown command \"%s\"\n%s", kProgram, args[0].c_str(),
                 ProgramUsage().c_str());
    return kExitUsage;
}
