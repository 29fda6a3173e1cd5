#pragma once

#include <cstdio>
#include <functional>

#include <wx/string.h>

namespace Cli {

// label: sets the label of the program at location (0 to 49) of bankFile in
// the labels library at libraryPath (empty: the user's own), which it
// creates on first use; an empty text removes it. The bank file must pass
// Send Bank's check, and is not changed: labels live in the library, keyed
// by the program's content, so the label shows wherever the program is.
// The change is one transaction: a signal (stopSignal's number, asked
// between the steps; 0 while none came) before its commit rolls it back,
// and the command ends with 128 plus that number.
int Label(const wxString& bankFile, unsigned location, const wxString& text, std::FILE* out,
          std::FILE* err, const wxString& workFolderBase = wxString(),
          const wxString& libraryPath = wxString(), const std::function<int()>& stopSignal = {});

}  // namespace Cli
