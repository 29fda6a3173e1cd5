#include "ivra/gui/ListBoxValidator.h"

#include <wx/listbox.h>

namespace Ivra {
namespace MIDI {

namespace {

wxListBox* ListOf(wxWindow* window) {
  return dynamic_cast<wxListBox*>(window);
}

}  // namespace

CListBoxValidator::CListBoxValidator(wxString& target) : m_target(target) {}

CListBoxValidator::CListBoxValidator(const CListBoxValidator& other)
    : wxValidator(), m_target(other.m_target) {
  Copy(other);
}

wxObject* CListBoxValidator::Clone() const {
  return new CListBoxValidator(*this);
}

bool CListBoxValidator::Validate(wxWindow*) {
  return true;
}

bool CListBoxValidator::TransferToWindow() {
  wxListBox* list = ListOf(GetWindow());
  if (!list) {
    return false;
  }
  // Names are compared ignoring case here, so that a device whose name
  // changed only in case is still offered as the stored choice.
  const int found = list->FindString(m_target, false);
  if (found == wxNOT_FOUND) {
    list->SetSelection(wxNOT_FOUND);
    return false;
  }
  list->SetSelection(found);
  return true;
}

bool CListBoxValidator::TransferFromWindow() {
  wxListBox* list = ListOf(GetWindow());
  const int selected = list ? list->GetSelection() : wxNOT_FOUND;
  if (selected == wxNOT_FOUND) {
    m_target.clear();
    return false;
  }
  m_target = list->GetString(static_cast<unsigned>(selected));
  return true;
}

}  // namespace MIDI
}  // namespace Ivra
