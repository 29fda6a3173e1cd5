#include "ivra/midi/MIDICapsBase.h"

#include <string>

namespace Ivra {
namespace MIDI {

CMIDICapsBase::CMIDICapsBase() : m_name("Undefined") {}

bool GetEndpointCaps(MIDIEndpointRef endpoint, CMIDICapsBase* caps) {
  std::string name;
  if (MIDIEndpointGetDisplayName(endpoint, &name) != kMIDIStatusOK) {
    return false;
  }
  // Names come from the transports in UTF-8; one that is not cannot be shown.
  const wxString text = wxString::FromUTF8(name.data(), name.size());
  if (text.empty() && !name.empty()) {
    return false;
  }
  caps->SetName(text);
  return true;
}

}  // namespace MIDI
}  // namespace Ivra
