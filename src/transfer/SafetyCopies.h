#pragma once

#include <vector>

#include <wx/datetime.h>
#include <wx/string.h>

// The safety copies in a backups folder: a bank as the drum held it right
// before a send, in a bank file named "Bank 4 before send 2024-05-01
// 10-11-12.tvx_bank" (local time), or one location of it before a single
// program went there, "Bank 4 location 7 before send 2024-05-01
// 10-11-12.tvx_bank"; a second copy of the same within the same second gets
// " (2)" before the extension, and so on. Only the newest kKept copies of
// each bank, and of each location, are kept. Which ones are the newest is
// told by when each file was written (a time that a new time zone, the end
// of summer time or a travelling laptop leaves in order), not by the local
// time in the names.
class CSafetyCopies {
public:
  static constexpr unsigned kKept = 20;

  // What a copy holds: a whole bank (0-based), or one location (0-based) of
  // it.
  struct SCopyOf {
    // A whole bank; a bank number alone means that.
    SCopyOf(unsigned bank) : bank(bank) {}  // NOLINT(google-explicit-constructor)
    SCopyOf(unsigned bank, unsigned location) : bank(bank), location(static_cast<int>(location)) {}
    unsigned bank;
    int location = -1;  // -1: the whole bank
  };

  // The name of the copy of of taken at when; number 1 has no suffix, 2 and
  // up " (n)".
  [[nodiscard]] static wxString FileName(const SCopyOf& of, const wxDateTime& when,
                                         unsigned number = 1);
  // The first such name that nothing in folder has yet, as a full path.
  [[nodiscard]] static wxString FreePath(const wxString& folder, const SCopyOf& of,
                                         const wxDateTime& when);
  // The copies of of in folder (files and links of FileName's form), oldest
  // first by when they were written (a link's own time), copies written at
  // the same moment by the time in their names, then by their number:
  // everything else there, also the copies of other banks and those of the
  // bank's single locations (or of the whole bank and its other locations),
  // is left out.
  [[nodiscard]] static std::vector<wxString> List(const wxString& folder, const SCopyOf& of);
  // Removes the oldest copies of of in folder until keep are left; never
  // the copy at path mine (the one just made), whatever the clock said when
  // it was made.
  static void Prune(const wxString& folder, const SCopyOf& of, unsigned keep = kKept,
                    const wxString& mine = wxString());

private:
  // Reads a name of FileName's form for of: the time as written and the
  // number; false for any other name.
  static bool Parse(const wxString& name, const SCopyOf& of, wxString* time, unsigned* number);
};
