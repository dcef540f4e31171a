/*
 * Loads the inputs the commands share and turns their failures into FileFailure or UsageError. The
 * catalogue comes from --catalogue, otherwise from the stored setting or the program's folder. The
 * set is refused while another program is saving it, or while a save that was cut short has left
 * files beside it. OBJECT and POS texts are checked against the loaded set. Select chains loading,
 * resolving the object and selecting it in the session. SaveSet refuses to write over the set's
 * own members.
 */
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <limits>

#include "cli.h"
#include "commands.h"
#include "anim/load.h"
#include "anim/working.h"
#include "model/consoletext.h"
#include "model/memberpath.h"
#include "model/pathtext.h"
#include "model/setsave.h"
#include "settings/registry.h"
#include "settings/settings.h"
#include "text.h"

namespace fs = std::filesystem;

namespace {

// The program path as given on the command line. SetArgv0 stores it, and ExecutableFolder uses it
// when the platform reports no executable path.
std::string g_argv0;
// Milliseconds that LoadSet lets another program's save run before it refuses the set.
constexpr int kSaveWaitMs = 2000;

// The TRObjIDFile setting, read without creating or changing the store; "Err" when it is
// missing, as the window reads it.
std::string CatalogueSetting() {
    std::unique_ptr<RegistryStore> store = OpenPlatformRegistryStoreForReading();
    if (!store) return "Err";
    // The empty callback discards whatever the registry reports while reading.
    Registry reg{*store, [](const std::string&) {}};
    return UpToFirstZero(ReadTRObjIDFile(reg));
}

// The failure names the set's base path plus the extension of the member that failed, so the
// message points at that file rather than at the name given.
FileFailure SetFailure(const SetError& err, const std::string& name) {
    return FailureFrom(err.Error, BasePathFromName(name) + MemberExtension(err.Which));
}

}  // namespace

// Example: a FileError with no file, no description and Number 5 becomes a failure of fallbackFile
// reading "error 5".
FileFailure FailureFrom(const FileError& err, const std::string& fallbackFile) {
    return FileFailure(
        err.File.empty() ? fallbackFile : err.File,
        err.Description.empty() ? "error " + std::to_string(err.Number) : OneLine(err.Description));
}

void SetArgv0(const char* argv0) {
    g_argv0 = argv0 ? argv0 : "";
}

std::string ExecutableFolder() {
    std::string exe = ExecutablePathUtf8();
    // Falls back to argv[0] when the platform reports no executable path. A bare program name has
    // no parent folder, so "." is used instead.
    if (exe.empty()) exe = g_argv0;
    fs::path folder = PathFromUtf8(exe).parent_path();
    if (folder.empty()) folder = ".";
    // The trailing separator lets callers append a file name directly.
    return PathToUtf8(folder) + static_cast<char>(fs::path::preferred_separator);
}

void LoadCatalogue(const CommandLine& cl, Catalogue& out) {
    const std::optional<std::string> option = cl.Value("catalogue");
    if (option && option->empty()) throw UsageError("--catalogue needs a file name");
    const std::string path =
        option ? *option : CataloguePath(CatalogueSetting(), ExecutableFolder());
    // The window's load creates a missing catalogue; the command line never creates files it
    // was only asked to read.
    std::error_code ec;
    // With the error_code overloads, a filesystem error does not throw. exists then reports false,
    // and the file counts as missing.
    if (!fs::exists(PathFromUtf8(path), ec)) throw FileFailure(path, "no such catalogue file");
    if (fs::is_directory(PathFromUtf8(path), ec))
        throw FileFailure(path, "is a folder, not a catalogue file");
    std::string detail;
    const CatalogueResult result = LoadObjectIDs(path, out, detail);
    if (result == CatalogueResult::Loaded) return;
    // The detail starts with the path, which the failure names already.
    if (detail.rfind(path + ": ", 0) == 0) detail.erase(0, path.size() + 2);
    throw FileFailure(path, std::string(CatalogueMessage(result)) +
                                (detail.empty() ? "" : " (" + OneLine(detail) + ")"));
}

void LoadInputs(const CommandLine& cl, bool showsNames, Catalogue& cat, SetSession& session,
                bool leftoversAllowed) {
    // Without names to show and without --catalogue, the catalogue is not read. cat stays as
    // passed, and its sound names are handed to the session anyway.
    if (showsNames || cl.Has("catalogue")) LoadCatalogue(cl, cat);
    session.UseSoundNames(cat.SoundNames);
    LoadSet(cl.Positionals[0], session, leftoversAllowed);
}

void LoadSet(const std::string& name, SetSession& session, bool leftoversAllowed) {
    // A save under way in another program is waited for a moment; its files are not those of
    // a save that was cut short.
    const std::string basePath = BasePathFromName(name);
    // An empty base path skips the wait altogether.
    const auto waitForSaver = [&] {
        if (!basePath.empty() && SaveUnderWay(basePath, kSaveWaitMs))
            throw FileFailure(name,
                              "a save of this set is under way in another program; try "
                              "again when it has finished");
    };
    waitForSaver();
    // A save that was cut short may have left a mix of old and new members: say so before
    // anything is read from them. Files of a save that began since the wait are not those.
    std::vector<Leftover> leftovers =
        leftoversAllowed ? std::vector<Leftover>() : SetSession::LeftoversOf(name);
    if (!leftovers.empty()) {
        // Files first seen here may belong to a save that began after the first wait. A second
        // wait and rescan leaves only the files of a save that really stopped.
        waitForSaver();
        leftovers = SetSession::LeftoversOf(name);
    }
    if (!leftovers.empty()) {
        std::string text = "a save of this set was cut short and left files beside it:";
        for (const std::string& line : DescribeSaveLeftovers(leftovers, name))
            text += "\n  " + line;
        throw FileFailure(name, text);
    }
    SetError err;
    if (!session.Open(name, err)) throw SetFailure(err, name);
}

void SaveSet(const std::string& name, SetSession& session) {
    // The member check is made against the name SaveAsName settles on, which is the name actually
    // written.
    const std::string chosen = SaveAsName(name);
    const std::string problem = SaveOntoMembersProblem(session.Set(), BasePathFromName(chosen));
    if (!problem.empty()) throw FileFailure(chosen, problem);
    SetError err;
    std::vector<std::string> notes;
    if (!session.SaveAs(chosen, err, &notes)) throw SetFailure(err, chosen);
    // The save's notes go to standard error, so standard output keeps only the command's result.
    for (const std::string& note : notes) std::fprintf(stderr, "%s\n", note.c_str());
}

void RefuseOutputOntoMember(const ObjectSet& set, const std::string& path) {
    const std::string problem = OutputOntoMemberProblem(set, path);
    if (!problem.empty()) throw FileFailure(path, problem);
}

int RunRecover(const CommandLine& cl) {
    const std::string& name = cl.Positionals[0];
    std::vector<std::string> done;
    SetError err;
    const bool recovered = RecoverSet(BasePathFromName(name), cl.Has("old"), done, err);
    // Lines for the steps that were done are printed even when recovery then fails, so the work
    // already done is reported.
    for (const std::string& line : done) std::printf("%s\n", line.c_str());
    if (!recovered) throw SetFailure(err, name);
    if (done.empty()) std::printf("Nothing to recover: no save of this set was cut short.\n");
    return kExitOk;
}

int32_t ObjectArgument(const std::string& text, const WadObjectSet& wad, const Catalogue* names) {
    // The whole int32 range is accepted first, so an out-of-range number gets a range message
    // instead of a parse message.
    const std::optional<int64_t> v = ParseWholeNumber(text, std::numeric_limits<int32_t>::min(),
                                                      std::numeric_limits<int32_t>::max());
    // Text that parses as a number is always taken as an index. Only other text is looked up as a
    // catalogue name, and only when names are supplied.
    if (!v && names) {
        if (const std::optional<int32_t> m = MoveableByName(text, wad, *names)) return *m;
        throw UsageError("OBJECT must be a moveable's index or the catalogue name of one of the "
                         "set's moveables, not \"" + text + "\"");
    }
    if (!v) throw UsageError("OBJECT must be a whole number, not \"" + text + "\"");
    const auto n = static_cast<int64_t>(wad.Moveables.size());
    // Example: for a set of 3 moveables, "5" gives "OBJECT 5 is out of range: the set has 3
    // moveables (0 to 2)". With no moveables, the bracketed range is left out.
    if (*v < 0 || *v >= n)
        throw UsageError("OBJECT " + text + " is out of range: the set has " + std::to_string(n) +
                         " moveables" +
                         (n > 0 ? " (0 to " + std::to_string(n - 1) + ")" : std::string()));
    return static_cast<int32_t>(*v);
}

int32_t PositionArgument(const std::string& what, const std::string& text, const WorkingSet& ws) {
    const std::optional<int64_t> v = ParseWholeNumber(text, std::numeric_limits<int32_t>::min(),
                                                      std::numeric_limits<int32_t>::max());
    if (!v) throw UsageError(what + " must be a whole number, not \"" + text + "\"");
    // A negative NumWorkAnims is treated as zero, so every position is then out of range.
    const int64_t n = ws.NumWorkAnims > 0 ? ws.NumWorkAnims : 0;
    if (*v < 0 || *v >= n)
        throw UsageError(
            what + " " + text + " is out of range: moveable " + std::to_string(ws.CurObject - 1) +
            " has " + std::to_string(n) + " animations" +
            (n > 0 ? " (positions 0 to " + std::to_string(n - 1) + ")" : std::string()));
    return static_cast<int32_t>(*v);
}

void Select(const CommandLine& cl, bool showsNames, Selection& s) {
    // The catalogue is also loaded when OBJECT is not a whole number, because resolving a name
    // needs it.
    LoadInputs(cl, showsNames || !IsWholeNumber(cl.Positionals[1]), s.Names, s.Session);
    s.Object = ObjectArgument(cl.Positionals[1], s.Session.Wad(), &s.Names);
    // The session's selection result is kept in s.Scan for the command.
    s.Scan = s.Session.Select(s.Object);
}
