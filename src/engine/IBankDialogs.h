#pragma once

#include <wx/string.h>

// The bank dialogs and the whole drum's questions as the engine runs them: ui gives the real ones,
// a test its own. Each call runs one dialog modally, preset as given, and returns when the user has
// closed it.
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
    // Send Bank: a safety copy of the bank first.
    bool safetyCopy = false;
  };
  // What the user chose for a backup or a restore of the whole drum.
  struct SDrumChoice {
    wxString folder;  // the backup's folder
    // Backup: the bank files there may be replaced (the user agreed).
    bool replace = false;
    // Restore: a safety copy of each bank first.
    bool safetyCopy = false;
  };

  // Get Bank: starts in folder with bank selected. True when the user chose
  // a file to save in; *choice is then filled.
  virtual bool RunBankUpload(const wxString& folder, int bank, SChoice* choice) = 0;
  // Send Bank: the same, with file preset when it is not empty (a dropped
  // file). True when the user pressed Send.
  virtual bool RunBankDownload(const wxString& folder, int bank, const wxString& file,
                               SChoice* choice) = 0;
  // Back Up Drum: the folder for the backup, starting in folder, and whether
  // bank files there may go. True when the user chose one.
  virtual bool RunDrumBackup(const wxString& folder, SDrumChoice* choice) = 0;
  // Restore Drum: the folder of a backup and whether to make safety copies.
  // True when the user confirmed.
  virtual bool RunDrumRestore(const wxString& folder, SDrumChoice* choice) = 0;

protected:
  ~IBankDialogs() = default;
};
