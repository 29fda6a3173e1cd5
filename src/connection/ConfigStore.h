#pragma once

#include <memory>

#include <wx/fileconf.h>
#include <wx/string.h>

#include "ivra/filesystem/ConfigStore.h"

namespace Connection {

inline constexpr const char* kAppName = "Tamvex Manager";
inline constexpr const char* kVendorName = "Halvik";

// The application's per-user configuration store: the toolkit's file store
// for "Tamvex Manager" of "Halvik", per-user and system-wide file, in the XDG
// configuration folder. The application opens it for writing; the command line
// only reads it.
//
// The per-user file is read through CheckSettingsFile first. One that does
// not pass is never handed to the toolkit's store: opened for writing, it is
// set aside beside itself ("Tamvex Manager.conf.broken", then ".broken-2"
// and so on; kept, not removed) and the store starts empty, with every
// setting at its default; opened for reading, it is left where it is and the
// store is empty all the same. problem (when given) then says so in a
// sentence for the user; it is empty when the file was sound or absent.
std::unique_ptr<wxFileConfig> OpenConfigStore(Ivra::FileSystem::EConfigAccess access,
                                              wxString* problem = nullptr);

// Whether file, a settings file, reads into the toolkit's store as it is:
// every line taken, without a complaint of the toolkit's parser (an error in
// its log, or one of its assertions, such as the one for a key with no
// name). Its first complaint goes into *reason (when given). Runs on the
// main event loop: the toolkit's log target and assertion handler are its
// own while it reads.
[[nodiscard]] bool CheckSettingsFile(const wxString& file, wxString* reason = nullptr);

}  // namespace Connection
