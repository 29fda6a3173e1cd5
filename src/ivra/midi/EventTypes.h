#pragma once

#include <wx/event.h>

// The three event types the MIDI stream posts, process-wide.

namespace Ivra {
namespace MIDI {

class CEventMsg;
class CEventSysEx;
class CEventSysExDone;

wxDECLARE_EVENT(wxEVT_MIDI, CEventMsg);
wxDECLARE_EVENT(wxEVT_SYSEX, CEventSysEx);
wxDECLARE_EVENT(wxEVT_SYSEX_DONE, CEventSysExDone);

}  // namespace MIDI
}  // namespace Ivra
