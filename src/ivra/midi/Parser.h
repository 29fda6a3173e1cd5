#pragma once

#include "ivra/midi/IMIDIIn.h"
#include "ivra/midi/MIDIService.h"

namespace Ivra {
namespace MIDI {

// Puts System Exclusive messages back together from the packets of one
// input, and hands every complete message and every short message to the
// listener. Runs on the MIDI service's input thread only; it allocates
// nothing there. A message that would grow past the buffer is dropped whole
// and the parser waits for the next F0; nothing is written past the buffer.
class CParser {
public:
  static constexpr int kBufferSize = 4096;

  explicit CParser(IMIDIIn* listener);
  CParser(const CParser&) = delete;
  CParser& operator=(const CParser&) = delete;

  void HandlePacket(const MIDIPacket* packet);
  // Drops the message being put together (and the rest of one that was too
  // long).
  void Reset();

  // The packet holds a whole System Exclusive message: F0 first, F7 last.
  static bool IsPacketCompleteSysEx(const MIDIPacket* packet);
  // The packet belongs to System Exclusive traffic: it begins with F0 or F7,
  // or with a data byte while a message is being put together (or the rest
  // of a too long one is being passed over).
  bool IsPacketSysExData(const MIDIPacket* packet) const;

private:
  void Append(const MIDIPacket& packet);

  unsigned char m_buffer[kBufferSize];
  unsigned char* const m_start;
  int m_count;
  bool m_inSysEx;
  IMIDIIn* m_listener;
  // The rest of a message that did not fit is passed over up to its F7, so
  // that its data bytes do not come out as short messages.
  bool m_skipping;
};

}  // namespace MIDI
}  // namespace Ivra
