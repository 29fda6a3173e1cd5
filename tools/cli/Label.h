#pragma once

#include <cstdio>

#include <wx/string.h>

namespace Cli {

// label: sets the label of the program at location (0 to 49) of bankFile in
// the labels library at libraryPath (empty: the user's own), which it
// creates on first use; an empty text removes it. The bank file must pass
// Send Bank's check, and is not changed: labels live in the library, keyed
// by the program's content, so the label shows wherever the program is.
int Label(const wxString& bankFile, unsigned location, const wxString& text, std::FILE* out,
          std::FILE* err, const wxString& workFolderBase = wxString(),
          const wxString& libraryPath = wxString());

}  // namespace Cli
