#pragma once

#include <vector>

#include <wx/datetime.h>
#include <wx/string.h>

// The safety copies in a backups folder: a bank as the drum held it right
// before a send, in a bank file named "Bank 4 before send 2024-05-01
// 10-11-12.tvx_bank" (local time); a second copy of the same bank within the
// same second gets " (2)" before the extension, and so on. Only the newest
// kKept copies of each bank are kept.
class CSafetyCopies {
public:
  static constexpr unsigned kKept = 20;

  // The name of the copy of bank (0-based) taken at when; number 1 has no
  // suffix, 2 and up " (n)".
  [[nodiscard]] static wxString FileName(unsigned bank, const wxDateTime& when,
                                         unsigned number = 1);
  // The first such name that nothing in folder has yet, as a full path.
  [[nodiscard]] static wxString FreePath(const wxString& folder, unsigned bank,
                                         const wxDateTime& when);
  // The copies of bank in folder (files and links of FileName's form), oldest
  // first by the time in their names, then by their number: everything else
  // there, also the copies of other banks, is left out.
  [[nodiscard]] static std::vector<wxString> List(const wxString& folder, unsigned bank);
  // Removes the oldest copies of bank in folder until keep are left.
  static void Prune(const wxString& folder, unsigned bank, unsigned keep = kKept);

private:
  // Reads a name of FileName's form for bank: the time as written and the
  // number; false for any other name.
  static bool Parse(const wxString& name, unsigned bank, wxString* time, unsigned* number);
};
