#include "ui/DialogBankDownload.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include "connection/BankFile.h"
#include "connection/Connection.h"
#include "ivra/filesystem/TempDir.h"
#include "ivra/gui/ArtProvider.h"
#include "transfer/BankCheck.h"
#include "transfer/RunTexts.h"
#include "ui/TextFit.h"

namespace {

// The contents line wraps at the width of the rows above it, but never
// narrower than this.
constexpr int kMinContentsWidth = 320;
// Room kept for the contents line from the start, so that the dialog does
// not change its size under the pointer when a file is chosen; a longer text
// makes it grow.
constexpr int kContentsLines = 4;

}  // namespace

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
  m_contents = nullptr;
  m_refusedIcon = nullptr;
  m_safetyCopy = nullptr;
  m_fileAccepted = false;
  m_contentsWidth = 0;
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
  m_contents = XRCCTRL(*this, "ID_STATIC_CONTENTS", wxStaticText);
  m_refusedIcon = XRCCTRL(*this, "ID_BITMAP_FILE_REFUSED", wxStaticBitmap);
  m_safetyCopy = XRCCTRL(*this, "ID_CHECKBOX_SAFETY_COPY", wxCheckBox);
  if (m_refusedIcon) {
    m_refusedIcon->SetBitmap(*Ivra::CArtProvider::GetBitmap16(Ivra::kIconWarning));
  }
  // The first row (the file and the bank) gives the width; the contents
  // line, the picture beside it and their borders fit below it.
  wxSizer* sizer = GetSizer();
  wxSizerItem* first = sizer ? sizer->GetItem(static_cast<size_t>(0)) : nullptr;
  m_contentsWidth = std::max(kMinContentsWidth, first ? first->GetMinSize().x - 41 : 0);
  if (m_contents) {
    m_contents->SetMinSize(wxSize(m_contentsWidth, kContentsLines * m_contents->GetCharHeight()));
  }
}

int CDialogBankDownload::BankNamedBy(const wxString& file) {
  const wxFileName name(file);
  if (name.GetExt() != Connection::kBankExtension) {
    return -1;
  }
  const wxString base = name.GetName();
  wxString rest;
  if (!base.StartsWith("Bank ", &rest) || rest.empty() || rest[0] < '1' ||
      rest[0] >= static_cast<wxUniChar::value_type>('1' + Connection::kBanks)) {
    return -1;
  }
  const int bank = static_cast<int>(rest[0].GetValue() - '1');
  rest = rest.Mid(1);
  return rest.empty() || rest.StartsWith(" before send ") ? bank : -1;
}

void CDialogBankDownload::SetFile(const wxString& file) {
  CDialogBase::SetFile(file);
  m_fileAccepted = false;
  const int named = BankNamedBy(file);
  if (named >= 0) {
    SetBank(named);
  }
  if (file.empty()) {
    ShowContents(wxString(), false);
  } else {
    // Send Bank's own check, in a work folder of its own: what it lets
    // through is sent whole, and what it refuses is refused here first.
    CTempDir work;
    CBankCheck check;
    if (!work.IsOk()) {
      ShowContents(work.GetErrorString(), true);
    } else if (check.Check(file, work.GetDir())) {
      m_fileAccepted = true;
      ShowContents(CRunTexts::SendPreview(check.GetProgramCount(), check.GetUntouchedLocations()),
                   false);
    } else {
      ShowContents(check.GetErrorString(), true);
    }
  }
  if (m_actionButton) {
    m_actionButton->Enable(m_fileAccepted);
    // With a file to send, Return sends: the focus is on Send.
    if (m_fileAccepted) {
      m_actionButton->SetFocus();
    }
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

void CDialogBankDownload::ShowContents(const wxString& text, bool refused) {
  if (!m_contents) {
    return;
  }
  m_contentsText = text;
  m_contents->SetLabelText(text);
  m_contents->Wrap(m_contentsWidth);
  if (m_refusedIcon) {
    m_refusedIcon->Show(refused);
  }
  const int height =
      std::max(kContentsLines * m_contents->GetCharHeight(), m_contents->GetBestSize().y);
  m_contents->SetMinSize(wxSize(m_contentsWidth, height));
  wxSizer* sizer = GetSizer();
  if (sizer && sizer->GetMinSize().y > GetClientSize().y) {
    sizer->SetSizeHints(this);
  }
  Layout();
}

wxString CDialogBankDownload::GetContentsText() const {
  return m_contentsText;
}

void CDialogBankDownload::SetSafetyCopy(bool on) {
  if (m_safetyCopy) {
    m_safetyCopy->SetValue(on);
  }
}

bool CDialogBankDownload::GetSafetyCopy() const {
  return m_safetyCopy && m_safetyCopy->GetValue();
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
