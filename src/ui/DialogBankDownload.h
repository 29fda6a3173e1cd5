#pragma once

#include <wx/dialog.h>

#include "ui/DialogBase.h"

class wxStaticText;

// Send Bank: which bank file to send, then the bank of the drum it
// overwrites. Send is enabled exactly while a file is set. The modal run
// returns 0 on Send, 1 otherwise.
class CDialogBankDownload : public wxDialog, public CDialogBase {
public:
  // Built at once, on the application's top window.
  CDialogBankDownload();
  CDialogBankDownload(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                      const wxSize& size, long style);

  void Init();
  bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
              const wxSize& size, long style);
  void CreateControls(wxWindow* parent);

  // Also shows the file's name (or "No file selected"), shortened in the
  // middle where it is too long for the label, with the whole path as the
  // label's tool tip, and enables Send when there is a file.
  void SetFile(const wxString& file) override;

private:
  void OnButtonDownload(wxCommandEvent& event);
  void OnButtonSelectFile(wxCommandEvent& event);
  void OnButtonCancel(wxCommandEvent& event);
  void OnCloseWindow(wxCloseEvent& event);

  wxStaticText* m_fileLabel = nullptr;

  wxDECLARE_DYNAMIC_CLASS(CDialogBankDownload);
  wxDECLARE_EVENT_TABLE();
};
