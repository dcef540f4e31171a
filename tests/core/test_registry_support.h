#pragma once

// Helpers shared by the catalogue, registry and settings tests: files as text, a temporary
// environment variable, and a store that counts the calls made to it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "settings/registry.h"
#include "test_model_support.h"

namespace regtest {

using modeltest::TempDir;
namespace fs = std::filesystem;

inline std::string FileText(const std::string& path) {
    std::ifstream in(PathFromUtf8(path), std::ios::binary);
    EXPECT_TRUE(in.good()) << "cannot open " << path;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void PutText(const std::string& path, const std::string& text) {
    fs::create_directories(PathFromUtf8(path).parent_path());
    std::ofstream out(PathFromUtf8(path), std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    ASSERT_TRUE(out.good()) << "cannot write " << path;
}

// Sets (or, with nullopt, removes) an environment variable for the life of the object.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        Set(value);
    }
    ~ScopedEnv() { Set(old_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    void Set(const std::optional<std::string>& value) {
#ifdef _WIN32
        // An empty value removes the variable there.
        _putenv_s(name_.c_str(), value ? value->c_str() : "");
#else
        if (value) {
            setenv(name_.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
#endif
    }
    std::string name_;
    std::optional<std::string> old_;
};

// Forwards to a real store and counts the calls, so a test can tell that none was made.
class CountingStore : public RegistryStore {
  public:
    explicit CountingStore(RegistryStore& inner) : inner_(inner) {}
    int Calls = 0;

    bool KeyExists(uint32_t root, const std::string& subKey) override {
        ++Calls;
        return inner_.KeyExists(root, subKey);
    }
    std::optional<std::string> QueryValue(uint32_t root, const std::string& subKey,
                                          const std::string& name) override {
        ++Calls;
        return inner_.QueryValue(root, subKey, name);
    }
    bool CreateKey(uint32_t root, const std::string& subKey) override {
        ++Calls;
        return inner_.CreateKey(root, subKey);
    }
    bool SetValue(uint32_t root, const std::string& subKey, const std::string& name, uint32_t type,
                  const std::string& data) override {
        ++Calls;
        return inner_.SetValue(root, subKey, name, type, data);
    }

  private:
    RegistryStore& inner_;
};

// A file store in a fresh folder, with the messages it was asked to show.
struct StoreFixture {
    TempDir Dir;
    std::string Path = Dir / "tessivane/registry.reg";
    std::unique_ptr<RegistryStore> File = OpenFileRegistryStore(Path, false);
    CountingStore Store{*File};
    std::vector<std::string> Messages;
    Registry Reg{Store, [this](const std::string& text) { Messages.push_back(text); }};
};

constexpr const char* kHklm = "HKEY_LOCAL_MACHINE";
constexpr uint32_t kHklmKey = 0x80000002u;
constexpr const char* kPlimsett = "HKEY_LOCAL_MACHINE\\Software\\Varnhold\\Plimsett";
constexpr const char* kVarnhold = "HKEY_LOCAL_MACHINE\\Software\\Varnhold";

}  // namespace regtest
