#pragma once

#include <vector>

#include <wx/string.h>

// A folder holding a backup of the whole drum: one bank file per bank that
// held programs, named "Bank 1.tvx_bank" to "Bank 8.tvx_bank"; a bank that
// was empty has none.
class CDrumFolder {
public:
  static constexpr unsigned kBanks = 8;
  // The extension of bank files, without the dot.
  static constexpr const char* kExtension = "tvx_bank";

  // "Bank 3.tvx_bank" for bank 2 (banks are 0-based).
  [[nodiscard]] static wxString FileName(unsigned bank);
  [[nodiscard]] static wxString Path(const wxString& folder, unsigned bank);
  // The banks, ascending, for which something of the file's name is in
  // folder: a file, a link (also a dangling one), a folder.
  [[nodiscard]] static std::vector<unsigned> BanksPresent(const wxString& folder);
  // Whether anything of that name is there; never follows a link.
  [[nodiscard]] static bool IsThere(const wxString& path);
};
