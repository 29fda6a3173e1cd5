#pragma once

#include <wx/buffer.h>
#include <wx/string.h>

#include "ivra/midi/MIDIService.h"

namespace Ivra {
namespace MIDI {

// The description of one endpoint: its display name.
class CMIDICapsBase {
public:
  CMIDICapsBase();

  // The name in UTF-8, null-terminated; the buffer owns the bytes.
  wxScopedCharBuffer GetName() const { return m_name.utf8_str(); }
  void SetName(const wxString& name) { m_name = name; }

private:
  wxString m_name;
};

// Sets the caps' name from the endpoint's display name. False, and the caps
// left as they were, when the service cannot give the name.
bool GetEndpointCaps(MIDIEndpointRef endpoint, CMIDICapsBase* caps);

}  // namespace MIDI
}  // namespace Ivra
