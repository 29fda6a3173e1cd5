#pragma once

#include <wx/string.h>

// The two bank dialogs as the engine runs them: ui gives the real ones, a
// test its own. Each call runs one dialog modally, preset as given, and
// returns when the user has closed it.
//
// No virtual destructor: the engine holds a reference and never deletes
// through it.
class IBankDialogs {
public:
  // What the user chose in a confirmed dialog.
  struct SChoice {
    wxString path;  // the start folder; after a file was picked, that file's folder
    int bank = 0;   // 0 is Bank 1
    wxString file;  // full path of the bank file
    // Get Bank: the user agreed to replace what is at file ("File Exists":
    // Yes). Without it nothing there is replaced, also not a file that
    // appears there after the choice.
    bool replace = false;
  };

  // Get Bank: starts in folder with bank selected. True when the user chose
  // a file to save in; *choice is then filled.
  virtual bool RunBankUpload(const wxString& folder, int bank, SChoice* choice) = 0;
  // Send Bank: the same, with file preset when it is not empty (a dropped
  // file). True when the user pressed Send.
  virtual bool RunBankDownload(const wxString& folder, int bank, const wxString& file,
                               SChoice* choice) = 0;

protected:
  ~IBankDialogs() = default;
};
