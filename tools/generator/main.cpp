// tessivane-gen: writes a synthetic object set. Exit status 0 on success, 1 when a file cannot be
// written, 2 on a usage error.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "generator/generator.h"
#include "model/consoletext.h"

namespace {

constexpr const char* kUsage =
    "Usage: tessivane-gen [options] OUTPUT.was\n"
    "Writes a synthetic, valid object set. OUTPUT without its last 3 characters is the base\n"
    "path of the five files: OUTPUT.was gives OUTPUT.was, .swd, .sam, .sfx and .wad.\n"
    "\n"
    "Options:\n"
    "  --seed N              seed of the content (default 1); the same options give the same "
    "bytes\n"
    "  --moveables N         number of moveables; every third one has no animations (default 6)\n"
    "  --max-anims N         most animations of one moveable (default 5)\n"
    "  --keyframe-words N    keyframe words of one animation, N to 1.25 x N (default 40)\n"
    "  --commands N          commands of one animation; every fourth has none (default 3)\n"
    "  --statics N           number of static objects; 0 leaves the section empty (default 2)\n"
    "  --min-bytes N         start from a large shape whose files add up to at least N bytes;\n"
    "                        the other options given still apply on top of it\n"
    "  --first-object-id N   object ID of the first moveable; the others follow (default 0)\n"
    "  --sound-infos N       number of sound infos in the .sfx (default 6)\n"
    "  --samples N           number of sample entries in the .sfx (default 12)\n"
    "  --figures N           make every moveable a walking figure of box meshes with a\n"
    "                        textured page, each box face split into N x N quads (default 0:\n"
    "                        random mesh, texture and keyframe bytes)\n"
    "  --figure-pages N      with --figures: 1 gives the figures their texture page\n"
    "                        (default), 0 leaves it out (flat colours, a set of a few KB)\n"
    "  --help                show this text\n";

struct Options {
    SetShape Shape;
    std::string Output;
};

// Returns 2 so that callers can hand the result straight back as the exit status.
int UsageError(const std::string& problem) {
    std::fprintf(stderr, "tessivane-gen: %s\nTry 'tessivane-gen --help'.\n", problem.c_str());
    return 2;
}

// Rejects empty text first, because strtoll would read "" as 0 with end already at the terminator.
// A value is refused on overflow (errno set), on trailing characters ("12x" stops end at 'x'), or
// outside lo..hi. Leading whitespace passes, since strtoll skips it.
std::optional<int64_t> ParseNumber(const std::string& text, int64_t lo, int64_t hi) {
    if (text.empty()) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return std::nullopt;
    return static_cast<int64_t>(v);
}

// Indexes both kNumericOptions and OptionValues, and kOptionCount sizes them both, so a new option
// needs an entry here, in the table and, for a shape field, in ApplyOptions.
enum OptionIndex {
    kSeed,
    kMoveables,
    kMaxAnims,
    kKeyframeWords,
    kCommands,
    kStatics,
    kMinBytes,
    kFirstObjectID,
    kSoundInfos,
    kSamples,
    kFigures,
    kFigurePages,
    kOptionCount
};

struct NumericOption {
    const char* Name;
    int64_t Lo;
    int64_t Hi;
};

// Caps the plain counts; --max-anims uses kMaxGeneratedAnimations instead, which keeps animation
// indexes within the signed 16-bit limit the generator keeps.
constexpr int64_t kMaxCount = 1000000;
// In OptionIndex order.
constexpr NumericOption kNumericOptions[kOptionCount] = {
    {"--seed", 0, std::numeric_limits<uint32_t>::max()},
    {"--moveables", 0, kMaxCount},
    {"--max-anims", 0, kMaxGeneratedAnimations},
    {"--keyframe-words", 0, kMaxCount},
    {"--commands", 0, 1000},
    {"--statics", 0, kMaxCount},
    {"--min-bytes", 0, int64_t{1} << 31},
    {"--first-object-id", std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()},
    {"--sound-infos", 0, kMaxCount},
    {"--samples", 0, kMaxCount},
    {"--figures", 0, 64},
    {"--figure-pages", 0, 1},
};

using OptionValues = std::optional<int64_t>[kOptionCount];

// --min-bytes forms the base shape; the other options apply on top of it.
void ApplyOptions(const OptionValues& values, SetShape& shape) {
    // The seed is resolved before LargeShape runs because LargeShape takes it; without --seed it
    // is the current shape's seed (1 by default).
    const auto seed = static_cast<uint32_t>(values[kSeed].value_or(shape.Seed));
    if (values[kMinBytes]) shape = LargeShape(static_cast<size_t>(*values[kMinBytes]), seed);
    // Needed when --min-bytes is absent, since then the shape was not rebuilt and --seed would
    // otherwise be lost.
    shape.Seed = seed;
    // Every value was range-checked against int32-sized bounds, so the cast below cannot overflow;
    // seed and min-bytes are handled above and are not in this table.
    const std::pair<OptionIndex, int32_t*> fields[] = {
        {kMoveables, &shape.Moveables},
        {kMaxAnims, &shape.MaxAnimsPerMoveable},
        {kKeyframeWords, &shape.KeyframeWordsPerAnim},
        {kCommands, &shape.CommandsPerAnim},
        {kStatics, &shape.Statics},
        {kFirstObjectID, &shape.FirstObjectID},
        {kSoundInfos, &shape.SoundInfos},
        {kSamples, &shape.Samples},
        {kFigures, &shape.FigureDetail},
        {kFigurePages, &shape.FigurePages},
    };
    for (const auto& [index, field] : fields) {
        if (values[index]) *field = static_cast<int32_t>(*values[index]);
    }
}

// Returns an exit status when the program should stop (help shown or a usage error).
std::optional<int> ParseArguments(int argc, char** argv, Options& options) {
    // Starts with every option unset; when an option is repeated, the last value overwrites the
    // earlier ones.
    OptionValues values;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // Anything not starting with "--", including single-dash words other than -h, is the
        // output name; "--" makes the next argument the output even if it starts with dashes.
        if (arg.rfind("--", 0) != 0 || arg == "--") {
            if (arg == "--" && i + 1 < argc) arg = argv[++i];
            if (!options.Output.empty()) return UsageError("more than one output name given");
            options.Output = arg;
            continue;
        }
        std::string value;
        // Accepts both "--seed=5" and "--seed 5"; "--seed=" gives an empty value, which
        // ParseNumber rejects.
        const size_t eq = arg.find('=');
        if (eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg.resize(eq);
        } else if (i + 1 < argc) {
            value = argv[++i];
        } else {
            return UsageError("option " + arg + " needs a value");
        }
        size_t k = 0;
        while (k < size_t{kOptionCount} && arg != kNumericOptions[k].Name) ++k;
        if (k == size_t{kOptionCount}) return UsageError("unknown option " + arg);
        values[k] = ParseNumber(value, kNumericOptions[k].Lo, kNumericOptions[k].Hi);
        if (!values[k]) {
            // For example: option --figure-pages needs a whole number from 0 to 1, not '2'.
            return UsageError("option " + arg + " needs a whole number from " +
                              std::to_string(kNumericOptions[k].Lo) + " to " +
                              std::to_string(kNumericOptions[k].Hi) + ", not '" + value + "'");
        }
    }
    if (options.Output.empty()) return UsageError("no output name given");
    // "out.was" yields the base "out."; a name of three characters or fewer would leave nothing of
    // the base path.
    if (options.Output.size() <= 3) {
        return UsageError(
            "the output name '" + options.Output +
            "' is too short: its last 3 characters are dropped to form the base path");
    }
    // Applied only after every argument is read, so --min-bytes takes effect as the base shape
    // wherever it stands on the command line.
    ApplyOptions(values, options.Shape);
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    UseUtf8Output();
    std::vector<std::string> args = ArgumentsUtf8(argc, argv);
    std::vector<char*> utf8Argv;
    // The pointers refer to the buffers of args, so args must stay alive and unchanged while
    // utf8Argv is in use; the trailing null matches argv's terminator.
    for (std::string& a : args) utf8Argv.push_back(a.data());
    utf8Argv.push_back(nullptr);
    Options options;
    if (const std::optional<int> status =
            ParseArguments(static_cast<int>(args.size()), utf8Argv.data(), options))
        return *status;

    // The same shape always gives the same set, so the same options give identical files.
    const ObjectSet set = GenerateObjectSet(options.Shape);
    FileError err;
    // On failure err names the file that could not be written and why, and the program exits with
    // status 1.
    if (!WriteGeneratedSet(set, BasePathFromName(options.Output), err)) {
        std::fprintf(stderr, "tessivane-gen: cannot write %s: %s\n", err.File.c_str(),
                     err.Description.c_str());
        return 1;
    }
    return 0;
}
