/*
 * Shows one bank in a panel with a heading, buttons and a list, and moves banks and programs
 * between it, bank files and the drum. Adopt replaces the bank as a whole, and a file is loaded
 * into a new bank first, so a failed load leaves the one on show as it was. Drum runs go through
 * the host with a work file: the view starts the run, returns, and goes on in a callback.
 * m_fetching allows one fetch at a time, while m_generation and m_changedWhileFetching tell the
 * callback what happened to the bank meanwhile.
 */
#include "ui/BankView.h"

#include <wx/button.h>
#include <wx/choicdlg.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

#include "connection/BankFile.h"
#include "library/History.h"
#include "transfer/FileTexts.h"
#include "ui/BankList.h"
#include "ui/DialogBase.h"
#include "ui/DlgProgramLocation.h"
#include "ui/ILibraryHost.h"
#include "ui/ProgramDataObject.h"
#include "ui/ProgramDropTarget.h"

namespace {

const char kNewBank[] = "New bank";

wxString BankName(unsigned bank) {
  return wxString::Format("Bank %u", bank + 1);
}

// A work file and its folder.
void RemoveWorkFile(const wxString& file) {
  // The file goes first: Rmdir without flags removes only an empty folder.
  wxRemoveFile(file);
  wxFileName::Rmdir(wxFileName(file).GetPath());
}

wxString Filter() {
  return wxString::Format("%s (*.%s)|*.%s", Connection::kBankFileType, Connection::kBankExtension,
                          Connection::kBankExtension);
}

}  // namespace

CBankView::CBankView(wxWindow* parent, int index, const wxString& side, Library::CHistory& history,
                     Library::CLabelStore* labels, ILibraryHost& host, IProgramDrop& drop,
                     const wxString& workFolder)
    : wxPanel(parent, wxID_ANY),
      m_index(index),
      m_side(side),
      m_history(history),
      m_host(host),
      m_workFolder(workFolder),
      m_bank(std::make_unique<Library::CBank>()),
      m_model(*m_bank, labels),
      m_name(kNewBank) {
  m_bank->AddObserver(*this);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  // "Xg" has a tall letter and a descender and is there to be measured for the height below;
  // UpdateHeading puts in the real text at the end of the constructor.
  m_heading = new wxStaticText(this, wxID_ANY, "Xg", wxDefaultPosition, wxDefaultSize,
                               wxST_ELLIPSIZE_MIDDLE);
  m_heading->SetFont(m_heading->GetFont().Bold());
  // A long file name is shortened in the middle, not the window widened.
  m_heading->SetMinSize(wxSize(FromDIP(40), m_heading->GetBestSize().y));
  sizer->Add(m_heading, wxSizerFlags().Expand().Border(wxBOTTOM, FromDIP(4)));

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  const auto addButton = [&](const wxString& label, const wxString& tip,
                             void (CBankView::*handler)(wxCommandEvent&)) {
    auto* button = new wxButton(this, wxID_ANY, label);
    button->SetToolTip(tip);
    button->Bind(wxEVT_BUTTON, handler, this);
    buttons->Add(button, wxSizerFlags().Border(wxRIGHT, FromDIP(4)));
    return button;
  };
  addButton("Open...", "Show the programs of a bank file (Ctrl+O)", &CBankView::OnOpen);
  m_buttonGet = addButton("Get Bank...", "Get a bank from the drum and show its programs (Ctrl+G)",
                          &CBankView::OnGet);
  m_buttonGet->Bind(wxEVT_UPDATE_UI, &CBankView::OnUpdateGet, this);
  wxButton* save =
      addButton("Save As...", "Save this bank as a bank file (Ctrl+Shift+S)", &CBankView::OnSaveAs);
  save->Bind(wxEVT_UPDATE_UI, &CBankView::OnUpdateSave, this);
  sizer->Add(buttons, wxSizerFlags().Border(wxBOTTOM, FromDIP(4)));

  m_list = new CBankList(this, wxID_ANY, m_model);
  m_list->SetName(side + " bank");
  // SetDropTarget makes the list the owner of the target; the view just keeps a pointer to it.
  m_dropTarget = new CProgramDropTarget(*m_list, index, drop);
  m_list->SetDropTarget(m_dropTarget);
  m_list->Bind(wxEVT_LIST_BEGIN_DRAG, &CBankView::OnBeginDrag, this);
  m_list->Bind(wxEVT_SET_FOCUS, &CBankView::OnFocus, this);
  m_list->Bind(wxEVT_LIST_ITEM_SELECTED, &CBankView::OnSelected, this);
  sizer->Add(m_list, wxSizerFlags(1).Expand());
  SetSizer(sizer);
  UpdateHeading();
}

CBankView::~CBankView() {
  // History and observer let go while the bank still exists; m_bank is destroyed after this body.
  m_history.Forget(*m_bank);
  m_bank->RemoveObserver(*this);
}

wxString CBankView::GetHeading() const {
  wxString heading = m_name;
  if (m_bank->IsModified()) {
    heading += " (changed)";
  }
  return heading;
}

long CBankView::GetSelection() const {
  return m_list->GetSelectedRow();
}

void CBankView::Select(unsigned location) {
  m_list->SelectRow(static_cast<long>(location));
}

// Asks nothing about unsaved changes; that is done before, through MayDiscard. The order matters:
// history and observer let go of the old bank before the assignment destroys it, and the model,
// which holds a plain pointer, is moved to the new bank before the list paints again. The new
// generation makes a program still on its way to the old bank be dropped on arrival.
void CBankView::Adopt(std::unique_ptr<Library::CBank> bank, const wxString& name) {
  m_history.Forget(*m_bank);
  m_bank->RemoveObserver(*this);
  m_bank = std::move(bank);
  m_bank->AddObserver(*this);
  m_model.SetBank(*m_bank);
  ++m_generation;
  m_name = name;
  m_list->RefreshAll();
  UpdateHeading();
}

bool CBankView::OpenFile(const wxString& file) {
  auto bank = std::make_unique<Library::CBank>();
  if (!bank->Load(file)) {
    ShowError("Open Bank", bank->GetErrorString());
    return false;
  }
  // Set before Adopt, whose UpdateHeading reads it for the tool tip.
  m_fromDrum = false;
  m_folder = wxFileName(file).GetPath();
  Adopt(std::move(bank), wxFileName(file).GetFullName());
  return true;
}

void CBankView::NewBank() {
  m_fromDrum = false;
  Adopt(std::make_unique<Library::CBank>(), kNewBank);
}

bool CBankView::SaveFile(const wxString& chosen, bool replace) {
  const wxString file = Connection::WithBankExtension(chosen);
  // Name and folder change only after the file is written, so a failed save leaves the heading and
  // the next chooser's folder alone.
  if (!m_bank->Save(file, replace)) {
    ShowError("Save Bank", m_bank->GetErrorString());
    return false;
  }
  m_fromDrum = false;
  m_folder = wxFileName(file).GetPath();
  m_name = wxFileName(file).GetFullName();
  UpdateHeading();
  Report("Saved the " + m_side + " bank as " + m_name);
  return true;
}

// True means that the run was started, not that the bank is here. Until OnFetched the old bank
// stays on show and can be changed.
bool CBankView::FetchFromDrum(unsigned bank) {
  if (m_fetching || !m_host.ILibraryHost_CanFetch()) {
    return false;
  }
  const wxString file = WorkFile(BankName(bank));
  // The callback may come after the view is gone: the weak reference turns null when the window is
  // destroyed, and nothing is done then.
  wxWeakRef<CBankView> self(this);
  // Set before the host is called, so that a callback run from inside that call finds its state
  // ready and what it clears stays cleared. A refused run takes it back.
  m_fetching = true;
  m_changedWhileFetching = false;
  if (!m_host.ILibraryHost_FetchBank(bank, file, [self, file, bank] {
        if (self) {
          self->OnFetched(file, bank);
        }
      })) {
    m_fetching = false;
    return false;
  }
  return true;
}

// View 1 on its third run gets the folder "view 1-3". The folder is made here, open to its owner
// only; the file is left for the run or for SendProgram to write.
wxString CBankView::WorkFile(const wxString& name) {
  // A folder of its own for each run, so that the file keeps the plain name
  // the main window's status line says it was saved as.
  const wxString folder = m_workFolder + wxFileName::GetPathSeparator() +
                          wxString::Format("view %d-%u", m_index, ++m_fetchCount);
  wxFileName::Mkdir(folder, 0700);
  return folder + wxFileName::GetPathSeparator() + name + "." + Connection::kBankExtension;
}

bool CBankView::FetchProgram(unsigned bank, unsigned location, unsigned row) {
  if (m_fetching || row >= Library::CBank::kLocations || !m_host.ILibraryHost_CanFetch()) {
    return false;
  }
  const wxString file = WorkFile(BankName(bank) + wxString::Format(" location %u", location + 1));
  wxWeakRef<CBankView> self(this);
  // Compared on arrival: if another bank has been adopted by then, row would point into a bank the
  // user did not choose.
  const unsigned generation = m_generation;
  m_fetching = true;
  if (!m_host.ILibraryHost_FetchProgram(
          bank, location, file, [self, file, bank, location, row, generation] {
            if (self) {
              self->OnProgramFetched(file, row, generation);
              self->ReportFetched(bank, location, row);
            }
          })) {
    m_fetching = false;
    return false;
  }
  Report(wxString::Format("Getting program %u of bank %u into location %u of %s...", location + 1,
                          bank + 1, row + 1, m_name));
  return true;
}

void CBankView::OnProgramFetched(const wxString& file, unsigned row, unsigned generation) {
  m_fetching = false;
  m_fetchedProgram = false;
  // A run that failed wrote nothing; the main window has said why.
  if (!wxFileName::FileExists(file)) {
    return;
  }
  Library::CBank fetched;
  const bool loaded = fetched.Load(file);
  // Removed as soon as it is read, whether or not the load worked; from here on only fetched is
  // used.
  RemoveWorkFile(file);
  if (!loaded) {
    ShowError("Get Program", fetched.GetErrorString());
    return;
  }
  if (generation != m_generation) {
    return;
  }
  // Takes the first program found, wherever it sits in the file, and puts it at row: one at
  // location 7 of the file can land in row 2. A file without a program changes nothing and is
  // reported as not got.
  for (unsigned location = 0; location < Library::CBank::kLocations; ++location) {
    if (fetched.Get(location)) {
      m_history.Replace(*m_bank, row, fetched.Get(location));
      Select(row);
      m_fetchedProgram = true;
      return;
    }
  }
}

void CBankView::Report(const wxString& text) const {
  if (m_status) {
    m_status(text);
  }
}

void CBankView::ReportFetched(unsigned bank, unsigned location, unsigned row) const {
  // A run that failed has said why in an error box.
  Report(m_fetchedProgram ? wxString::Format("Program %u of bank %u is now in location %u of %s",
                                             location + 1, bank + 1, row + 1, m_name)
                          : wxString::Format("Program %u of bank %u was not got", location + 1,
                                             bank + 1));
}

bool CBankView::SendProgram(unsigned row, unsigned bank, unsigned location, bool safetyCopy) {
  if (row >= Library::CBank::kLocations) {
    return false;
  }
  const Library::ProgramPtr program = m_bank->Get(row);
  if (!program || !m_host.ILibraryHost_CanFetch()) {
    return false;
  }
  // The program alone, in a bank file as Send Program reads one.
  Library::CBank one(m_bank->GetBankCode());
  // The program keeps its row in the bank of one, and the host is given the same row below.
  one.Set(row, program);
  const wxString file = WorkFile("Program");
  if (!one.Save(file, false)) {
    ShowError("Send Program", one.GetErrorString());
    return false;
  }
  // The callback captures the file name and not the view, so the work file is removed even if the
  // view is gone by then.
  if (!m_host.ILibraryHost_SendProgram(file, row, bank, location, safetyCopy,
                                       [file] { RemoveWorkFile(file); })) {
    RemoveWorkFile(file);
    return false;
  }
  Report(wxString::Format("Sending location %u of %s to program %u of bank %u...", row + 1, m_name,
                          location + 1, bank + 1));
  return true;
}

bool CBankView::ChooseAndFetchProgram() {
  const long row = GetSelection();
  if (row < 0) {
    return false;
  }
  CDlgProgramLocation dialog(
      this, CDlgProgramLocation::kGet,
      wxString::Format("Get a program from the drum into location %ld of the %s bank.", row + 1,
                       m_side),
      m_drumBank, m_drumLocation);
  if (dialog.ShowModal() != wxID_OK) {
    return false;
  }
  // Kept for the next get or send, whose dialog opens with them.
  m_drumBank = dialog.GetBank();
  m_drumLocation = dialog.GetLocation();
  return FetchProgram(m_drumBank, m_drumLocation, static_cast<unsigned>(row));
}

bool CBankView::ChooseAndSendProgram() {
  const long row = GetSelection();
  if (row < 0 || !m_bank->Get(static_cast<unsigned>(row))) {
    return false;
  }
  CDlgProgramLocation dialog(this, CDlgProgramLocation::kSend,
                             wxString::Format("Send the program at location %ld of the %s bank "
                                              "to the drum.\nWhat the location holds is replaced.",
                                              row + 1, m_side),
                             m_drumBank, m_drumLocation);
  if (dialog.ShowModal() != wxID_OK) {
    return false;
  }
  m_drumBank = dialog.GetBank();
  m_drumLocation = dialog.GetLocation();
  return SendProgram(static_cast<unsigned>(row), m_drumBank, m_drumLocation,
                     dialog.GetSafetyCopy());
}

void CBankView::OnFetched(const wxString& file, unsigned bank) {
  m_fetching = false;
  // A run that failed or was cancelled wrote nothing; the main window has
  // said why.
  if (!wxFileName::FileExists(file)) {
    return;
  }
  auto fetched = std::make_unique<Library::CBank>();
  if (!fetched->Load(file)) {
    ShowError("Get Bank", fetched->GetErrorString());
    return;
  }
  // The changes there were when the user asked for the bank were asked
  // about then; those made while it was on its way are not lost unasked,
  // nor is the bank just fetched thrown away.
  if (m_changedWhileFetching && !MayDiscard(false)) {
    return;
  }
  m_fromDrum = true;
  Adopt(std::move(fetched), BankName(bank) + " from the drum");
}

// True when the bank may go: it has no changes, was saved, or the user chose Discard. With
// mayCancel, Cancel or a save given up returns false and the caller stops. Without it, closing the
// question or giving up the save asks again until the bank is saved or discarded.
bool CBankView::MayDiscard(bool mayCancel) {
  while (m_bank->IsModified()) {
    wxMessageDialog question(
        this,
        "The " + m_side + " bank (" + m_name + ") has changes that are not saved. Save them first?",
        "Library", wxYES_NO | (mayCancel ? wxCANCEL : 0) | wxYES_DEFAULT | wxICON_QUESTION);
    if (mayCancel) {
      question.SetYesNoCancelLabels("Save...", "Discard", "Cancel");
    } else {
      question.SetYesNoLabels("Save...", "Discard");
    }
    switch (question.ShowModal()) {
      case wxID_YES:
        if (ChooseAndSave()) {
          return true;
        }
        // A save given up asks again where the bank goes in any case.
        if (mayCancel) {
          return false;
        }
        break;
      case wxID_NO:
        return true;
      default:
        if (mayCancel) {
          return false;
        }
        break;
    }
  }
  return true;
}

bool CBankView::ChooseAndOpen() {
  if (!MayDiscard()) {
    return false;
  }
  wxFileDialog chooser(this, "Open bank file", m_folder, wxString(), Filter(),
                       wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  if (chooser.ShowModal() != wxID_OK) {
    return false;
  }
  return OpenFile(chooser.GetPath());
}

bool CBankView::ChooseAndSave() {
  if (m_bank->IsEmpty()) {
    ShowError("Save Bank", "The bank holds no program: there is nothing to save.");
    return false;
  }
  // Get Bank's rules: the bank extension added, a file that is there
  // replaced only when the user agrees, No shows the chooser again.
  wxString name = m_name == kNewBank ? wxString("New Bank") : m_name;
  // A drum bank is named like "Bank 3 from the drum"; its first two words, "Bank 3", make the file
  // name.
  if (m_fromDrum) {
    name = m_name.BeforeFirst(' ') + " " + m_name.AfterFirst(' ').BeforeFirst(' ');
  }
  // GetName drops an extension already there, so "Kit.old" is offered as "Kit" with the bank
  // extension.
  name = Connection::WithBankExtension(wxFileName(name).GetName());
  for (;;) {
    wxFileDialog chooser(this, "Save bank as...", m_folder, name, Filter(), wxFD_SAVE);
    if (chooser.ShowModal() != wxID_OK) {
      return false;
    }
    // The extension is added before the check, so that the question is about the file SaveFile
    // will write.
    const wxString chosen = Connection::WithBankExtension(chooser.GetPath());
    bool replace = false;
    if (Connection::ReplacesAFile(chosen)) {
      if (!CDialogBase::AskToReplace(chosen)) {
        continue;
      }
      replace = true;
    }
    return SaveFile(chosen, replace);
  }
}

bool CBankView::ChooseAndFetch() {
  if (!MayDiscard()) {
    return false;
  }
  wxArrayString banks;
  // Listed as Bank 1 to Bank 8 but counted from 0: choosing "Bank 3" asks the host for bank 2.
  for (unsigned bank = 0; bank < 8; ++bank) {
    banks.Add(BankName(bank));
  }
  wxSingleChoiceDialog choice(this, "The bank to get from the drum:", "Get from Drum", banks);
  if (choice.ShowModal() != wxID_OK) {
    return false;
  }
  return FetchFromDrum(static_cast<unsigned>(choice.GetSelection()));
}

void CBankView::RefreshLabels() {
  m_list->RefreshAll();
}

void CBankView::Bank_OnChanged(const Library::CBank&, unsigned location) {
  if (m_fetching) {
    m_changedWhileFetching = true;
  }
  // A location is also the index of its row, so a change to one repaints that row alone.
  if (location == Library::CBank::kAllLocations) {
    m_list->RefreshAll();
  } else {
    m_list->RefreshItem(static_cast<long>(location));
  }
  UpdateHeading();
}

void CBankView::UpdateHeading() {
  m_heading->SetLabel(GetHeading());
  // A drum bank was loaded from a work file; the tip shows its name and not that path.
  m_heading->SetToolTip(m_bank->GetFile().empty() || m_fromDrum ? m_name : m_bank->GetFile());
}

void CBankView::ShowError(const wxString& caption, const wxString& text) {
  wxMessageBox(text, caption, wxOK | wxICON_ERROR, this);
}

void CBankView::OnOpen(wxCommandEvent&) {
  ChooseAndOpen();
}

void CBankView::OnGet(wxCommandEvent&) {
  ChooseAndFetch();
}

void CBankView::OnNew(wxCommandEvent&) {
  if (MayDiscard()) {
    NewBank();
  }
}

void CBankView::OnSaveAs(wxCommandEvent&) {
  ChooseAndSave();
}

void CBankView::OnUpdateGet(wxUpdateUIEvent& event) {
  // Bank and program fetches both set m_fetching, so the button is off during either.
  event.Enable(!m_fetching && m_host.ILibraryHost_CanFetch());
}

void CBankView::OnUpdateSave(wxUpdateUIEvent& event) {
  event.Enable(!m_bank->IsEmpty());
}

void CBankView::OnBeginDrag(wxListEvent& event) {
  const long row = event.GetIndex();
  if (row < 0 || !m_bank->Get(static_cast<unsigned>(row))) {
    return;
  }
  // The data names the view and the row, not the program. DoDragDrop returns only when the drag is
  // over, so data and source can live on the stack.
  CProgramDataObject data(m_index, static_cast<unsigned>(row));
  wxDropSource source(data, m_list);
  source.DoDragDrop(wxDrag_AllowMove);
}

// Focus and a selected row both report this view's index, if a callback is set; Skip lets the list
// handle the event as well.
void CBankView::OnFocus(wxFocusEvent& event) {
  if (m_onActivate) {
    m_onActivate(m_index);
  }
  event.Skip();
}

void CBankView::OnSelected(wxListEvent& event) {
  if (m_onActivate) {
    m_onActivate(m_index);
  }
  event.Skip();
}
