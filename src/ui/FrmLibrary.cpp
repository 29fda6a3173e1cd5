/*
 * Runs a window with two bank views side by side over one shared undo history and one label store.
 * The views report back which of them is active, and menu items and buttons act on that view
 * through m_active. Changes of a bank's programs made here go through the history, which gives a
 * result code; the frame turns the outcome into a text on the status line. Loading, saving and
 * drum runs are left to the view, while the host says whether the drum can be used and which file
 * was fetched last. Closing goes through one handler that asks both views about unsaved changes
 * first.
 */
#include "ui/FrmLibrary.h"

#include <algorithm>

#include <wx/accel.h>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/filefn.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>

#include "ivra/filesystem/TempDir.h"
#include "library/LabelStore.h"
#include "ui/BankList.h"
#include "ui/BankView.h"
#include "ui/ILibraryHost.h"
#include "ui/TextFit.h"

namespace {

const char kTitle[] = "Library";
// Indexed by view number, so the order must match the order in which the views are laid out from
// left to right.
const char* const kSides[CFrmLibrary::kViews] = {"left", "right"};

// Starting above wxID_HIGHEST keeps these apart from the stock ids used beside them. A button and
// its menu item share one id, so that one update handler enables or disables both.
enum {
  kIdClear = wxID_HIGHEST + 1,
  kIdLabel,
  kIdOpenLastFetched,
  kIdOpen,
  kIdGet,
  kIdNew,
  kIdSaveAs,
  kIdGetProgram,
  kIdSendProgram,
};

// Takes a 0-based location and shows it 1-based: 0 on side "left" gives "location 1 of the left
// bank".
wxString Where(const wxString& side, unsigned location) {
  return wxString::Format("location %u of the %s bank", location + 1, side);
}

}  // namespace

CFrmLibrary::CFrmLibrary(wxWindow* parent, ILibraryHost& host, const wxString& labelsPath)
    : wxFrame(parent, wxID_ANY, kTitle, wxDefaultPosition, wxDefaultSize,
              wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT),
      m_host(host),
      m_labels(std::make_unique<Library::CLabelStore>()),
      m_workFolder(std::make_unique<CTempDir>()) {
  SetName("Library");
  // Without the library the window still works: labels show as none, and
  // setting one says why it cannot be kept.
  if (!m_labels->Open(labelsPath.empty() ? Library::CLabelStore::GetDefaultPath() : labelsPath,
                      Library::CLabelStore::EAccess::kReadWrite)) {
    // The status line control does not exist yet, so the reason waits in m_status until ShowStatus
    // is called further down, where it takes the place of the drag hint.
    m_status = m_labels->GetErrorString();
  }

  auto* file = new wxMenu;
  file->Append(kIdOpen, "&Open Bank File...\tCtrl+O", "Show the programs of a bank file");
  file->Append(kIdOpenLastFetched, "Open &Last Fetched Bank\tCtrl+Shift+O",
               "Show the bank the main window's Get Bank saved last");
  file->Append(kIdNew, "&New Bank\tCtrl+N", "Start an empty bank");
  file->Append(kIdSaveAs, "Save Bank &As...\tCtrl+Shift+S", "Save the bank as a bank file");
  file->AppendSeparator();
  file->Append(wxID_CLOSE, "&Close\tCtrl+W", "Close the Library window");
  auto* edit = new wxMenu;
  edit->Append(wxID_UNDO, "&Undo\tCtrl+Z", "Take back the last change of either bank");
  edit->Append(wxID_REDO, "&Redo\tCtrl+Y", "Do again what was taken back");
  edit->AppendSeparator();
  edit->Append(kIdLabel, "&Label...\tF2", "Name the selected program");
  edit->Append(kIdClear, "&Clear Location\tDel", "Empty the selected location");
  auto* drum = new wxMenu;
  drum->Append(kIdGet, "Get &Bank from Drum...\tCtrl+G", "Get a bank from the drum and show it");
  drum->Append(kIdGetProgram, "&Get Program from Drum...\tCtrl+Shift+G",
               "Get one location of the drum into the selected location");
  drum->Append(kIdSendProgram, "&Send Program to Drum...\tCtrl+Shift+P",
               "Send the selected program to one location of the drum");
  auto* menuBar = new wxMenuBar;
  menuBar->Append(file, "&File");
  menuBar->Append(edit, "&Edit");
  menuBar->Append(drum, "&Drum");
  SetMenuBar(menuBar);
  // Redo's second shortcut, as other programs have it.
  wxAcceleratorEntry redo(wxACCEL_CTRL | wxACCEL_SHIFT, 'Z', wxID_REDO);
  // The other shortcuts come from the menu labels after the tab character. This entry sends the
  // same wxID_REDO command, so it ends in OnRedo like the menu item.
  SetAcceleratorTable(wxAcceleratorTable(1, &redo));

  auto* panel = new wxPanel(this);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  auto* views = new wxBoxSizer(wxHORIZONTAL);
  // Without a work folder the views get an empty path and the window still opens.
  const wxString folder = m_workFolder->IsOk() ? m_workFolder->GetDir() : wxString();
  for (int index = 0; index < kViews; ++index) {
    m_views[static_cast<size_t>(index)] =
        new CBankView(panel, index, kSides[index], m_history, m_labels.get(), host, *this, folder);
    // This keeps m_active in step with the list the user last worked in; every command of the
    // frame depends on it.
    m_views[static_cast<size_t>(index)]->SetOnActivate([this](int view) { m_active = view; });
    m_views[static_cast<size_t>(index)]->SetStatusSink(
        [this](const wxString& text) { ShowStatus(text); });
    views->Add(m_views[static_cast<size_t>(index)],
               wxSizerFlags(1).Expand().Border(wxALL, FromDIP(6)));
  }
  sizer->Add(views, wxSizerFlags(1).Expand());

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  const auto addButton = [&](int id, const wxString& label, const wxString& tip) {
    auto* button = new wxButton(panel, id, label);
    button->SetToolTip(tip);
    buttons->Add(button, wxSizerFlags().Border(wxRIGHT, FromDIP(4)));
  };
  addButton(kIdLabel, "Label...", "Name the selected program (F2)");
  addButton(kIdClear, "Clear", "Empty the selected location (Delete)");
  buttons->AddStretchSpacer();
  addButton(kIdGetProgram, "Get Program...",
            "Get one location of the drum into the selected location (Ctrl+Shift+G)");
  addButton(kIdSendProgram, "Send Program...",
            "Send the selected program to one location of the drum (Ctrl+Shift+P)");
  sizer->Add(buttons, wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(6)));
  // The status line: what the last step did, or why it did nothing; a text
  // too long for it is shortened, whole in its tool tip.
  m_statusLine =
      new wxStaticText(panel, wxID_ANY, "Xg", wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE);
  m_statusLine->SetName("status_line");
  m_statusLine->SetMinSize(wxSize(FromDIP(100), m_statusLine->GetBestSize().y));
  // The shortened text depends on the width, so it is worked out again from the full m_status at
  // each resize. Skip lets the control's own size handling run as well.
  m_statusLine->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
    FitStatus();
    event.Skip();
  });
  sizer->Add(m_statusLine, wxSizerFlags().Expand().Border(wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(6)));
  panel->SetSizer(sizer);
  ShowStatus(m_status.empty() ? wxString("Drag a program onto a location: to the other bank to "
                                         "copy it, within its bank to move it")
                              : m_status);

  // Command events travel up from the buttons through the panel to the frame, so menu and button
  // can be bound here to the same handler.
  Bind(wxEVT_MENU, &CFrmLibrary::OnClear, this, kIdClear);
  Bind(wxEVT_BUTTON, &CFrmLibrary::OnClear, this, kIdClear);
  Bind(wxEVT_MENU, &CFrmLibrary::OnLabel, this, kIdLabel);
  Bind(wxEVT_BUTTON, &CFrmLibrary::OnLabel, this, kIdLabel);
  Bind(wxEVT_MENU, &CFrmLibrary::OnUndo, this, wxID_UNDO);
  Bind(wxEVT_BUTTON, &CFrmLibrary::OnUndo, this, wxID_UNDO);
  Bind(wxEVT_MENU, &CFrmLibrary::OnRedo, this, wxID_REDO);
  Bind(wxEVT_BUTTON, &CFrmLibrary::OnRedo, this, wxID_REDO);
  Bind(wxEVT_MENU, &CFrmLibrary::OnOpenLastFetched, this, kIdOpenLastFetched);
  Bind(wxEVT_MENU, &CFrmLibrary::OnOpen, this, kIdOpen);
  Bind(wxEVT_MENU, &CFrmLibrary::OnGet, this, kIdGet);
  Bind(wxEVT_MENU, &CFrmLibrary::OnNew, this, kIdNew);
  Bind(wxEVT_MENU, &CFrmLibrary::OnSaveAs, this, kIdSaveAs);
  Bind(wxEVT_MENU, &CFrmLibrary::OnCloseCommand, this, wxID_CLOSE);
  for (int id : {kIdGetProgram, kIdSendProgram}) {
    Bind(wxEVT_MENU, &CFrmLibrary::OnProgramRun, this, id);
    Bind(wxEVT_BUTTON, &CFrmLibrary::OnProgramRun, this, id);
    Bind(wxEVT_UPDATE_UI, &CFrmLibrary::OnUpdateProgramRun, this, id);
  }
  Bind(wxEVT_UPDATE_UI, &CFrmLibrary::OnUpdateUndo, this, wxID_UNDO);
  Bind(wxEVT_UPDATE_UI, &CFrmLibrary::OnUpdateRedo, this, wxID_REDO);
  Bind(wxEVT_UPDATE_UI, &CFrmLibrary::OnUpdateSelected, this, kIdClear);
  Bind(wxEVT_UPDATE_UI, &CFrmLibrary::OnUpdateSelected, this, kIdLabel);
  Bind(wxEVT_UPDATE_UI, &CFrmLibrary::OnUpdateLastFetched, this, kIdOpenLastFetched);
  Bind(wxEVT_UPDATE_UI, &CFrmLibrary::OnUpdateLastFetched, this, kIdGet);
  Bind(wxEVT_CLOSE_WINDOW, &CFrmLibrary::OnClose, this);

  // The least size shows each list with a short label column and a few
  // rows; the first size adds room for longer labels and twenty rows, as
  // far as the display has room for it.
  for (CBankView* view : m_views) {
    // These minimum sizes must be set before SetSizeHints, which derives the window's least size
    // from them.
    view->GetList().SetMinSize(
        wxSize(view->GetList().GetFixedColumnsWidth() + FromDIP(40), FromDIP(150)));
  }
  sizer->SetSizeHints(this);
  const wxSize least = GetSize();
  const wxRect area = wxDisplay(this).GetClientArea();
  const wxSize wanted(least.x + 2 * FromDIP(140), least.y + FromDIP(300));
  // The wanted size is cut to nine tenths of the display, but never goes below the least size.
  // With a least width of 700 and a wanted width of 980, an area 1000 wide gives 900; an area 700
  // wide gives 630, which is raised back to 700.
  SetSize(std::max(least.x, std::min(wanted.x, area.width * 9 / 10)),
          std::max(least.y, std::min(wanted.y, area.height * 9 / 10)));
  if (parent) {
    CentreOnParent();
  }
  // The bank the main window fetched last, when there is one.
  const wxString last = m_host.ILibraryHost_GetLastFetched();
  if (!last.empty() && wxFileExists(last)) {
    // The left view was only just built and holds no work of the user, so MayDiscard is not asked
    // before its bank is replaced.
    m_views[0]->OpenFile(last);
  }
}

// Members are destroyed before the base class gets to delete the child windows, and the views hold
// references to members of this frame. Deleting the children here puts the two in the right order.
CFrmLibrary::~CFrmLibrary() {
  // The views go while the history and the labels they use are still here.
  DestroyChildren();
}

// An index out of range is ignored, so m_active can be used as an index without a check.
void CFrmLibrary::SetActiveView(int index) {
  if (index >= 0 && index < kViews) {
    m_active = index;
  }
}

// Both view numbers are checked before they index the views and the side names. Source and target
// may be the same view, in which case the history gets the same bank twice. A drop that is not
// done leaves its reason on the status line, and the selection and the active view stay as they
// were.
bool CFrmLibrary::IProgramDrop_OnDrop(const CProgramDataObject::SRef& from, int view,
                                      unsigned location) {
  if (from.view < 0 || from.view >= kViews || view < 0 || view >= kViews) {
    return false;
  }
  CBankView& source = GetView(from.view);
  CBankView& target = GetView(view);
  const Library::CHistory::EResult result =
      m_history.Drop(source.GetBank(), from.location, target.GetBank(), location);
  if (result != Library::CHistory::kDone) {
    ShowResult(result);
    return false;
  }
  // The step just done is now the newest in the history, so its undo name describes this drop.
  wxString what = m_history.GetUndoName();
  ShowStatus(what + ": " + Where(kSides[from.view], from.location) + " to " +
             Where(kSides[view], location));
  // The target becomes the active view with the dropped program selected, so a following Label or
  // Clear acts on it.
  SetActiveView(view);
  target.Select(location);
  return true;
}

// Works on the selected row of the active view. No selection returns false without a message; a
// refusal by the history also returns false, but shows its reason on the status line.
bool CFrmLibrary::ClearSelected() {
  CBankView& view = GetView(m_active);
  const long row = view.GetSelection();
  if (row < 0) {
    return false;
  }
  const Library::CHistory::EResult result =
      m_history.Clear(view.GetBank(), static_cast<unsigned>(row));
  if (result != Library::CHistory::kDone) {
    ShowResult(result);
    return false;
  }
  ShowStatus("Cleared " + Where(kSides[m_active], static_cast<unsigned>(row)));
  return true;
}

// The label is stored under the program's hash, not under its location, so it stays with the
// program when that is moved or copied. The text is checked before the store is touched, and
// either failure shows an error box and returns false. No step is added to the history here.
bool CFrmLibrary::SetProgramLabel(int index, unsigned location, const wxString& label) {
  if (index < 0 || index >= kViews) {
    return false;
  }
  const Library::ProgramPtr program = GetView(index).GetBank().Get(location);
  if (!program) {
    return false;
  }
  wxString why;
  if (!Library::CLabelStore::CheckLabel(label, &why)) {
    wxMessageBox(why, "Label", wxOK | wxICON_ERROR, this);
    return false;
  }
  if (!m_labels->SetLabel(program->GetHash(), label)) {
    wxMessageBox(m_labels->GetErrorString(), "Label", wxOK | wxICON_ERROR, this);
    return false;
  }
  // The label shows wherever the program is.
  for (CBankView* view : m_views) {
    view->RefreshLabels();
  }
  // The message uses the tidied text; when nothing is left of it, the label is reported as
  // removed.
  const wxString tidy = Library::CLabelStore::Tidy(label);
  ShowStatus(tidy.empty() ? "Label of program " + program->GetFingerprint() + " removed"
                          : "Program " + program->GetFingerprint() + " labelled \"" + tidy + "\"");
  return true;
}

void CFrmLibrary::AskLabel() {
  CBankView& view = GetView(m_active);
  const long row = view.GetSelection();
  if (row < 0 || !view.GetBank().Get(static_cast<unsigned>(row))) {
    return;
  }
  const unsigned location = static_cast<unsigned>(row);
  wxString label = view.GetModel().GetText(location, CBankListModel::kColumnLabel);
  // A refused label brings the dialog up again with the text just typed, so the user can correct
  // it instead of starting over. The loop ends when a label is accepted or the dialog is
  // cancelled.
  for (;;) {
    wxTextEntryDialog dialog(
        this,
        wxString::Format("Label of the program at %s (up to %u characters):",
                         Where(kSides[m_active], location),
                         static_cast<unsigned>(Library::CLabelStore::kMaxLabelLength)),
        "Label", label);
    dialog.SetMaxLength(Library::CLabelStore::kMaxLabelLength);
    if (dialog.ShowModal() != wxID_OK) {
      return;
    }
    label = dialog.GetValue();
    if (SetProgramLabel(m_active, location, label)) {
      return;
    }
  }
}

bool CFrmLibrary::Undo() {
  // The name is read before the step is undone, because afterwards the history's undo name would
  // belong to the step before it. Redo reads its name first for the same reason.
  const wxString name = m_history.GetUndoName();
  if (!m_history.Undo()) {
    ShowStatus("Nothing to undo");
    return false;
  }
  ShowStatus("Undone: " + name);
  return true;
}

bool CFrmLibrary::Redo() {
  const wxString name = m_history.GetRedoName();
  if (!m_history.Redo()) {
    ShowStatus("Nothing to redo");
    return false;
  }
  ShowStatus("Done again: " + name);
  return true;
}

bool CFrmLibrary::OpenLastFetched() {
  const wxString last = m_host.ILibraryHost_GetLastFetched();
  CBankView& view = GetView(m_active);
  // The empty path is tested first, so the user is not asked about unsaved changes when there is
  // nothing to open.
  if (last.empty() || !view.MayDiscard()) {
    return false;
  }
  return view.OpenFile(last);
}

// Asks the views from left to right and stops at the first one that may not go, so a Cancel for
// the left bank means the right one is not asked about.
bool CFrmLibrary::MayClose() {
  for (CBankView* view : m_views) {
    if (!view->MayDiscard()) {
      return false;
    }
  }
  return true;
}

// Gives the whole text, even while the control shows a shortened one.
wxString CFrmLibrary::GetStatusLine() const {
  return m_status;
}

// The full text is kept apart from what is shown: FitStatus needs it again when the window gets
// wider.
void CFrmLibrary::ShowStatus(const wxString& text) {
  m_status = text;
  FitStatus();
}

void CFrmLibrary::FitStatus() {
  if (!m_statusLine) {
    return;
  }
  const STextFit fit =
      FitText(m_status, m_statusLine->GetSize().x, 1,
              [this](const wxString& line) { return m_statusLine->GetTextExtent(line).x; });
  // SetLabelText rather than SetLabel, so that an ampersand in a label or file name is shown as it
  // is and not taken as a mnemonic mark.
  m_statusLine->SetLabelText(fit.shown);
  if (fit.shortened) {
    m_statusLine->SetToolTip(m_status);
  } else {
    m_statusLine->UnsetToolTip();
  }
}

void CFrmLibrary::ShowResult(Library::CHistory::EResult result) {
  ShowStatus(Library::CHistory::GetResultString(result));
}

void CFrmLibrary::OnClear(wxCommandEvent&) {
  ClearSelected();
}

void CFrmLibrary::OnLabel(wxCommandEvent&) {
  AskLabel();
}

void CFrmLibrary::OnUndo(wxCommandEvent&) {
  Undo();
}

void CFrmLibrary::OnRedo(wxCommandEvent&) {
  Redo();
}

void CFrmLibrary::OnOpenLastFetched(wxCommandEvent&) {
  OpenLastFetched();
}

void CFrmLibrary::OnOpen(wxCommandEvent&) {
  GetView(m_active).ChooseAndOpen();
}

void CFrmLibrary::OnGet(wxCommandEvent&) {
  GetView(m_active).ChooseAndFetch();
}

void CFrmLibrary::OnNew(wxCommandEvent&) {
  CBankView& view = GetView(m_active);
  // The question has to come before NewBank, since the old bank is gone after it.
  if (view.MayDiscard()) {
    view.NewBank();
  }
}

void CFrmLibrary::OnSaveAs(wxCommandEvent&) {
  GetView(m_active).ChooseAndSave();
}

void CFrmLibrary::OnCloseCommand(wxCommandEvent&) {
  // Close raises the close event, so the menu command passes through OnClose and its questions
  // just as the window's close box does.
  Close();
}

void CFrmLibrary::OnProgramRun(wxCommandEvent& event) {
  if (event.GetId() == kIdGetProgram) {
    GetView(m_active).ChooseAndFetchProgram();
  } else {
    GetView(m_active).ChooseAndSendProgram();
  }
}

void CFrmLibrary::OnUpdateProgramRun(wxUpdateUIEvent& event) {
  CBankView& view = GetView(m_active);
  const long row = view.GetSelection();
  // Both runs need a selected row, a drum that can be used and no bank on its way into this view.
  // A Get may fill an empty row; a Send also needs a program in it. The row is turned into an
  // unsigned number only when enable is still true, so -1 never reaches Get.
  bool enable = row >= 0 && m_host.ILibraryHost_CanFetch() && !view.IsFetching();
  if (event.GetId() == kIdSendProgram) {
    enable = enable && view.GetBank().Get(static_cast<unsigned>(row)) != nullptr;
  }
  event.Enable(enable);
}

void CFrmLibrary::OnUpdateUndo(wxUpdateUIEvent& event) {
  event.Enable(m_history.CanUndo());
}

void CFrmLibrary::OnUpdateRedo(wxUpdateUIEvent& event) {
  event.Enable(m_history.CanRedo());
}

void CFrmLibrary::OnUpdateSelected(wxUpdateUIEvent& event) {
  CBankView& view = GetView(m_active);
  const long row = view.GetSelection();
  // The test for a row comes first, so that the -1 of no selection is not used as a location. An
  // empty location leaves both Clear and Label disabled.
  event.Enable(row >= 0 && view.GetBank().Get(static_cast<unsigned>(row)) != nullptr);
}

void CFrmLibrary::OnUpdateLastFetched(wxUpdateUIEvent& event) {
  // Serves two commands. Get Bank replaces the whole bank and so needs no selected row, only a
  // usable drum and no fetch already running in the active view; the other command needs a last
  // fetched file.
  if (event.GetId() == kIdGet) {
    event.Enable(m_host.ILibraryHost_CanFetch() && !GetView(m_active).IsFetching());
  } else {
    event.Enable(!m_host.ILibraryHost_GetLastFetched().empty());
  }
}

void CFrmLibrary::OnClose(wxCloseEvent& event) {
  // A close that cannot be vetoed goes ahead without asking, since a Cancel could not be honoured.
  // Otherwise a single Cancel keeps the window open with both banks in place.
  if (event.CanVeto() && !MayClose()) {
    event.Veto();
    return;
  }
  // For a top-level window Destroy only schedules the deletion, so the frame still exists while
  // this handler returns.
  Destroy();
}
