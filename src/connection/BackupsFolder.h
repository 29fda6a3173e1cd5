#pragma once

#include <wx/string.h>

namespace Connection {

// Where the safety copies taken before a send go, for the window and
// tamvex-cli alike: "Tamvex Manager/Backups" in the user's XDG data folder
// ($XDG_DATA_HOME when it is an absolute path, else ~/.local/share). Only the
// path: the transfer makes the folders (owner only) when it first needs them.
[[nodiscard]] wxString GetBackupsFolder();

}  // namespace Connection
