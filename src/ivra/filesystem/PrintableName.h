#pragma once

#include <wx/string.h>

namespace Ivra {
namespace FileSystem {

// A file or entry name as it may be shown: on one line, with nothing a
// terminal would take as a command. Control characters become \t, \n, \r or
// \xHH, the C1 controls and the Unicode line, paragraph and direction marks
// \uHHHH, and a backslash is doubled, so two different names never look
// alike. Everything else is kept as it is.
[[nodiscard]] wxString PrintableName(const wxString& name);
// The same, for a message: a name (or path) of more than `longest`
// characters keeps both its ends, where it lies and what it is called, with
// "..." between them.
[[nodiscard]] wxString ShortPrintableName(const wxString& name, size_t longest = 300);

}  // namespace FileSystem
}  // namespace Ivra
