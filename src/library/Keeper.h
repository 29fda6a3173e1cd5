#pragma once

#include <ctime>

#include <wx/string.h>

#include "library/ProgramLibrary.h"

namespace Library {

// The one call by which a transfer, a save or a compose keeps what it saw in
// the user's programs library: the programs of a bank file, seen in that
// file and, when drum is given, in that bank of the drum. Keeping is a
// side matter: a failure never fails what called it, which only tells the
// text once.
class CKeeper {
public:
  // Where the programs of the file sat on the drum.
  struct SDrum {
    unsigned bank = 0;  // 0 to 7
    // The drum's software as the handshake told it.
    wxString software;
    // The one location a single program went to (send-program): the file's
    // only program, else its program for that location; -1 when each
    // program sat at its own location in the file.
    int location = -1;
  };

  // Loads bankFile (through Send Bank's check, in a work folder in
  // workFolderBase) and records it in one transaction in the library at
  // libraryPath (empty: the user's own). False with the reason in *error.
  [[nodiscard]] static bool KeepBankFile(const wxString& bankFile, const SDrum* drum,
                                         wxString* error,
                                         const wxString& workFolderBase = wxString(),
                                         const wxString& libraryPath = wxString(),
                                         std::time_t when = std::time(nullptr));
};

}  // namespace Library
