// Reading the settings file when it holds something large: a 2 MB value wrapped over many lines
// as regedit writes long hex lists, one key with many values, and very many keys. query_value
// opens a fresh store (the file read and parsed whole), query_again asks the same store again,
// load_settings reads every setting as the editor does at start. Each
// is measured against the floor of reading the same file's bytes whole, listed next to it.
//
//   bench_settings [benchmark options]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "model/fileio.h"
#include "settings/registry.h"
#include "settings/settings.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kHklm = 0x80000002u;

void Fail(const std::string& what) {
    std::fprintf(stderr, "bench_settings: %s\n", what.c_str());
    std::exit(1);
}

std::string HexByte(unsigned char b) {
    static const char kDigits[] = "0123456789abcdef";
    return {kDigits[b >> 4], kDigits[b & 15]};
}

// One value of the given size, 25 bytes to a line.
std::string WrappedValueFile(size_t bytes) {
    std::string file = "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software]\n";
    file += "\"Big\"=hex:";
    for (size_t i = 0; i < bytes; ++i) {
        file += HexByte(static_cast<unsigned char>(i * 7));
        if (i + 1 < bytes) file += i % 25 == 24 ? ",\\\n  " : ",";
    }
    return file + '\n';
}

std::string ManyValuesFile(size_t values) {
    std::string file = "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software]\n";
    for (size_t i = 0; i < values; ++i) file += "\"Value" + std::to_string(i) + "\"=\"x\"\n";
    return file;
}

// Many keys of one value each, as a store grown by hand or by a runaway program: 430,000 keys
// make a file of about 16 MB.
std::string ManyKeysFile(size_t keys) {
    std::string file = "Windows Registry Editor Version 5.00\n\n";
    for (size_t i = 0; i < keys; ++i) {
        file += "[HKEY_LOCAL_MACHINE\\K" + std::to_string(i) + "]\n\"V\"=\"x\"\n";
    }
    file += "[HKEY_LOCAL_MACHINE\\Software]\n\"Last\"=\"x\"\n";
    return file;
}

std::string WriteTemp(const std::string& name, const std::string& text) {
    const fs::path path = fs::temp_directory_path() / ("tessivane-bench-" + name + ".reg");
    FileError err;
    if (!WriteFileAtomically(
            path.string(), [&](ByteSink& sink) { return sink.Write(text.data(), text.size()); },
            err)) {
        Fail("cannot write " + path.string() + ": " + err.Description);
    }
    return path.string();
}

void ReadWholeFile(benchmark::State& state, const std::string& path) {
    for (auto _ : state) {
        Bytes bytes;
        FileError err;
        if (!ReadRawFile(path, bytes, err)) Fail(err.Description);
        benchmark::DoNotOptimize(bytes.data());
    }
}

// A fresh store each time: the file is read and parsed whole.
void QueryOne(benchmark::State& state, const std::string& path, const std::string& name) {
    for (auto _ : state) {
        const auto store = OpenFileRegistryStore(path, true);
        const auto value = store->QueryValue(kHklm, "Software", name);
        if (!value) Fail("value " + name + " not read from " + path);
        benchmark::DoNotOptimize(value->data());
    }
}

// One store asked again: the file is read afresh, and parsed again only when it changed.
void QueryAgain(benchmark::State& state, const std::string& path, const std::string& name) {
    const auto store = OpenFileRegistryStore(path, true);
    if (!store->QueryValue(kHklm, "Software", name)) Fail("value " + name + " not read");
    for (auto _ : state) {
        const auto value = store->QueryValue(kHklm, "Software", name);
        if (!value) Fail("value " + name + " not read from " + path);
        benchmark::DoNotOptimize(value->data());
    }
}

// What the editor does at start: every setting read through one store.
void LoadAll(benchmark::State& state, const std::string& path) {
    for (auto _ : state) {
        const auto store = OpenFileRegistryStore(path, true);
        Registry reg{*store, nullptr};
        benchmark::DoNotOptimize(LoadSettings(reg));
    }
}

struct Input {
    const char* Name;
    std::string Path;
    std::string Value;
};

void RegisterInput(const Input& in) {
    benchmark::RegisterBenchmark((std::string(in.Name) + "/floor_read_whole").c_str(),
                                 [in](benchmark::State& s) { ReadWholeFile(s, in.Path); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string(in.Name) + "/query_value").c_str(),
                                 [in](benchmark::State& s) { QueryOne(s, in.Path, in.Value); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string(in.Name) + "/query_again").c_str(),
                                 [in](benchmark::State& s) { QueryAgain(s, in.Path, in.Value); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string(in.Name) + "/load_settings").c_str(),
                                 [in](benchmark::State& s) { LoadAll(s, in.Path); })
        ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
    const Input inputs[] = {
        {"wrapped_2MB_value", WriteTemp("wrapped", WrappedValueFile(2 * 1024 * 1024)), "Big"},
        {"200000_values", WriteTemp("values", ManyValuesFile(200000)), "Value199999"},
        {"430000_keys", WriteTemp("keys", ManyKeysFile(430000)), "Last"},
    };
    for (const Input& in : inputs) RegisterInput(in);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const Input& in : inputs) {
        std::error_code ec;
        fs::remove(in.Path, ec);
    }
    return 0;
}
