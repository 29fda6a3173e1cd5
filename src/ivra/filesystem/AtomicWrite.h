#pragma once

#include <cstddef>
#include <string>

#include <wx/string.h>

namespace Ivra {
namespace FileSystem {

// Replaces the whole content of the file at path so that a reader (or the
// next start after a crash or a power cut) finds either the old content or
// the new one, never a mix and never nothing: a new file beside it (created
// exclusively), written, flushed to disk, then renamed over the old one. The
// toolkit's own temporary file removes the old one before its rename, which
// leaves no file at all when the program dies in between.
//
// An existing file keeps its permission bits; a new one gets mode. False on
// failure, with the errno value in *error when error is not null; the old
// file is then left as it was.
[[nodiscard]] bool WriteFileAtomically(const wxString& path, const std::string& content,
                                       unsigned mode = 0600, int* error = nullptr);

}  // namespace FileSystem
}  // namespace Ivra
