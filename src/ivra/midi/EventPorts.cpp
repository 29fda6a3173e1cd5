/*
 * Builds the port-change event with window id 0 and type wxEVT_MIDI_PORTS; a default-made one
 * reads as a nameless source added.
 */
#include "ivra/midi/EventPorts.h"

namespace Ivra {
namespace MIDI {

CEventPorts::CEventPorts() : CEventPorts(EPortChange::kAdded, true, wxString()) {}

CEventPorts::CEventPorts(EPortChange change, bool source, const wxString& name,
                         const wxString& oldName)
    : wxEvent(0, wxEVT_MIDI_PORTS),
      m_change(change),
      m_source(source),
      m_name(name),
      m_oldName(oldName) {}

}  // namespace MIDI
}  // namespace Ivra
