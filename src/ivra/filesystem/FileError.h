#pragma once

#include <wx/string.h>

namespace Ivra {
namespace FileSystem {

// Why a file operation failed: the errno value of the call that failed, or
// one of these for what the system does not report as an error of its own.
inline constexpr int kErrorNotRegularFile = -1;
// A folder was replaced or moved while it was being worked on.
inline constexpr int kErrorChanged = -2;

// The reason as the user reads it, the same words in the window and on the
// command line ("Permission denied", "Disk full", "Name too long"...).
[[nodiscard]] wxString GetErrorString(int error);

}  // namespace FileSystem
}  // namespace Ivra
