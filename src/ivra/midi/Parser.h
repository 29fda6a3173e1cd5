#pragma once

#include <atomic>
#include <cstdint>

#include "ivra/midi/IMIDIIn.h"
#include "ivra/midi/MIDIService.h"

namespace Ivra {
namespace MIDI {

// Reads the packets of one input as one MIDI 1.0 byte stream and hands every
// complete System Exclusive message and every short message to the listener.
// Where a backend cut the stream into packets says nothing: a JACK bridge may
// glue a clock byte that arrives between two pieces into the System
// Exclusive message, the ALSA sequencer hands a hardware port's message on in
// pieces with other events between them, and the built-in drum cuts where it
// is told to.
//
// - Real-time bytes (F8 to FF) are handed on by themselves wherever they
//   stand, also inside a System Exclusive message, which goes on around them.
// - F0 inside a System Exclusive message drops the unfinished one and starts
//   anew; any other status byte ends it (dropped) and begins its own message.
// - F7 without a message being put together is ignored.
// - Short messages are handed on once they hold the bytes their status byte
//   calls for. Running status is not expanded: data bytes without a status
//   byte of their own are ignored.
//
// Runs on the MIDI service's input thread only and allocates nothing there.
// A System Exclusive message longer than the buffer is dropped, however it
// was cut; nothing is written past the buffer.
class CParser {
public:
  static constexpr int kBufferSize = 4096;

  explicit CParser(IMIDIIn* listener);
  CParser(const CParser&) = delete;
  CParser& operator=(const CParser&) = delete;

  void HandlePacket(const MIDIPacket* packet);
  // Forgets the message being put together (and the rest of one that was too
  // long), without counting it as dropped.
  void Reset();

  // Messages begun and never handed on: System Exclusive messages cut off by
  // another status byte or grown past the buffer, short messages cut off
  // before their last data byte. Any thread may read it.
  [[nodiscard]] unsigned GetDropCount() const { return m_dropped.load(std::memory_order_relaxed); }

  // The packet holds a whole System Exclusive message: F0 first, F7 last.
  static bool IsPacketCompleteSysEx(const MIDIPacket* packet);
  // The packet belongs to System Exclusive traffic: it begins with F0 or F7,
  // or with a data byte while a message is being put together (or the rest
  // of a too long one is being passed over).
  bool IsPacketSysExData(const MIDIPacket* packet) const;

private:
  // Each handles the bytes from `at` on and returns where the next step
  // begins.
  uint32_t StartSysEx(const MIDIPacket& packet, uint32_t at);
  uint32_t ContinueSysEx(const MIDIPacket& packet, uint32_t at);
  void HandleStatus(unsigned char status, uint64_t timeStamp);
  void HandleData(unsigned char data, uint64_t timeStamp);
  // What was being put together goes, counted as dropped.
  void Drop();

  unsigned char m_buffer[kBufferSize];
  unsigned char* const m_start;
  int m_count;
  bool m_inSysEx;
  IMIDIIn* m_listener;
  // The rest of a System Exclusive message that did not fit is passed over up
  // to its end, so that its data bytes are not taken for anything else.
  bool m_skipping;
  // The short message being put together: its status byte (0 for none), the
  // data bytes it needs and those it has.
  unsigned char m_status;
  int m_needed;
  int m_held;
  unsigned char m_data[2];
  std::atomic<unsigned> m_dropped;
};

}  // namespace MIDI
}  // namespace Ivra
