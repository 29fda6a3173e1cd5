#pragma once

#include <wx/string.h>

namespace Connection {

// The extension of bank files, without the dot.
inline constexpr const char* kBankExtension = "tvx_bank";

// The save dialog's rule: a name whose extension is not exactly the bank
// extension (letter case counts) gets "." and the extension appended, so
// mybank.zip becomes mybank.zip.tvx_bank.
[[nodiscard]] wxString WithBankExtension(const wxString& file);

}  // namespace Connection
