/*
 * Carries events as header and bytes back to back: Put appends a pair, Fill takes pairs off in
 * order, and without a ring HasRoom refuses everything.
 */
#include "ivra/midi/JackEventRing.h"

#include <jack/midiport.h>

namespace Ivra {
namespace MIDI {
namespace Service {

CJackEventRing::CJackEventRing(size_t bytes) : m_ring(jack_ringbuffer_create(bytes)) {}

CJackEventRing::~CJackEventRing() {
  if (m_ring) {
    jack_ringbuffer_free(m_ring);
  }
}

// With an 8-byte header, two 3-byte events take 6 + 2 * 8 = 22.
size_t CJackEventRing::Needed(size_t bytes, size_t events) {
  return bytes + events * sizeof(SHeader);
}

bool CJackEventRing::HasRoom(size_t needed) const {
  return m_ring && jack_ringbuffer_write_space(m_ring) >= needed;
}

void CJackEventRing::Put(const uint8_t* data, uint32_t size, bool nextPeriod) {
  const SHeader header{size, nextPeriod};
  jack_ringbuffer_write(m_ring, reinterpret_cast<const char*>(&header), sizeof header);
  jack_ringbuffer_write(m_ring, reinterpret_cast<const char*>(data), size);
}

void CJackEventRing::Fill(void* buffer) {
  jack_midi_clear_buffer(buffer);
  if (!m_ring) {
    return;
  }
  SHeader header;
  bool wrote = false;
  // Only peeked: Put writes the header before the bytes, so the event may be half there, and one
  // left for the next period must keep its header.
  while (jack_ringbuffer_peek(m_ring, reinterpret_cast<char*>(&header), sizeof header) ==
             sizeof header &&
         jack_ringbuffer_read_space(m_ring) >= sizeof header + header.size) {
    if (header.nextPeriod && wrote) {
      break;
    }
    // The limit is the space still left, so only an empty buffer proves that the event can never
    // fit.
    if (header.size > jack_midi_max_event_size(buffer) && jack_midi_get_event_count(buffer) == 0) {
      jack_ringbuffer_read_advance(m_ring, sizeof header + header.size);
      continue;
    }
    jack_midi_data_t* place = jack_midi_event_reserve(buffer, 0, header.size);
    if (!place) {
      break;
    }
    jack_ringbuffer_read_advance(m_ring, sizeof header);
    jack_ringbuffer_read(m_ring, reinterpret_cast<char*>(place), header.size);
    wrote = true;
  }
}

}  // namespace Service
}  // namespace MIDI
}  // namespace Ivra
