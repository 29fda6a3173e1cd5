#pragma once

#include <vector>

#include <wx/string.h>

#include "file/File.h"
#include "file/Result.h"

// The one check of a bank file before anything of it is sent: everything
// that would make Send Bank stop part-way is found here, so that a bank that
// passes is sent whole and one that does not changes nothing on the drum.
// Send Bank refuses on it, tamvex-cli inspect reports it, and the Send dialog
// can show what a bank would change.
//
// It unpacks the bank file into a work folder and reads every program file:
// the archive must unpack, hold at least one and at most 50 program files,
// each must be a valid program file with a payload that one frame to the
// drum carries, and each must want its own location of the bank.
class CBankCheck {
public:
  static constexpr unsigned kPrograms = 50;

  // One program file of the bank.
  struct SProgram {
    // Its name inside the archive, with "/" between folders.
    wxString entry;
    // Where it was unpacked.
    wxString path;
    // The program-file reader's verdict; meta and size only when Success.
    File::EResult read = File::Success;
    File::CFile meta;
    unsigned size = 0;
    // What keeps this file from being sent (the reader's error, a payload too
    // large, a location outside the bank or taken by an earlier file); empty
    // when it would be sent as it is.
    wxString problem;
  };

  CBankCheck();

  // Unpacks bankFile into folder (the work folder of this check, which must
  // exist) and checks everything. True when Send Bank would send it whole.
  [[nodiscard]] bool Check(const wxString& bankFile, const wxString& folder);

  [[nodiscard]] bool IsOk() const { return m_ok; }
  // Every program file found, by entry name: the order in which the first
  // problem is found (Send Bank sends them by location). Empty when the
  // archive did not unpack.
  [[nodiscard]] const std::vector<SProgram>& GetPrograms() const { return m_programs; }
  [[nodiscard]] unsigned GetProgramCount() const {
    return static_cast<unsigned>(m_programs.size());
  }
  // The locations (0 to 49) that no valid program file claims: Send Bank
  // leaves what the drum holds there as it is.
  [[nodiscard]] std::vector<unsigned> GetUntouchedLocations() const;
  // The first reason Send Bank would stop, in the words it shows; "Success"
  // when there is none.
  [[nodiscard]] wxString GetErrorString() const { return m_error; }

  // Whether bankFile can be opened for Check at all (it exists, may be read
  // and is a regular file), without unpacking it: false with the text Check
  // would give.
  [[nodiscard]] static bool CheckReadable(const wxString& bankFile, wxString& text);

private:
  void CheckProgram(SProgram& program, class CDestCheck& destinations);
  void SetFirstError(const wxString& text);

  bool m_ok;
  std::vector<SProgram> m_programs;
  wxString m_error;
};
