#pragma once

#include <memory>

#include <wx/fileconf.h>

#include "ivra/filesystem/ConfigStore.h"

namespace Connection {

inline constexpr const char* kAppName = "Tamvex Manager";
inline constexpr const char* kVendorName = "Halvik";

// The application's per-user configuration store: the toolkit's file store
// for "Tamvex Manager" of "Halvik", per-user and system-wide file, in the XDG
// configuration folder. The application opens it for writing; the command line
// only reads it.
std::unique_ptr<wxFileConfig> OpenConfigStore(Ivra::FileSystem::EConfigAccess access);

}  // namespace Connection
