// The settings store on systems without a registry: the file store at its default place.

#include "settings/registry.h"

std::unique_ptr<RegistryStore> OpenPlatformRegistryStore() {
    return OpenFileRegistryStore(DefaultRegistryFilePath(), /*readOnly=*/false);
}

std::unique_ptr<RegistryStore> OpenPlatformRegistryStoreForReading() {
    return OpenFileRegistryStore(DefaultRegistryFilePath(), /*readOnly=*/true);
}
