#pragma once

// Registry keys addressed by path texts ("HKEY_LOCAL_MACHINE\Software\Varnhold"), over a store.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/text.h"  // kRegErr, IsRegErr, UpToFirstZero

// What the file store tells when it has rewritten a file it could read only in part.
struct StoreCopyNotice {
    std::string File;
    std::string Copy;     // the file as it was, kept under a name of its own
    std::string LeftOut;  // "line 7", "3 lines, the first at line 7", ...
};

// The registry underneath: predefined roots, key paths matched without regard to case, and
// named values holding exact bytes and a type. The Windows implementation uses the platform
// registry; elsewhere a .reg text file keeps the same shape.
class RegistryStore {
  public:
    virtual ~RegistryStore() = default;
    virtual bool KeyExists(uint32_t root, const std::string& subKey) = 0;
    // The value's bytes, or nothing when the key or the value is missing.
    virtual std::optional<std::string> QueryValue(uint32_t root, const std::string& subKey,
                                                  const std::string& name) = 0;
    // Creates every missing key along subKey.
    virtual bool CreateKey(uint32_t root, const std::string& subKey) = 0;
    // Sets a value of an existing key; false when the key is missing or the write fails.
    virtual bool SetValue(uint32_t root, const std::string& subKey, const std::string& name,
                          uint32_t type, const std::string& data) = 0;

    // Called after a write that replaced a file read only in part (the file store only).
    std::function<void(const StoreCopyNotice&)> OnCopyKept;
};

constexpr uint32_t REG_SZ = 1;

// Access to a store plus where the "Incorrect Format:" message goes (the window shows it).
struct Registry {
    RegistryStore& Store;
    std::function<void(const std::string& text)> ShowMessage;
};

struct RegPath {
    uint32_t RootKey = 0;
    std::string SubKey;
};

uint32_t RootKeyFromName(const std::string& name);
// The root name of a root key, or nullptr for a key that is not one of the seven.
const char* RootNameFromKey(uint32_t rootKey);
RegPath SplitRegPath(Registry& reg, const std::string& path);
std::string RegQueryString(Registry& reg, const std::string& path, const std::string& name);
std::string RegQueryFixedString(Registry& reg, const std::string& path, const std::string& name);
void RegCreatePath(Registry& reg, const std::string& path);
void RegSetString(Registry& reg, const std::string& path, const std::string& name,
                  const std::string& value);

// The store for this platform: the Windows registry there, otherwise the file store at
// $XDG_CONFIG_HOME/tessivane/registry.reg (or ~/.config/tessivane/registry.reg).
std::unique_ptr<RegistryStore> OpenPlatformRegistryStore();
// The same store for reading only: the file store then never creates, renames or writes
// anything (the Windows registry is only read by what reads it). One file per platform:
// registry_posix.cpp, registry_win32.cpp.
std::unique_ptr<RegistryStore> OpenPlatformRegistryStoreForReading();
// The file store at an explicit path. readOnly: never creates, renames or writes anything.
// Every call reads the file afresh (a plain file only: a FIFO or device in its place reads as
// nothing and is never replaced), and every change rewrites it through a temporary file and a
// rename, under a lock at path + ".lock" and from the file as read under that lock. Lines that
// cannot be read are skipped and the rest kept; reading never writes. Before the first change to
// such a file it is copied to path + ".bad" (or ".bad.1", ".bad.2", ... as the first free name: an
// earlier copy is never replaced). An empty path gives a store that holds nothing and accepts no
// changes.
std::unique_ptr<RegistryStore> OpenFileRegistryStore(const std::string& path, bool readOnly);
// What the file store writes for a file of the bytes raw: everything in it that it can read,
// in its own format; skippedLines counts the lines it could not. Writing is then stable: the
// text reads back whole and writes again as itself.
std::string RewriteStoreText(const std::string& raw, size_t& skippedLines);
// Copies at most limit bytes of from into to, which must not exist yet (exists tells when it
// did): an existing file is never replaced, and a file that grows while it is copied, or never
// ends, cannot fill the disk through the copy. The store keeps its ".bad" copies this way,
// bounded by the size it read.
bool CopyToNewFile(const std::string& from, const std::string& to, uint64_t limit, bool& exists);
// $XDG_CONFIG_HOME/tessivane/registry.reg when XDG_CONFIG_HOME is an absolute path, otherwise
// $HOME/.config/tessivane/registry.reg; empty when neither is set.
std::string DefaultRegistryFilePath();
