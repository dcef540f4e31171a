// The Windows registry through advapi32's 8-bit (ANSI) functions.

// registry.h declares a constant named REG_SZ, which <windows.h> defines as a macro: the header
// must come first.
// clang-format off
#include "settings/registry_win32.h"
#include <windows.h>
// clang-format on

#include <string>
#include <vector>

namespace {

// The predefined keys are sign-extended 32-bit values: HKEY_LOCAL_MACHINE is
// 0xFFFFFFFF80000002 on 64-bit Windows.
HKEY PredefinedKey(uint32_t root) {
    return reinterpret_cast<HKEY>(static_cast<LONG_PTR>(static_cast<int32_t>(root)));
}

// Where a root and sub-key live: the predefined key itself, or, with a key prefix, the key
// HKEY_CURRENT_USER\prefix\<root name>\subKey, so that tests never touch the machine's keys.
struct Location {
    HKEY Root = nullptr;
    std::string SubKey;
};

Location Locate(const std::string& prefix, uint32_t root, const std::string& subKey) {
    if (prefix.empty()) return Location{PredefinedKey(root), subKey};
    const char* rootName = RootNameFromKey(root);
    if (!rootName) return Location{};
    std::string moved = prefix + "\\" + rootName;
    if (!subKey.empty()) moved += "\\" + subKey;
    return Location{HKEY_CURRENT_USER, moved};
}

// A key opened for the length of one call.
class OpenKey {
  public:
    OpenKey(const Location& at, REGSAM access) {
        if (!at.Root ||
            RegOpenKeyExA(at.Root, at.SubKey.c_str(), 0, access, &key_) != ERROR_SUCCESS) {
            key_ = nullptr;
        }
    }
    ~OpenKey() {
        if (key_) RegCloseKey(key_);
    }
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;

    HKEY Get() const { return key_; }

  private:
    HKEY key_ = nullptr;
};

class Win32RegistryStore : public RegistryStore {
  public:
    explicit Win32RegistryStore(std::string keyPrefix) : prefix_(std::move(keyPrefix)) {}

    bool KeyExists(uint32_t root, const std::string& subKey) override {
        return OpenKey(Locate(prefix_, root, subKey), KEY_READ).Get() != nullptr;
    }

    std::optional<std::string> QueryValue(uint32_t root, const std::string& subKey,
                                          const std::string& name) override {
        const OpenKey key(Locate(prefix_, root, subKey), KEY_READ);
        if (!key.Get()) return std::nullopt;
        // Ask for the size, then read; a value that grows in between is asked for again.
        DWORD size = 0;
        if (RegQueryValueExA(key.Get(), name.c_str(), nullptr, nullptr, nullptr, &size) !=
            ERROR_SUCCESS) {
            return std::nullopt;
        }
        for (int attempt = 0; attempt < 4; ++attempt) {
            std::vector<BYTE> buffer(size > 0 ? size : 1);
            DWORD got = static_cast<DWORD>(buffer.size());
            const LONG rc =
                RegQueryValueExA(key.Get(), name.c_str(), nullptr, nullptr, buffer.data(), &got);
            if (rc == ERROR_SUCCESS) {
                return std::string(reinterpret_cast<const char*>(buffer.data()), got);
            }
            if (rc != ERROR_MORE_DATA) return std::nullopt;
            size = got;
        }
        return std::nullopt;
    }

    bool CreateKey(uint32_t root, const std::string& subKey) override {
        const Location at = Locate(prefix_, root, subKey);
        HKEY key = nullptr;
        if (!at.Root || RegCreateKeyA(at.Root, at.SubKey.c_str(), &key) != ERROR_SUCCESS) {
            return false;
        }
        RegCloseKey(key);
        return true;
    }

    bool SetValue(uint32_t root, const std::string& subKey, const std::string& name, uint32_t type,
                  const std::string& data) override {
        const OpenKey key(Locate(prefix_, root, subKey), KEY_WRITE);
        if (!key.Get()) return false;
        // Given a string type, RegSetValueExA stores one byte more than asked when the byte after
        // the data is a zero (it adds the terminator it thinks was forgotten), so a text stored
        // without one would come back with one. A non-zero byte after the data keeps the store
        // to exactly the bytes given, as the file store keeps them.
        std::vector<BYTE> buffer(data.begin(), data.end());
        buffer.push_back('!');
        return RegSetValueExA(key.Get(), name.c_str(), 0, static_cast<DWORD>(type), buffer.data(),
                              static_cast<DWORD>(data.size())) == ERROR_SUCCESS;
    }

  private:
    std::string prefix_;
};

}  // namespace

std::unique_ptr<RegistryStore> OpenPlatformRegistryStore() {
    return OpenWin32RegistryStore(std::string());
}

std::unique_ptr<RegistryStore> OpenPlatformRegistryStoreForReading() {
    return OpenPlatformRegistryStore();
}

std::unique_ptr<RegistryStore> OpenWin32RegistryStore(const std::string& keyPrefix) {
    return std::make_unique<Win32RegistryStore>(keyPrefix);
}
