#pragma once

#include <wx/event.h>
#include <wx/string.h>

#include "ivra/midi/EventTypes.h"

namespace Ivra {
namespace MIDI {

// What happened to one source or destination of the MIDI service.
enum class EPortChange {
  kAdded,
  kRemoved,
  kRenamed,  // GetOldName() is the name it had
};

// A source (a MIDI input for us) or destination (a MIDI output) came, went or
// was renamed; posted by CPortWatch, seen on the main thread. The names are
// display names, as the listings give them.
class CEventPorts : public wxEvent {
public:
  CEventPorts();
  CEventPorts(EPortChange change, bool source, const wxString& name,
              const wxString& oldName = wxString());
  CEventPorts(const CEventPorts& other) = default;

  wxEvent* Clone() const override { return new CEventPorts(*this); }

  EPortChange GetChange() const { return m_change; }
  bool IsSource() const { return m_source; }
  const wxString& GetName() const { return m_name; }
  const wxString& GetOldName() const { return m_oldName; }

private:
  EPortChange m_change;
  bool m_source;
  wxString m_name;
  wxString m_oldName;
};

using CEventPortsFunction = void (wxEvtHandler::*)(CEventPorts&);

}  // namespace MIDI
}  // namespace Ivra

#define EVT_MIDI_PORTS(func)                     \
  wx__DECLARE_EVT0(Ivra::MIDI::wxEVT_MIDI_PORTS, \
                   wxEVENT_HANDLER_CAST(Ivra::MIDI::CEventPortsFunction, func))
