/*
 * Lets the user pick a bank, then opens the save chooser from the action button; the chooser's
 * outcome ends the modal run.
 */
#include "ui/DialogBankUpload.h"

#include <wx/app.h>
#include <wx/xrc/xmlres.h>

wxIMPLEMENT_DYNAMIC_CLASS(CDialogBankUpload, wxDialog);

wxBEGIN_EVENT_TABLE(CDialogBankUpload, wxDialog)
  EVT_BUTTON(XRCID("ID_BUTTON_UPLOAD"), CDialogBankUpload::OnButtonUpload)
  EVT_BUTTON(XRCID("ID_BUTTON_CANCEL"), CDialogBankUpload::OnButtonCancel)
  EVT_CLOSE(CDialogBankUpload::OnCloseWindow)
wxEND_EVENT_TABLE()

CDialogBankUpload::CDialogBankUpload() {
  // Init comes first because it nulls the control pointers that Create then fills.
  Init();
  Create(wxTheApp->GetTopWindow(), wxID_ANY, wxString(), wxDefaultPosition, wxSize(400, 300),
         wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxRESIZE_BORDER);
}

void CDialogBankUpload::Init() {
  InitControls();
}

bool CDialogBankUpload::Create(wxWindow* parent, wxWindowID, const wxString& caption,
                               const wxPoint&, const wxSize&, long) {
  // Keeps the dialog's command events from climbing to the parent window, where the main frame
  // handles ID_BUTTON_CANCEL as well.
  SetExtraStyle(GetExtraStyle() | wxWS_EX_BLOCK_EVENTS);
  CreateControls(parent);
  FinishCreate(*this, caption);
  return true;
}

void CDialogBankUpload::CreateControls(wxWindow* parent) {
  LoadControls(*this, parent, "ID_DIALOG_BANK_UPLOAD", "ID_BUTTON_UPLOAD");
}

void CDialogBankUpload::OnButtonUpload(wxCommandEvent&) {
  // Giving up in the chooser gives up the whole Get Bank.
  EndModal(BrowseForFile(kBrowseSave, "Save file as...") ? 0 : 1);
}

void CDialogBankUpload::OnButtonCancel(wxCommandEvent&) {
  EndModal(1);
}

// Closing the window counts as Cancel.
void CDialogBankUpload::OnCloseWindow(wxCloseEvent&) {
  EndModal(1);
}
