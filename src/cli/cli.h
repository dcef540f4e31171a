#pragma once

// The command-line companion: argument handling, the failures that end a command, and the
// loading steps that every command shares.

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "anim/scan.h"
#include "anim/working.h"
#include "catalogue/catalogue.h"
#include "model/objectset.h"
#include "session/session.h"

enum ExitStatus : int {
    kExitOk = 0,
    kExitFile = 1,
    kExitUsage = 2,
    kExitCheckWarnings = 3,  // check: warnings, no error
    kExitCheckErrors = 4,    // check: at least one error
};

// A wrong command line: the command prints the problem and its usage text, and exits with 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A file that cannot be read or written: one line naming the file and the problem, exit 1.
struct FileFailure : std::runtime_error {
    FileFailure(const std::string& file, const std::string& problem)
        : std::runtime_error(file + ": " + problem) {}
};

// The failure for a file error from the core; fallbackFile names the file when err does not.
FileFailure FailureFrom(const FileError& err, const std::string& fallbackFile);

struct OptionSpec {
    const char* Name;  // without the leading "--"
    bool TakesValue;
    bool Repeatable;
};

// A command's arguments after parsing: positionals in order, and every option with its value
// in command-line order (flags carry an empty value).
struct CommandLine {
    std::vector<std::string> Positionals;
    std::vector<std::pair<std::string, std::string>> Options;

    bool Has(const std::string& name) const;
    std::optional<std::string> Value(const std::string& name) const;
};

// Parses args against the command's options; throws UsageError for an unknown option, a
// missing value or a repeated single option. "--help"/"-h" is always accepted; "--" ends the
// options.
CommandLine ParseCommandLine(const std::vector<std::string>& args,
                             const std::vector<OptionSpec>& options);

// A whole decimal number (optional sign, digits only) within min..max, or nothing.
std::optional<int64_t> ParseWholeNumber(const std::string& text, int64_t min, int64_t max);

// The folder of the running executable, ending in a path separator; argv0's folder when the
// platform cannot tell.
std::string ExecutableFolder();
void SetArgv0(const char* argv0);

// The catalogue named by --catalogue, or else by the TRObjIDFile setting (read only), or else
// the one beside the executable. The file must exist: it is never created here.
void LoadCatalogue(const CommandLine& cl, Catalogue& out);

// A set with files left beside it by a save that was cut short is not opened (FileFailure
// listing them), unless leftoversAllowed.
void LoadSet(const std::string& name, SetSession& session, bool leftoversAllowed = false);
// The catalogue (always when names are shown, else only when --catalogue names one), then the
// set named by the first argument; the session scans with the catalogue's sound names.
void LoadInputs(const CommandLine& cl, bool showsNames, Catalogue& cat, SetSession& session,
                bool leftoversAllowed = false);

// Saves the set (the selected moveable's edits included); what the user should know of a save
// that succeeded goes to standard error. A name whose files would be only some of the set's own,
// or other members of it, is refused.
void SaveSet(const std::string& name, SetSession& session);
// Throws a FileFailure when a file written at path would replace a member of set.
void RefuseOutputOntoMember(const ObjectSet& set, const std::string& path);

// The set and one of its moveables, selected as in the object list.
struct Selection {
    Catalogue Names;
    SetSession Session;
    LoadResult Scan;
    int32_t Object = 0;
};
// Loads the inputs and selects the moveable named by the second argument.
void Select(const CommandLine& cl, bool showsNames, Selection& s);

// OBJECT and POS arguments, checked against the loaded set and working set (UsageError). OBJECT
// is a moveable's index or, given the catalogue, its name (the first moveable of that name).
int32_t ObjectArgument(const std::string& text, const WadObjectSet& wad,
                       const Catalogue* names = nullptr);
bool IsWholeNumber(const std::string& text);
std::optional<int32_t> MoveableByName(const std::string& name, const WadObjectSet& wad,
                                      const Catalogue& names);
// LIST arguments: positions and ranges, "445-709,3".
std::vector<int32_t> ParsePositionList(const std::string& what, const std::string& text);
int32_t PositionArgument(const std::string& what, const std::string& text, const WorkingSet& ws);
