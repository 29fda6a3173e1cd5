/*
 * Binds the toolkit's store to this application's names; callers choose the access.
 */
#include "connection/ConfigStore.h"

namespace Connection {

std::unique_ptr<wxFileConfig> OpenConfigStore(Ivra::FileSystem::EConfigAccess access) {
  return Ivra::FileSystem::OpenConfigStore(kAppName, kVendorName, access);
}

}  // namespace Connection
