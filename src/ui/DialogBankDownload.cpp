#include "ui/DialogBankDownload.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/filename.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

wxIMPLEMENT_DYNAMIC_CLASS(CDialogBankDownload, wxDialog);

wxBEGIN_EVENT_TABLE(CDialogBankDownload, wxDialog)
  EVT_CLOSE(CDialogBankDownload::OnCloseWindow)
  EVT_BUTTON(XRCID("ID_BUTTON_DOWNLOAD"), CDialogBankDownload::OnButtonDownload)
  EVT_BUTTON(XRCID("ID_BUTTON_SELECT_FILE"), CDialogBankDownload::OnButtonSelectFile)
  EVT_BUTTON(XRCID("ID_BUTTON_CANCEL"), CDialogBankDownload::OnButtonCancel)
wxEND_EVENT_TABLE()

CDialogBankDownload::CDialogBankDownload()
    : CDialogBankDownload(wxTheApp->GetTopWindow(), wxID_ANY, wxString(), wxDefaultPosition,
                          wxSize(400, 300),
                          wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxRESIZE_BORDER) {}

CDialogBankDownload::CDialogBankDownload(wxWindow* parent, wxWindowID id, const wxString& caption,
                                         const wxPoint& pos, const wxSize& size, long style) {
  Init();
  Create(parent, id, caption, pos, size, style);
}

void CDialogBankDownload::Init() {
  InitControls();
  m_fileLabel = nullptr;
}

bool CDialogBankDownload::Create(wxWindow* parent, wxWindowID, const wxString& caption,
                                 const wxPoint&, const wxSize&, long) {
  SetExtraStyle(GetExtraStyle() | wxWS_EX_BLOCK_EVENTS);
  CreateControls(parent);
  FinishCreate(*this, caption);
  return true;
}

void CDialogBankDownload::CreateControls(wxWindow* parent) {
  LoadControls(*this, parent, "ID_DIALOG_BANK_DOWNLOAD", "ID_BUTTON_DOWNLOAD");
  m_fileLabel = XRCCTRL(*this, "ID_STATIC_FILE", wxStaticText);
}

void CDialogBankDownload::SetFile(const wxString& file) {
  CDialogBase::SetFile(file);
  if (m_actionButton) {
    m_actionButton->Enable(!file.empty());
  }
  if (m_fileLabel) {
    m_fileLabel->SetLabel(file.empty() ? wxString("No file selected")
                                       : wxFileName(file).GetFullName());
  }
}

void CDialogBankDownload::OnButtonDownload(wxCommandEvent&) {
  EndModal(0);
}

void CDialogBankDownload::OnButtonSelectFile(wxCommandEvent&) {
  BrowseForFile(kBrowseOpen, "Please select a bank file to send");
  SetFile(GetFile());
}

void CDialogBankDownload::OnButtonCancel(wxCommandEvent&) {
  EndModal(1);
}

void CDialogBankDownload::OnCloseWindow(wxCloseEvent&) {
  EndModal(1);
}
