#pragma once

#include <jack/jack.h>
#include <jack/ringbuffer.h>

#include <cstddef>
#include <cstdint>

namespace Ivra {
namespace MIDI {
namespace Service {

// MIDI events on their way from one writer thread to a JACK output port: a
// lock-free ring allocated up front, read on JACK's real-time thread, where
// nothing may block or allocate. Each event waits in the ring behind a small
// header until a period takes it whole. One writer, one reader.
class CJackEventRing {
public:
  explicit CJackEventRing(size_t bytes);
  ~CJackEventRing();
  CJackEventRing(const CJackEventRing&) = delete;
  CJackEventRing& operator=(const CJackEventRing&) = delete;

  // False when the ring could not be allocated; nothing is carried then.
  bool IsValid() const { return m_ring != nullptr; }
  // The ring's space that events of these many bytes in all take.
  static size_t Needed(size_t bytes, size_t events);
  // Whether events taking `needed` bytes of the ring fit now.
  bool HasRoom(size_t needed) const;
  // Puts one event in, after HasRoom has said it fits. An event with
  // nextPeriod set goes in a period of its own unless it is the first
  // of one.
  void Put(const uint8_t* data, uint32_t size, bool nextPeriod);
  // Called on JACK's real-time thread with an output port's buffer of this
  // period: empties it and moves whole events into it while they fit; the
  // rest waits for the next period. An event larger than any period's
  // buffer is dropped, as a cable loses what it cannot carry: it would
  // stop everything behind it for good.
  void Fill(void* buffer);

private:
  struct SHeader {
    uint32_t size;
    bool nextPeriod;
  };

  jack_ringbuffer_t* m_ring;
};

// Called on JACK's real-time thread with an input port's buffer of this
// period: hands every event in it to push(bytes, size) as it came; nothing
// else. Where the sender cut a message is the reassembler's business.
template <typename TPush>
void ForEachJackEvent(void* buffer, const TPush& push);

}  // namespace Service
}  // namespace MIDI
}  // namespace Ivra

#include <jack/midiport.h>

namespace Ivra {
namespace MIDI {
namespace Service {

template <typename TPush>
void ForEachJackEvent(void* buffer, const TPush& push) {
  const uint32_t count = jack_midi_get_event_count(buffer);
  for (uint32_t i = 0; i < count; ++i) {
    jack_midi_event_t event;
    if (jack_midi_event_get(&event, buffer, i) == 0) {
      push(event.buffer, event.size);
    }
  }
}

}  // namespace Service
}  // namespace MIDI
}  // namespace Ivra
