#pragma once

#include <wx/event.h>

// The event types the MIDI stream and the port watch post, process-wide.

namespace Ivra {
namespace MIDI {

class CEventMsg;
class CEventSysEx;
class CEventSysExDone;
class CEventPorts;

wxDECLARE_EVENT(wxEVT_MIDI, CEventMsg);
wxDECLARE_EVENT(wxEVT_SYSEX, CEventSysEx);
wxDECLARE_EVENT(wxEVT_SYSEX_DONE, CEventSysExDone);
wxDECLARE_EVENT(wxEVT_MIDI_PORTS, CEventPorts);

}  // namespace MIDI
}  // namespace Ivra
