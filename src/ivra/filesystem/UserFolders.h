#pragma once

#include <wx/string.h>

namespace Ivra {
namespace FileSystem {

// Where the XDG base directory rules put what a program keeps for its user.

// $XDG_STATE_HOME when it names an absolute folder, else ~/.local/state:
// what should survive a restart but is not worth a backup (logs, history).
[[nodiscard]] wxString GetUserStateDir();
// $XDG_RUNTIME_DIR when it is the private folder the desktop makes for this
// user (a folder owned by the user, mode 0700); empty otherwise.
[[nodiscard]] wxString GetUserRuntimeDir();

// Makes sure path is a folder of this user that no one else can enter:
// creates it (and its missing parents) with mode 0700, and accepts an
// existing one only when it is a real folder (not a link) owned by the user
// with no permission for group or others. False otherwise, with an errno
// value in *error (EPERM for a folder that is someone else's or open to
// others) when error is not null.
[[nodiscard]] bool MakePrivateFolder(const wxString& path, int* error = nullptr);

}  // namespace FileSystem
}  // namespace Ivra
