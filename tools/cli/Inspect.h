#pragma once

#include <cstdio>

#include <wx/string.h>

namespace Cli {

// Lists the program files of a bank file, one line each on out: entry name,
// location (1-based), bank code, extra value, payload size, and "OK" or the
// reader's error text. Whatever would keep Send Bank from taking the archive
// goes to err. Returns the exit code: failure when the archive does not unpack
// or any file is invalid. The archive is unpacked into a work folder in
// workFolderBase (empty: the system's temporary folder).
int Inspect(const wxString& bankFile, std::FILE* out, std::FILE* err,
            const wxString& workFolderBase = wxString());

}  // namespace Cli
