// Loading and saving a generated object set of at least 50 MB, against the floor: reading each
// of its five files whole and writing it to another path as one block, with the same flush to
// disk that a save does (and, for reference, without it). Prints the ratio, and the peak memory
// of a load + save in a fresh process as a multiple of the set's size.
//
//   bench_objectset [--set-bytes N] [benchmark options]

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "generator/generator.h"
#include "model/objectset.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kChildFlag = "--memory-child";

struct Fixture {
    fs::path Dir;
    std::string Source;  // the generated set's .was name
    size_t SetBytes = 0;
};
Fixture gFixture;

std::string MemberFile(const std::string& base, Member m) {
    return base + MemberExtension(m);
}

void Fail(const std::string& what) {
    std::fprintf(stderr, "bench_objectset: %s\n", what.c_str());
    std::exit(1);
}

void LoadAndSave(const std::string& source, const std::string& target) {
    ObjectSet set;
    SampleToInfoTable table{};
    SetError err;
    if (!LoadObjectSet(source, set, table, err)) Fail("load: " + err.Error.Description);
    if (!SaveObjectSet(target, set, err)) Fail("save: " + err.Error.Description);
}

Bytes ReadWhole(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) Fail("cannot open " + path);
    std::fseek(f, 0, SEEK_END);
    Bytes data(static_cast<size_t>(std::ftell(f)));
    std::rewind(f);
    if (std::fread(data.data(), 1, data.size(), f) != data.size()) Fail("cannot read " + path);
    std::fclose(f);
    return data;
}

void WriteWhole(const std::string& path, const Bytes& data, bool flush) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(data.data(), 1, data.size(), f) != data.size() || std::fflush(f) != 0 ||
        (flush && fsync(fileno(f)) != 0)) {
        Fail("cannot write " + path);
    }
    std::fclose(f);
}

std::string SavedName() {
    return (gFixture.Dir / "saved.was").string();
}
std::string PlainBase() {
    return (gFixture.Dir / "plain.").string();
}

// Both jobs write new files: the copies of the previous round are removed, untimed, so neither
// pays for freeing an old file's blocks while the other does not.
void RemoveCopies() {
    for (const std::string& base : {BasePathFromName(SavedName()), PlainBase()}) {
        for (const Member m : kMembers) fs::remove(MemberFile(base, m));
    }
}

// The floor: each member read whole and written whole to another path.
void CopyBlocks(bool flush) {
    const std::string source = BasePathFromName(gFixture.Source);
    for (const Member m : kMembers) {
        WriteWhole(MemberFile(PlainBase(), m), ReadWhole(MemberFile(source, m)), flush);
    }
}

template <class Job>
void Measure(benchmark::State& state, Job job) {
    for (auto _ : state) {
        state.PauseTiming();
        RemoveCopies();
        state.ResumeTiming();
        job();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * gFixture.SetBytes));
}

void BM_LoadSave(benchmark::State& state) {
    Measure(state, [] { LoadAndSave(gFixture.Source, SavedName()); });
}

// The two halves of BM_LoadSave, to show where the time goes.
void BM_Load(benchmark::State& state) {
    Measure(state, [] {
        ObjectSet set;
        SampleToInfoTable table{};
        SetError err;
        if (!LoadObjectSet(gFixture.Source, set, table, err)) Fail(err.Error.Description);
    });
}

void BM_Save(benchmark::State& state) {
    ObjectSet set;
    SampleToInfoTable table{};
    SetError err;
    if (!LoadObjectSet(gFixture.Source, set, table, err)) Fail(err.Error.Description);
    Measure(state, [&] {
        if (!SaveObjectSet(SavedName(), set, err)) Fail(err.Error.Description);
    });
}

void BM_BlockCopyFlushed(benchmark::State& state) {
    Measure(state, [] { CopyBlocks(true); });
}
void BM_BlockCopyUnflushed(benchmark::State& state) {
    Measure(state, [] { CopyBlocks(false); });
}

BENCHMARK(BM_LoadSave)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_BlockCopyFlushed)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_BlockCopyUnflushed)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// Keeps the real time per iteration of every run, for the ratios printed at the end.
class RecordingReporter : public benchmark::ConsoleReporter {
  public:
    RecordingReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.run_type == Run::RT_Iteration) {
                Seconds[r.run_name.function_name] = r.GetAdjustedRealTime() / 1e3;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> Seconds;
};

double SecondsOf(void (*job)()) {
    const auto start = std::chrono::steady_clock::now();
    job();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Alternates load + save with the flushed block copy, so that a change in the machine's load
// hits both alike, and prints the medians and their ratio.
void PrintAlternatingRounds(int rounds) {
    std::vector<double> ours;
    std::vector<double> floor;
    for (int i = 0; i < rounds; ++i) {
        RemoveCopies();
        ours.push_back(SecondsOf([] { LoadAndSave(gFixture.Source, SavedName()); }));
        RemoveCopies();
        floor.push_back(SecondsOf([] { CopyBlocks(true); }));
    }
    std::printf(
        "alternating rounds (%d), medians: load + save %.0f ms, block read + write %.0f ms, "
        "ratio %.2f (goal <= 1.5)\n",
        rounds, Median(ours) * 1e3, Median(floor) * 1e3, Median(ours) / Median(floor));
}

// Peak resident memory of this process so far, in bytes. VmHWM belongs to the process's own
// address space, so unlike ru_maxrss it does not carry over the parent's size across fork/exec.
size_t PeakResidentBytes() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    size_t kb = 0;
    while (std::fgets(line, sizeof line, f)) {
        if (std::sscanf(line, "VmHWM: %zu kB", &kb) == 1) break;
    }
    std::fclose(f);
    return kb * 1024;
}

struct MemoryFigures {
    size_t Idle = 0;  // peak of the fresh process before the load
    size_t Peak = 0;  // peak after load + save
};

// Runs load + save in a fresh process of this program and reads its two peaks from a pipe.
MemoryFigures MeasureLoadSaveMemory() {
    const std::string target = (gFixture.Dir / "memory.was").string();
    int fds[2];
    if (pipe(fds) != 0) Fail("pipe failed");
    const pid_t pid = fork();
    if (pid < 0) Fail("fork failed");
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        execl("/proc/self/exe", "bench_objectset", kChildFlag, gFixture.Source.c_str(),
              target.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    MemoryFigures m;
    std::FILE* in = fdopen(fds[0], "r");
    const bool got = in && std::fscanf(in, "%zu %zu", &m.Idle, &m.Peak) == 2;
    if (in) std::fclose(in);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || !got) {
        Fail("the memory measurement failed");
    }
    return m;
}

int RunChild(int argc, char** argv) {
    if (argc != 4) return 2;
    const size_t idle = PeakResidentBytes();
    LoadAndSave(argv[2], argv[3]);
    std::printf("%zu %zu\n", idle, PeakResidentBytes());
    return 0;
}

size_t TakeSetBytesOption(int& argc, char** argv) {
    size_t bytes = 50u * 1000 * 1000;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--set-bytes") == 0) {
            bytes = std::strtoull(argv[i + 1], nullptr, 10);
            for (int k = i; k + 2 <= argc; ++k) argv[k] = argv[k + 2];
            argc -= 2;
            break;
        }
    }
    return bytes;
}

void MakeFixture(size_t minBytes) {
    char pattern[] = "/tmp/tessivane-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) Fail("cannot make a temporary folder");
    gFixture.Dir = pattern;
    const ObjectSet set = GenerateObjectSet(LargeShape(minBytes, 1));
    const std::string base = (gFixture.Dir / "source.").string();
    FileError err;
    if (!WriteGeneratedSet(set, base, err)) Fail("cannot write " + err.File);
    gFixture.Source = base + "was";
    for (const Member m : kMembers) gFixture.SetBytes += fs::file_size(MemberFile(base, m));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], kChildFlag) == 0) return RunChild(argc, argv);

    MakeFixture(TakeSetBytesOption(argc, argv));
    std::printf("Object set: %.1f MB in five files under %s\n",
                static_cast<double>(gFixture.SetBytes) / 1e6, gFixture.Dir.c_str());

    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const auto& s = reporter.Seconds;
    if (s.count("BM_LoadSave") && s.count("BM_BlockCopyFlushed") &&
        s.count("BM_BlockCopyUnflushed")) {
        std::printf("load + save / block read + write, both flushed to disk: %.2f (goal <= 1.5)\n",
                    s.at("BM_LoadSave") / s.at("BM_BlockCopyFlushed"));
        std::printf("load + save / block read + write without the flush:   %.2f (for reference)\n",
                    s.at("BM_LoadSave") / s.at("BM_BlockCopyUnflushed"));
    }

    PrintAlternatingRounds(15);

    const MemoryFigures mem = MeasureLoadSaveMemory();
    const double growth = static_cast<double>(mem.Peak - std::min(mem.Peak, mem.Idle));
    std::printf(
        "peak memory of load + save: %.1f MB above a %.1f MB idle process = %.2f x the set's "
        "size (goal < 2.5)\n",
        growth / 1e6, static_cast<double>(mem.Idle) / 1e6,
        growth / static_cast<double>(gFixture.SetBytes));

    fs::remove_all(gFixture.Dir);
    benchmark::Shutdown();
    return 0;
}
