#include "ivra/midi/EventTypes.h"

#include "ivra/midi/EventMsg.h"
#include "ivra/midi/EventPorts.h"
#include "ivra/midi/EventSysEx.h"
#include "ivra/midi/EventSysExDone.h"

namespace Ivra {
namespace MIDI {

// One translation unit, so they are taken from the toolkit's counter in
// this order.
wxDEFINE_EVENT(wxEVT_MIDI, CEventMsg);
wxDEFINE_EVENT(wxEVT_SYSEX, CEventSysEx);
wxDEFINE_EVENT(wxEVT_SYSEX_DONE, CEventSysExDone);
wxDEFINE_EVENT(wxEVT_MIDI_PORTS, CEventPorts);

}  // namespace MIDI
}  // namespace Ivra
