/*
 * Finds and fills the controls of the bank dialogs and runs their file chooser. A derived dialog
 * calls InitControls, LoadControls and FinishCreate in that order, and SetWorkingDir before
 * BrowseForFile, which needs the file type it sets. BrowseForFile leaves its result in m_file,
 * m_path and m_replace for the getters to read after the modal run. A list that was not found is
 * tolerated: its setter does nothing and its getter gives wxNOT_FOUND.
 */
#include "ui/DialogBase.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include "connection/BankFile.h"

namespace {

constexpr int kBankCount = 8;
constexpr int kProgramCount = 50;

// For "Bank %d" and 8 this puts "Bank 1" at index 0 and "Bank 8" at index 7. Nothing is cleared
// first, so it should run once per list.
void Populate(wxComboBox* list, const char* format, int count) {
  if (!list) {
    return;
  }
  for (int i = 0; i < count; ++i) {
    list->Insert(wxString::Format(format, i + 1), i);
  }
  list->SetSelection(0);
}

void Select(wxComboBox* list, int index) {
  if (list && index >= 0 && index < static_cast<int>(list->GetCount())) {
    list->SetSelection(index);
  }
}

int Selection(const wxComboBox* list) {
  return list ? list->GetSelection() : wxNOT_FOUND;
}

}  // namespace

void CDialogBase::InitControls() {
  m_actionButton = nullptr;
  m_bankList = nullptr;
  m_programList = nullptr;
  m_programLabel = nullptr;
}

void CDialogBase::SetWorkingDir(const wxString& dir) {
  m_path = dir;
  SetExt(Connection::kBankFileType, Connection::kBankExtension);
}

void CDialogBase::SetExt(const wxString& description, const wxString& extension) {
  m_fileTypeDescription = description;
  m_extension = extension;
}

void CDialogBase::SetPath(const wxString& path) {
  m_path = path;
}

void CDialogBase::SetFile(const wxString& file) {
  m_file = file;
}

void CDialogBase::SetBank(int index) {
  Select(m_bankList, index);
}

int CDialogBase::GetBank() const {
  return Selection(m_bankList);
}

void CDialogBase::SetProgram(int index) {
  Select(m_programList, index);
}

int CDialogBase::GetProgram() const {
  return Selection(m_programList);
}

void CDialogBase::PopulateBanks() {
  Populate(m_bankList, "Bank %d", kBankCount);
}

void CDialogBase::PopulatePrograms() {
  Populate(m_programList, "Program %d", kProgramCount);
}

wxString CDialogBase::WithExtension(const wxString& name) const {
  return Connection::WithExtension(name, m_extension);
}

bool CDialogBase::BrowseForFile(EBrowse kind, const wxString& message) {
  // No overwrite prompt of the chooser's own: the question below covers the
  // name as typed and the name with the extension added, and asking in both
  // places would ask twice for the same file.
  const long style = kind == kBrowseSave ? wxFD_SAVE | wxFD_CHANGE_DIR
                                         : wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_CHANGE_DIR;
  // With index 2 selected, a save proposes "Bank 3" plus the extension.
  const wxString name =
      WithExtension(kind == kBrowseSave ? wxString::Format("Bank %d", GetBank() + 1) : wxString());
  const wxString filter =
      wxString::Format("%s (*.%s)|*.%s", m_fileTypeDescription, m_extension, m_extension);
  for (;;) {
    wxFileDialog chooser(nullptr, message, m_path, name, filter, style, wxDefaultPosition,
                         wxDefaultSize, "filedlg");
    // Reset on each round, so consent given for an earlier file cannot carry over to the next one.
    m_replace = false;
    if (chooser.ShowModal() != wxID_OK) {
      // Giving up also drops a file chosen earlier; the call is virtual, so an overriding dialog
      // updates what it shows.
      SetFile(wxString());
      return false;
    }
    wxString chosen = chooser.GetPath();
    if (kind == kBrowseSave) {
      // Must precede the existence check: the name as typed may be free while the name with the
      // extension is taken.
      chosen = WithExtension(chosen);
      if (Connection::ReplacesAFile(chosen)) {
        if (!AskToReplace(chosen)) {
          continue;
        }
        // The answer goes with the file to Get Bank, which replaces only
        // with it.
        m_replace = true;
      }
    }
    SetFile(chosen);
    m_path = wxFileName(chosen).GetPath(wxPATH_GET_VOLUME);
    return true;
  }
}

bool CDialogBase::AskToReplace(const wxString& file) {
  const wxString question = Connection::AlreadyExistsText(file) + " Do you want to replace it?";
  // wxMessageBox answers wxYES, not the wxID_YES that a message dialog's ShowModal returns.
  return wxMessageBox(question, "File Exists", wxYES_NO | wxICON_QUESTION, nullptr) == wxYES;
}

void CDialogBase::FinishCreate(wxDialog& dialog, const wxString& caption) {
  // A dialog whose resource failed to load has no native window to take a title.
  if (!caption.empty() && dialog.GetHandle()) {
    dialog.SetTitle(caption);
  }
  if (wxSizer* sizer = dialog.GetSizer()) {
    // Fits the dialog to its contents and makes that its smallest size, so the bank list must have
    // been widened before.
    sizer->SetSizeHints(&dialog);
  }
  dialog.Centre(wxBOTH);
}

void CDialogBase::LoadControls(wxDialog& dialog, wxWindow* parent, const char* resource,
                               const char* actionButton) {
  if (!wxXmlResource::Get()->LoadDialog(&dialog, parent, resource)) {
    wxLogError("Missing wxXmlResource::Get()->Load() in OnInit()?");
    return;
  }
  m_programList = XRCCTRL(dialog, "ID_COMBOBOX_PROGRAM", wxComboBox);
  m_bankList = XRCCTRL(dialog, "ID_COMBOBOX_BANK", wxComboBox);
  m_actionButton = dynamic_cast<wxButton*>(dialog.FindWindow(XRCID(actionButton)));
  m_programLabel = XRCCTRL(dialog, "ID_STATIC_PROGRAM", wxStaticText);
  // Escape then presses the dialog's own Cancel button, which ends the run with 1.
  dialog.SetEscapeId(XRCID("ID_BUTTON_CANCEL"));

  if (m_bankList) {
    wxSize size = m_bankList->GetSize();
    size.x += 60;
    // The minimum is raised too, or the sizer could shrink the list again at the next layout.
    m_bankList->SetMinSize(size);
    m_bankList->SetSize(size);
    if (wxSizer* sizer = m_bankList->GetContainingSizer()) {
      sizer->Layout();
    }
  }
  PopulateBanks();
  PopulatePrograms();
}
