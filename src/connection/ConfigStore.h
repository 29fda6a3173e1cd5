#pragma once

#include <memory>

#include <wx/fileconf.h>

namespace Connection {

inline constexpr const char* kAppName = "Tamvex Manager";
inline constexpr const char* kVendorName = "Halvik";

// The application's per-user configuration store, opened as the application
// opens it: the toolkit's file store for "Tamvex Manager" of "Halvik", per-user
// and system-wide file, in the XDG configuration folder. The command line only
// reads it: it is never written back.
std::unique_ptr<wxFileConfig> OpenConfigStore();

}  // namespace Connection
