#pragma once

#include <wx/string.h>

class wxButton;
class wxComboBox;
class wxDialog;
class wxStaticText;
class wxWindow;

// What the two bank dialogs share: the bank list (and the hidden program
// list), the start folder, the chosen file and the bank file type, and the
// platform's file chooser. Not a window itself; the dialogs derive from it
// beside the toolkit's dialog.
class CDialogBase {
public:
  enum EBrowse {
    kBrowseOpen = 0,  // an existing file to read
    kBrowseSave = 1,  // a file name to write
  };

  // The start folder, and the bank file type ("Tamvex Program Bank", tvx_bank).
  void SetWorkingDir(const wxString& dir);
  void SetExt(const wxString& description, const wxString& extension);
  void SetPath(const wxString& path);
  // The chooser's start folder; after a file was chosen, that file's folder.
  wxString GetPath() const { return m_path; }
  // Full path of the chosen file; empty when none.
  wxString GetFile() const { return m_file; }
  // Whether the user agreed to replace the chosen save file, which existed
  // when it was chosen; false for a new name and after an open chooser.
  bool GetReplace() const { return m_replace; }
  virtual void SetFile(const wxString& file);

  // Index 0 is Bank 1, 7 is Bank 8. An index outside the list is ignored.
  void SetBank(int index);
  int GetBank() const;
  void SetProgram(int index);
  int GetProgram() const;

  void PopulateBanks();
  void PopulatePrograms();
  // Runs the file chooser until the user picks a file or gives up. A save
  // name gets the bank extension when it lacks it (case counts), and an
  // existing file is replaced only when the user agrees; No shows the chooser
  // again. True with the file set; false with the file cleared.
  bool BrowseForFile(EBrowse kind, const wxString& message);
  // The "File Exists" question for a save over file: true when the user
  // answers Yes.
  static bool AskToReplace(const wxString& file);

protected:
  CDialogBase() = default;
  ~CDialogBase() = default;

  // The dialogs' Init: no controls found yet.
  void InitControls();

  // The shared part of the dialogs' CreateControls: loads the resource object
  // into the dialog and finds, widens and fills the lists. A missing resource
  // object is logged and leaves the controls null.
  void LoadControls(wxDialog& dialog, wxWindow* parent, const char* resource,
                    const char* actionButton);
  // The end of the dialogs' Create: the caption (when one is given; the
  // resource's title stands otherwise), the size from the sizer, centred on
  // the parent.
  void FinishCreate(wxDialog& dialog, const wxString& caption);

  wxButton* m_actionButton = nullptr;
  wxComboBox* m_bankList = nullptr;
  wxComboBox* m_programList = nullptr;
  wxStaticText* m_programLabel = nullptr;

private:
  wxString WithExtension(const wxString& name) const;

  wxString m_path;
  wxString m_file;
  bool m_replace = false;
  wxString m_fileTypeDescription;
  wxString m_extension;
};
