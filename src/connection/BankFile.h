#pragma once

#include <wx/string.h>

#include "transfer/DrumFolder.h"

// How a bank file is named and when writing one needs the user's word: the
// save dialog's rules, which tamvex-cli's get-bank follows too.
namespace Connection {

// The extension of bank files, without the dot, and their type's name in a
// file chooser.
inline constexpr const char* kBankExtension = CDrumFolder::kExtension;
inline constexpr const char* kBankFileType = "Tamvex Program Bank";

// The save dialog's rule: a name whose extension is not exactly extension
// (letter case counts) gets "." and the extension appended, so mybank.zip
// becomes mybank.zip.tvx_bank.
[[nodiscard]] wxString WithExtension(const wxString& file, const wxString& extension);
[[nodiscard]] wxString WithBankExtension(const wxString& file);

// Whether saving to file would replace a file that is there: then the user
// has to agree first (the save dialog asks; tamvex-cli wants --force).
[[nodiscard]] bool ReplacesAFile(const wxString& file);
// The first sentence of that question: the file's name with its extension,
// without its folder, in double quotation marks, then " already exists.".
[[nodiscard]] wxString AlreadyExistsText(const wxString& file);

}  // namespace Connection
