/*
 * Holds the edited port pair and links it to the two lists: Populate fills a list, SetValidator
 * ties it to one name of the pair, and GetSelected copies out what the validators left there.
 */
#include "ivra/gui/DlgMIDIBase.h"

#include <wx/listbox.h>
#include <wx/log.h>

#include "ivra/gui/ListBoxValidator.h"
#include "ivra/midi/MIDIIn.h"
#include "ivra/midi/MIDIOut.h"

namespace Ivra {
namespace MIDI {

namespace {

template <typename T>
void AppendDevices(wxListBox* list) {
  const int count = T::GetNumDevs();
  for (int index = 0; index < count; ++index) {
    // Made anew for each device, so a failed read cannot show the previous device's name.
    CMIDICapsBase caps;  // "Undefined" unless the service gives the name
    T::GetDevCaps(static_cast<unsigned>(index), &caps);
    list->Append(wxString::FromUTF8(caps.GetName().data()));
  }
}

}  // namespace

void CDlgMIDIBase::Select(const CStreamSpec& spec) {
  m_spec = spec;
}

void CDlgMIDIBase::GetSelected(CStreamSpec* spec) const {
  *spec = m_spec;
}

void CDlgMIDIBase::Populate(wxListBox* list, EDirection direction) {
  list->Clear();
  list->Append("<Disabled>");
  if (direction == kDirectionIn) {
    AppendDevices<CMIDIIn>(list);
  } else {
    AppendDevices<CMIDIOut>(list);
  }
}

bool CDlgMIDIBase::TransferDataToWindow() {
  // Silences logging until this method returns, so it must stay in scope across the call below.
  wxLogNull quiet;
  return wxDialog::TransferDataToWindow();
}

void CDlgMIDIBase::SetValidator(EVaildatorType type, wxListBox* list) {
  list->SetValidator(
      CListBoxValidator(type == kValidatorIn ? m_spec.InputName() : m_spec.OutputName()));
}

}  // namespace MIDI
}  // namespace Ivra
