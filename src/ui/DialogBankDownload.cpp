#include "ui/DialogBankDownload.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/filename.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include "ui/TextFit.h"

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
  if (!m_fileLabel) {
    return;
  }
  if (file.empty()) {
    m_fileLabel->SetLabelText("No file selected");
    m_fileLabel->UnsetToolTip();
    return;
  }
  // The whole name where it fits, else its middle left out; the path says
  // where the file is, and which one it is when the name is shortened.
  const STextFit fit =
      FitText(wxFileName(file).GetFullName(), m_fileLabel->GetSize().x, 1,
              [this](const wxString& line) { return m_fileLabel->GetTextExtent(line).x; });
  m_fileLabel->SetLabelText(fit.shown);
  m_fileLabel->SetToolTip(file);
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
