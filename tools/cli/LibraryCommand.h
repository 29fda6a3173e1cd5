#pragma once

#include <cstdio>
#include <functional>

#include <wx/string.h>

#include "cli/CliOptions.h"

namespace Cli {

// library: the programs library, in the labels library's file at
// libraryPath (empty: the user's own). import keeps every program of bank
// files, and of the bank files in folders (recursively), that pass Send
// Bank's check, each seen in its file, in one transaction: a signal
// (stopSignal's number, asked between the files) before its commit leaves
// the library as it was, and the command ends with 128 plus that number; a
// file that does not pass is refused with the check's reason (exit 1, the
// others kept). list, show, export, tag and forget read or change it as
// the options say. Results go to out (with json one document), failures and
// refusals to err; progress (import) to terminal when it is not null.
int RunLibrary(const SOptions& options, std::FILE* out, std::FILE* err, std::FILE* terminal,
               const wxString& workFolderBase = wxString(),
               const wxString& libraryPath = wxString(),
               const std::function<int()>& stopSignal = {});

}  // namespace Cli
