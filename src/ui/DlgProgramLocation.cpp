/*
 * Builds the dialog from code and turns its two lists into 0-based numbers. The constructor does
 * all the building in one pass, and the getters read the controls directly, so they give the
 * choice as it stands when called, normally after ShowModal has returned. Numbers are 0-based in
 * the interface and 1-based only in the texts shown.
 */
#include "ui/DlgProgramLocation.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {

constexpr unsigned kBanks = 8;
constexpr unsigned kLocations = 50;

// The entry's index is the 0-based number and its text is one higher: with "Bank %u", index 2
// reads "Bank 3". A selected value outside count falls back to the first entry, so 8 of 8 banks
// selects "Bank 1".
wxChoice* Numbered(wxWindow* parent, const char* format, unsigned count, unsigned selected) {
  wxArrayString items;
  for (unsigned i = 0; i < count; ++i) {
    items.Add(wxString::Format(format, i + 1));
  }
  auto* choice = new wxChoice(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, items);
  choice->SetSelection(static_cast<int>(selected < count ? selected : 0));
  return choice;
}

// A choice without a selection gives wxNOT_FOUND, which is -1; it is read as 0 here so that it
// never turns into a huge unsigned number.
unsigned Chosen(const wxChoice* choice) {
  const int selection = choice->GetSelection();
  return selection > 0 ? static_cast<unsigned>(selection) : 0;
}

}  // namespace

CDlgProgramLocation::CDlgProgramLocation(wxWindow* parent, EKind kind, const wxString& message,
                                         unsigned bank, unsigned location)
    : wxDialog(parent, wxID_ANY, kind == kGet ? "Get Program from Drum" : "Send Program to Drum") {
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  const int border = FromDIP(10);
  sizer->Add(new wxStaticText(this, wxID_ANY, message), wxSizerFlags().Border(wxALL, border));
  auto* grid = new wxFlexGridSizer(2, FromDIP(6), FromDIP(8));
  m_bank = Numbered(this, "Bank %u", kBanks, bank);
  m_location = Numbered(this, "Location %u", kLocations, location);
  grid->Add(new wxStaticText(this, wxID_ANY, "Bank:"), wxSizerFlags().CentreVertical());
  grid->Add(m_bank, wxSizerFlags().Expand());
  grid->Add(new wxStaticText(this, wxID_ANY, "Location:"), wxSizerFlags().CentreVertical());
  grid->Add(m_location, wxSizerFlags().Expand());
  sizer->Add(grid, wxSizerFlags().Border(wxLEFT | wxRIGHT, border));
  if (kind == kSend) {
    m_safetyCopy = new wxCheckBox(this, wxID_ANY, "Make a safety copy of the location first");
    m_safetyCopy->SetValue(true);
    sizer->Add(m_safetyCopy, wxSizerFlags().Border(wxLEFT | wxRIGHT | wxTOP, border));
  }
  wxStdDialogButtonSizer* buttons = CreateStdDialogButtonSizer(wxOK | wxCANCEL);
  // The OK button exists as a child of the dialog once the button sizer was made, so it is found
  // by its id. Only the label changes: the id stays wxID_OK, which ends the modal run as usual.
  if (auto* ok = dynamic_cast<wxButton*>(FindWindow(wxID_OK))) {
    ok->SetLabel(kind == kGet ? "Get" : "Send");
  }
  sizer->Add(buttons, wxSizerFlags().Expand().Border(wxALL, border));
  SetSizerAndFit(sizer);
  CentreOnParent();
}

unsigned CDlgProgramLocation::GetBank() const {
  return Chosen(m_bank);
}

unsigned CDlgProgramLocation::GetLocation() const {
  return Chosen(m_location);
}

// The check box is created for a send only; the null pointer of a Get reads as false.
bool CDlgProgramLocation::GetSafetyCopy() const {
  return m_safetyCopy && m_safetyCopy->GetValue();
}
