#include "ivra/gui/DlgMIDI.h"

#include <algorithm>

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

#include "ivra/midi/EventPorts.h"
#include "ivra/midi/PortWatch.h"

namespace {

constexpr int kBorder = 5;
// The first entry of both lists: no port in that direction.
const char kDisabled[] = "<Disabled>";

// One column: its heading above its list.
wxListBox* AddColumn(wxWindow* parent, wxSizer* row, const wxString& heading, int id) {
  auto* column = new wxBoxSizer(wxVERTICAL);
  row->Add(column, 1, wxEXPAND | wxALL, kBorder);
  column->Add(new wxStaticText(parent, wxID_ANY, heading), 0, wxALIGN_LEFT | wxALL, kBorder);
  auto* list = new wxListBox(parent, id, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxLB_SINGLE);
  column->Add(list, 1, wxEXPAND | wxALL, kBorder);
  return list;
}

// The height of one row as the list draws it. The toolkit's own guess is
// smaller than GTK's rows, and a list sized after it shows about three rows
// and leaves its scroll bar no room (GTK warns of a negative height).
int RowHeight(wxListBox* list) {
  int height = list->GetCharHeight() + 4;
#ifdef __WXGTK__
  const unsigned count = list->GetCount();
  if (count > 0 && list->m_treeview) {
    gint minimum = 0;
    gint natural = 0;
    gtk_widget_get_preferred_height(GTK_WIDGET(list->m_treeview), &minimum, &natural);
    height = std::max(height, natural / static_cast<int>(count));
  }
#endif
  return height;
}

// Tall enough for rows rows and the frame around them.
void ShowRows(wxListBox* list, int rows) {
  const int frame = list->GetSize().y - list->GetClientSize().y;
  const int height = RowHeight(list) * rows + std::max(frame, 4);
  list->SetMinSize(wxSize(list->GetMinSize().x, height));
}

bool Chosen(const wxListBox* list) {
  const int selected = list->GetSelection();
  return selected != wxNOT_FOUND && list->GetString(static_cast<unsigned>(selected)) != kDisabled;
}

}  // namespace

wxIMPLEMENT_DYNAMIC_CLASS(CDlgMIDI, wxDialog);

wxBEGIN_EVENT_TABLE(CDlgMIDI, wxDialog)
  EVT_BUTTON(wxID_OK, CDlgMIDI::OnOK)
  EVT_SHOW(CDlgMIDI::OnShow)
  EVT_MIDI_PORTS(CDlgMIDI::OnPorts)
wxEND_EVENT_TABLE()

CDlgMIDI::CDlgMIDI() = default;

// The watch first: nothing is posted to a dialog that is going.
CDlgMIDI::~CDlgMIDI() {
  m_watch.reset();
}

CDlgMIDI::CDlgMIDI(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                   const wxSize& size, long style) {
  Create(parent, id, caption, pos, size, style);
}

bool CDlgMIDI::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                      const wxSize& size, long style) {
  SetExtraStyle(GetExtraStyle() | wxWS_EX_BLOCK_EVENTS);
  if (!wxDialog::Create(parent, id, caption, pos, size, style, "dialog")) {
    return false;
  }
  CreateControls();
  Populate(m_inputList, kDirectionIn);
  Populate(m_outputList, kDirectionOut);
  SetValidator(kValidatorIn, m_inputList);
  SetValidator(kValidatorOut, m_outputList);
  // The rows are measured once the lists hold some.
  for (wxListBox* list : {m_inputList, m_outputList}) {
    ShowRows(list, kVisibleRows);
  }
  // The size the dialog was made with, but never smaller than what shows
  // every control whole: GTK's controls are taller than that size allows for.
  wxSize wanted = GetSize();
  GetSizer()->SetSizeHints(this);
  wanted.IncTo(GetMinSize());
  SetSize(wanted);
  CentreOnMainWindow();
  m_watch = std::make_unique<Ivra::MIDI::CPortWatch>(*this);
  return true;
}

void CDlgMIDI::OnPorts(Ivra::MIDI::CEventPorts& event) {
  wxListBox* list = event.IsSource() ? m_inputList : m_outputList;
  const int selected = list->GetSelection();
  const wxString chosen =
      selected == wxNOT_FOUND ? wxString() : list->GetString(static_cast<unsigned>(selected));
  // The first row is "<Disabled>", never a port.
  const auto find = [list](const wxString& name) {
    const int found = list->FindString(name, true);
    return found > 0 ? found : wxNOT_FOUND;
  };
  using Ivra::MIDI::EPortChange;
  switch (event.GetChange()) {
    case EPortChange::kAdded:
      if (find(event.GetName()) == wxNOT_FOUND) {
        list->Append(event.GetName());
      }
      break;
    case EPortChange::kRemoved: {
      const int found = find(event.GetName());
      if (found != wxNOT_FOUND) {
        list->Delete(static_cast<unsigned>(found));
      }
      break;
    }
    case EPortChange::kRenamed: {
      const int found = find(event.GetOldName());
      if (found != wxNOT_FOUND) {
        list->SetString(static_cast<unsigned>(found), event.GetName());
      } else if (find(event.GetName()) == wxNOT_FOUND) {
        list->Append(event.GetName());
      }
      break;
    }
  }
  // The selection stays on its name while that is listed; a name that went
  // leaves nothing selected, and OK says what is missing.
  const int again = chosen.empty() ? wxNOT_FOUND : list->FindString(chosen, true);
  list->SetSelection(again);
}

void CDlgMIDI::CreateControls() {
  auto* top = new wxBoxSizer(wxVERTICAL);
  SetSizer(top);

  // Which list is which cable, in the words of the drum's back panel.
  auto* cables = new wxBoxSizer(wxVERTICAL);
  top->Add(cables, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 2 * kBorder);
  cables->Add(
      new wxStaticText(this, wxID_ANY, _("MIDI in: the port the drum's MIDI OUT is cabled to")), 0,
      wxALIGN_LEFT | wxBOTTOM, kBorder);
  cables->Add(
      new wxStaticText(this, wxID_ANY, _("MIDI out: the port the drum's MIDI IN is cabled to")), 0,
      wxALIGN_LEFT);

  auto* lists = new wxBoxSizer(wxHORIZONTAL);
  top->Add(lists, 1, wxEXPAND | wxALL, kBorder);
  m_inputList = AddColumn(this, lists, _("MIDI in"), kIdInputList);
  m_outputList = AddColumn(this, lists, _("MIDI out"), kIdOutputList);

  // Said only after an OK that could not be taken.
  auto* problem = new wxBoxSizer(wxHORIZONTAL);
  top->Add(problem, 0, wxEXPAND | wxLEFT | wxRIGHT, 2 * kBorder);
  problem->Add(
      new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(wxART_WARNING, wxART_MENU)), 0,
      wxALIGN_CENTER_VERTICAL | wxRIGHT, kBorder);
  m_problem = new wxStaticText(this, wxID_ANY, wxString());
  problem->Add(m_problem, 1, wxALIGN_CENTER_VERTICAL);
  top->Hide(problem, true);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  top->Add(buttons, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT, kBorder);
  auto* ok = new wxButton(this, wxID_OK, _("OK"));
  ok->SetDefault();
  ok->SetToolTip(_("Use the chosen ports and ask the drum whether it is there"));
  buttons->Add(ok, 0, wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
  auto* cancel = new wxButton(this, wxID_CANCEL, _("Cancel"));
  cancel->SetToolTip(_("Keep the ports chosen before"));
  buttons->Add(cancel, 0, wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
}

wxString CDlgMIDI::GetProblem() const {
  return m_problemText;
}

void CDlgMIDI::OnOK(wxCommandEvent& event) {
  const bool in = Chosen(m_inputList);
  const bool out = Chosen(m_outputList);
  if (in && out) {
    event.Skip();  // the toolkit's OK: the validators, then the end
    return;
  }
  wxString problem;
  if (!in && !out) {
    problem =
        _("Please choose a port in both lists: the drum answers on MIDI in and listens "
          "on MIDI out.");
  } else if (!in) {
    problem = _("Please choose a MIDI in port: without it the drum's answers cannot arrive.");
  } else {
    problem = _("Please choose a MIDI out port: without it nothing reaches the drum.");
  }
  m_problemText = problem;
  m_problem->SetLabelText(problem);
  wxSizer* top = GetSizer();
  top->Show(m_problem->GetContainingSizer(), true, true);
  // The line wraps at the lists' width instead of widening the dialog.
  m_problem->Wrap(std::max(GetClientSize().x - 6 * kBorder - 16, 100));
  // Taller by the line, as wide as the user left it.
  const wxSize before = GetSize();
  top->SetSizeHints(this);
  wxSize size = GetSize();
  size.IncTo(before);
  SetSize(size);
  Layout();
}

// At the first start the main window is shown just before this dialog, and
// the window manager places a dialog whose parent it has not placed yet at
// the corner of the screen, whatever the dialog asked for. Once both are on
// the screen, the dialog goes where it belongs.
void CDlgMIDI::OnShow(wxShowEvent& event) {
  event.Skip();
  if (event.IsShown()) {
    CallAfter([this] { CentreOnMainWindow(); });
  }
}

void CDlgMIDI::CentreOnMainWindow() {
  wxWindow* parent = GetParent();
  if (!parent) {
    Centre(wxBOTH | wxCENTRE_ON_SCREEN);
    return;
  }
  // A top-level parent's own idea of its place; the system's answer
  // (GetScreenRect) is the corner of the screen until the window manager
  // has mapped it.
  const wxRect around = parent->IsTopLevel() ? parent->GetRect() : parent->GetScreenRect();
  wxRect rect = GetRect().CentreIn(around);
  const int display = wxDisplay::GetFromWindow(parent);
  const wxRect screen =
      wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
  rect.x = std::max(screen.x, std::min(rect.x, screen.GetRight() - rect.width));
  rect.y = std::max(screen.y, std::min(rect.y, screen.GetBottom() - rect.height));
  Move(rect.GetPosition());
}
