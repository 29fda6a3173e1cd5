#pragma once

#include <memory>

#include <wx/event.h>

namespace Ivra {
namespace MIDI {

// Watches the MIDI service's sources and destinations while it lives and
// posts a CEventPorts to the handler for each one that comes, goes or is
// renamed, so the handler sees them on the main thread. The transport tells
// of them itself (nothing is polled); the built-in device never changes.
// Nothing is posted once the destructor has returned. The watch is a client
// of the MIDI service: while it lives the MIDI API cannot be changed
// (SelectMIDIApi), and it makes the selected transport at once. A port that
// is there when the watch begins is not announced; the listings have it.
class CPortWatch {
public:
  explicit CPortWatch(wxEvtHandler& handler);
  ~CPortWatch();
  CPortWatch(const CPortWatch&) = delete;
  CPortWatch& operator=(const CPortWatch&) = delete;

private:
  struct SImpl;
  std::unique_ptr<SImpl> m_impl;
};

}  // namespace MIDI
}  // namespace Ivra
