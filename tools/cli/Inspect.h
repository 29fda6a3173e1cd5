#pragma once

#include <cstdio>
#include <functional>

#include <wx/string.h>

namespace Cli {

enum class EInspectFormat {
  kText,  // a line per entry, its fields between tabs
  kJson,  // one document: the file, whether it sends whole, and the entries
};

// Lists the program files of a bank file by entry name (the order in which
// the check finds the first problem), one line each on out: entry name
// (control characters escaped, so every entry is one line), location as the
// commands count it (1 to 50: the file stores it from 0), bank code, extra value, payload size,
// "OK" or what keeps the file from being sent, the program's fingerprint and its label (empty when
// it has none). A file that does not read has its name and the reason only. Makes Send Bank's own
// check: when anything would make Send Bank refuse the bank or stop part-way, its first reason, in
// Send Bank's words, goes to err and the exit code is failure. The archive is unpacked into a work
// folder of its own in workFolderBase (empty: CTempDir's default base). The labels come from the
// library at libraryPath (empty: the user's own), which is only read; one that cannot be read is
// named on err and the labels stay empty, the exit code the bank's.
//
// stopSignal is asked between the steps (once the work folder is made,
// before each line and after the last): the number of a signal that asks the
// inspection to end, or 0 to go on. On a signal it ends at once, with
// "Inspect cancelled" on err, its work folder removed and the exit code
// kExitSignal plus that number.
//
// In kJson the same fields (names as they are, numbers as numbers) and the
// check's outcome are one document on out, written once the check is done;
// the messages still go to err.
int Inspect(const wxString& bankFile, std::FILE* out, std::FILE* err,
            const wxString& workFolderBase = wxString(), const wxString& libraryPath = wxString(),
            const std::function<int()>& stopSignal = std::function<int()>(),
            EInspectFormat format = EInspectFormat::kText);

}  // namespace Cli
