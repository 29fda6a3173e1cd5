#pragma once

#include <cstdio>

#include <wx/string.h>

namespace Cli {

// Lists the program files of a bank file by entry name (the order in which
// the check finds the first problem), one line each on out: entry name
// (control characters escaped, so every entry is one line), location as
// stored in the file, bank code, extra value, payload size, and "OK" or what
// keeps the file from being sent. Makes Send Bank's own check: when anything
// would make Send Bank refuse the bank or stop part-way, its first reason, in
// Send Bank's words, goes to err and the exit code is failure. The archive is
// unpacked into a work folder of its own in workFolderBase (empty: the
// system's temporary folder).
int Inspect(const wxString& bankFile, std::FILE* out, std::FILE* err,
            const wxString& workFolderBase = wxString());

}  // namespace Cli
