#include "ivra/gui/DlgMIDI.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {

constexpr int kBorder = 5;

// One column: its heading above its list.
wxListBox* AddColumn(wxWindow* parent, wxSizer* row, const wxString& heading, int id) {
  auto* column = new wxBoxSizer(wxVERTICAL);
  row->Add(column, 1, wxEXPAND | wxALL, kBorder);
  column->Add(new wxStaticText(parent, wxID_ANY, heading), 0, wxALIGN_LEFT | wxALL, kBorder);
  auto* list = new wxListBox(parent, id, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxLB_SINGLE);
  column->Add(list, 1, wxEXPAND | wxALL, kBorder);
  return list;
}

}  // namespace

wxIMPLEMENT_DYNAMIC_CLASS(CDlgMIDI, wxDialog);

wxBEGIN_EVENT_TABLE(CDlgMIDI, wxDialog)
wxEND_EVENT_TABLE()

CDlgMIDI::CDlgMIDI() = default;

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
  Centre();
  Populate(m_inputList, kDirectionIn);
  Populate(m_outputList, kDirectionOut);
  SetValidator(kValidatorIn, m_inputList);
  SetValidator(kValidatorOut, m_outputList);
  return true;
}

void CDlgMIDI::CreateControls() {
  auto* top = new wxBoxSizer(wxVERTICAL);
  SetSizer(top);

  auto* lists = new wxBoxSizer(wxHORIZONTAL);
  top->Add(lists, 1, wxEXPAND | wxALL, kBorder);
  m_inputList = AddColumn(this, lists, _("MIDI in"), kIdInputList);
  m_outputList = AddColumn(this, lists, _("MIDI out"), kIdOutputList);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  top->Add(buttons, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT, kBorder);
  auto* ok = new wxButton(this, wxID_OK, _("OK"));
  ok->SetDefault();
  buttons->Add(ok, 0, wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
  buttons->Add(new wxButton(this, wxID_CANCEL, _("Cancel")), 0, wxALIGN_CENTER_VERTICAL | wxALL,
               kBorder);
  // The size the dialog was made with, but never smaller than what shows
  // every control whole: GTK's controls are taller than that size allows for.
  wxSize size = GetSize();
  top->SetSizeHints(this);
  size.IncTo(GetMinSize());
  SetSize(size);
}
