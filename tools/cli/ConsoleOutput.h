#pragma once

#include <cstdio>
#include <string>

#include <wx/string.h>

namespace Cli {

// The one way tamvex-cli writes its lines. A message on standard error
// (failures, cancels, notes) starts with "tamvex-cli: ", so that it tells
// which program spoke in a script's log; results go to standard output as
// they are. A write that fails is remembered with its reason, so that the
// command can end with a failure instead of leaving a script with half an
// output and exit 0.

// text and a new line on to, flushed. Nothing when to is null (a line the
// user asked not to see).
void PutLine(std::FILE* to, const wxString& text);
void PutText(std::FILE* to, const std::string& text);
// "tamvex-cli: " and text, one line per line of text.
void PutMessage(std::FILE* to, const wxString& text);

// Whether a write to to failed so far (flushing what is left first); the
// reason, as strerror words it, in *reason when it is known.
[[nodiscard]] bool WriteFailed(std::FILE* to, std::string* reason);

}  // namespace Cli
