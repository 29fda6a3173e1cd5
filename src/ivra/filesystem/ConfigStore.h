#pragma once

#include <memory>

#include <wx/fileconf.h>
#include <wx/string.h>

namespace Ivra {
namespace FileSystem {

enum class EConfigAccess {
  kReadWrite,  // the application's own: written on Flush and when deleted, if changed
  kReadOnly,   // another program's look into it: never written back
};

// The per-user configuration store of an application: the toolkit's file
// store for appName of vendorName, with the per-user and the system-wide
// file, the per-user one in the XDG configuration folder
// ($XDG_CONFIG_HOME/<appName>.conf, ~/.config by default).
//
// The store opened for writing writes its file only when something in it
// changed, and then atomically (WriteFileAtomically): Flush() after a change
// puts it on disk at once, so that a crash or a kill later loses nothing of
// it; deleting the store flushes what is left.
std::unique_ptr<wxFileConfig> OpenConfigStore(const wxString& appName, const wxString& vendorName,
                                              EConfigAccess access);

}  // namespace FileSystem
}  // namespace Ivra
