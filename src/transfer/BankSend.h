#pragma once

#include <vector>

#include <wx/string.h>

// What one Send of a bank has done to the drum so far. The programs go in
// ascending location order, so the locations a stopped send has replaced are
// a leading run of the file's, up to the last one stored.
struct SBankSend {
  unsigned bank = 0;      // 0 is Bank 1
  unsigned programs = 0;  // in the file
  unsigned stored = 0;    // acknowledged by the drum
  int lastStored = -1;    // location of the last program stored
  // A program sent whose answer never came: the drum may have stored it.
  // -1 when no request is outstanding or the drum refused it.
  int unanswered = -1;
  // The safety copy of the bank taken before the first program went: its
  // file name; empty when none was taken.
  wxString copy;
  // The safety copy found every location empty: there was nothing to keep.
  bool wasEmpty = false;
  // The locations the file has no program for, ascending: the drum has no
  // erase, so a send leaves them as they are.
  std::vector<unsigned> untouched;
  // The locations that held a program when the safety copy of the whole
  // bank was taken, ascending; known only once it was (heldKnown).
  std::vector<unsigned> held;
  bool heldKnown = false;

  [[nodiscard]] bool IsWhole() const { return programs > 0 && stored == programs; }
};
