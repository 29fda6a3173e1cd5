#pragma once

#include <wx/dialog.h>

#include "ui/DialogBase.h"

// Get Bank: which bank of the drum to get, then the bank file to save it in.
// The modal run returns 0 when a file was chosen, 1 otherwise.
class CDialogBankUpload : public wxDialog, public CDialogBase {
public:
  // Built at once, on the application's top window.
  CDialogBankUpload();

  void Init();
  bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
              const wxSize& size, long style);
  void CreateControls(wxWindow* parent);

private:
  void OnButtonUpload(wxCommandEvent& event);
  void OnButtonCancel(wxCommandEvent& event);
  void OnCloseWindow(wxCloseEvent& event);

  wxDECLARE_DYNAMIC_CLASS(CDialogBankUpload);
  wxDECLARE_EVENT_TABLE();
};
