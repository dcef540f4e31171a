/*
 * Test helpers that run tessivane-cli with posix_spawn inside a fresh temporary folder and collect
 * its exit status, stdout and stderr from files. Other helpers build the inputs: generated sets, a
 * small catalogue and raw file bytes. They also compare results through byte snapshots of the
 * folder. SetUp must run before Run, WriteSet, CatalogueFile or Snapshot, since each uses Dir;
 * TearDown deletes the folder with everything in it.
 */
#include "cli_harness.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "anim/ranges.h"
#include "model/objectset.h"

extern char** environ;

std::string ReadFileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFileBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string AsString(const Bytes& bytes) {
    return {bytes.begin(), bytes.end()};
}

SetShape Shape(uint32_t seed, int32_t moveables, int32_t maxAnimsPerMoveable) {
    SetShape shape;
    shape.Seed = seed;
    shape.Moveables = moveables;
    shape.MaxAnimsPerMoveable = maxAnimsPerMoveable;
    return shape;
}

int32_t FindMoveable(const WadObjectSet& wad,
                     const std::function<bool(int32_t m, const AnimRun& run)>& test) {
    for (int32_t m = 0; m < static_cast<int32_t>(wad.Moveables.size()); ++m)
        if (test(m, MoveableAnimRun(wad, m))) return m;
    return -1;
}

void WriteCatalogue(const fs::path& path, const std::vector<std::string>& names) {
    MemorySink sink;
    // Layout: the name count, then each name as a 32-bit length followed by its bytes with no
    // terminator.
    WriteI32(sink, static_cast<int32_t>(names.size()));
    for (const std::string& name : names) {
        WriteI32(sink, static_cast<int32_t>(name.size()));
        sink.Write(name.data(), name.size());
    }
    // Sections 2 to 6 are written as five zero counts.
    for (int section = 2; section <= 6; ++section) WriteI32(sink, 0);
    WriteFileBytes(path, AsString(sink.Data));
}

void CliTest::SetUp() {
    std::string pattern = (fs::temp_directory_path() / "tessivane-cli-test-XXXXXX").string();
    // mkdtemp creates the folder and overwrites the XXXXXX in the string itself, so pattern then
    // holds the folder's path.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    Dir = pattern;
    ConfigDir = Dir / "config";
}

void CliTest::TearDown() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing during teardown.
    fs::remove_all(Dir, ec);
}

CliRun CliTest::Run(const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& extraEnv) const {
    std::map<std::string, std::string> env{{"XDG_CONFIG_HOME", ConfigDir.string()},
                                           {"HOME", (Dir / "home").string()}};
    // extraEnv can also replace the two defaults.
    for (const auto& [k, v] : extraEnv) env[k] = v;
    std::vector<std::string> envStrings;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        // Inherited variables whose name is set in env are dropped, so that each name appears only
        // once in the child's environment.
        if (env.count(entry.substr(0, entry.find('='))) == 0) envStrings.push_back(entry);
    }
    for (const auto& [k, v] : env) envStrings.push_back(k + "=" + v);

    std::vector<std::string> argStrings{TESSIVANE_CLI};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv, envp;
    // argv and envp point into argStrings and envStrings, which must stay alive and unchanged
    // until posix_spawn returns.
    for (std::string& a : argStrings) argv.push_back(a.data());
    for (std::string& e : envStrings) envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);

    const fs::path outPath = Dir / ".stdout", errPath = Dir / ".stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input comes from /dev/null, so a program that reads it gets end of file at once
    // instead of waiting.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // The program runs with Dir as its working folder, so relative paths in args resolve there.
    posix_spawn_file_actions_addchdir_np(&actions, Dir.c_str());
    pid_t pid = 0;
    CliRun run;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(spawned, 0) << "cannot start " << argv[0];
    if (spawned != 0) return run;
    int status = 0;
    waitpid(pid, &status, 0);
    // A run killed by a signal is reported as 128 plus the signal number; SIGKILL (9), for
    // example, gives 137.
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.Out = ReadFileBytes(outPath);
    run.Err = ReadFileBytes(errPath);
    // The capture files are removed so that a later Snapshot does not see them.
    fs::remove(outPath);
    fs::remove(errPath);
    return run;
}

std::string CliTest::WriteSet(const ObjectSet& set, const std::string& name) const {
    const std::string base = (Dir / name).string() + ".";
    FileError err;
    EXPECT_TRUE(WriteGeneratedSet(set, base, err)) << err.File << ": " << err.Description;
    // For name "a" the set's files are Dir/a. plus each member's extension, and the result is
    // Dir/a.was.
    return base + "was";
}

std::string CliTest::WriteSet(const SetShape& shape, const std::string& name) const {
    return WriteSet(GenerateObjectSet(shape), name);
}

std::string CliTest::CatalogueFile() const {
    const fs::path path = Dir / "TR4Objects.dat";
    // The third name is built with an explicit length of 9, so its embedded tab and its trailing
    // zero byte are both written into the file.
    WriteCatalogue(path, {"LARA", "Caf\xE9 \x80", std::string("tab\tzero\0", 9), "PISTOLS"});
    return path.string();
}

std::map<std::string, std::string> CliTest::Snapshot() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(Dir))
        if (entry.is_regular_file()) files[entry.path().string()] = ReadFileBytes(entry.path());
    return files;
}

void ExpectSameSet(const std::string& basePathA, const std::string& basePathB) {
    for (const Member m : kMembers) {
        const std::string a = basePathA + MemberExtension(m), b = basePathB + MemberExtension(m);
        // Each member file must match byte for byte; a file that is missing reads as empty.
        EXPECT_TRUE(ReadFileBytes(a) == ReadFileBytes(b)) << a << " differs from " << b;
    }
}

WadObjectSet LoadWad(const std::string& was) {
    ObjectSet set;
    SampleToInfoTable table{};
    SetError err;
    EXPECT_TRUE(LoadObjectSet(was, set, table, err)) << err.Error.Description;
    // Only the .wad part of the loaded set is returned.
    return set.WadData;
}

std::string WadBytes(const WadObjectSet& wad) {
    MemorySink sink;
    EXPECT_TRUE(WriteWAD(sink, wad));
    return AsString(sink.Data);
}
