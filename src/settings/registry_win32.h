#pragma once

// The Windows registry store under a key of the caller's choosing (Windows only).

#include <memory>
#include <string>

#include "settings/registry.h"

// The Windows registry with every root moved to HKEY_CURRENT_USER\keyPrefix\<root name>, so
// that a test can work under a throwaway key of its own instead of the machine's keys. An empty
// prefix gives the real roots.
std::unique_ptr<RegistryStore> OpenWin32RegistryStore(const std::string& keyPrefix);
