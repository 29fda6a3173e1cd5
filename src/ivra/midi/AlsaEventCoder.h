#pragma once

#include <alsa/asoundlib.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace Ivra {
namespace MIDI {
namespace Service {

// MIDI bytes to and from sequencer events, through alsa-lib's own coder
// (snd_midi_event) for short messages, without running status either way.
// System Exclusive goes as it is: a received event's bytes are passed on
// whole (a hardware port delivers a long message in pieces, without F0 or
// F7, and the reassembler above joins them); a sent message goes in events
// of at most kSysExPiece bytes, which the sequencer's memory pool always
// takes. One coder per direction of a connection; not for two threads.
class CAlsaEventCoder {
public:
  static constexpr size_t kSysExPiece = 1024;

  CAlsaEventCoder();
  ~CAlsaEventCoder();
  CAlsaEventCoder(const CAlsaEventCoder&) = delete;
  CAlsaEventCoder& operator=(const CAlsaEventCoder&) = delete;

  // The MIDI bytes of a received event; false (bytes empty) for an event
  // that carries none (a port announce, a subscription).
  bool Decode(const snd_seq_event_t& event, std::vector<uint8_t>* bytes);

  // Calls send with each event of one whole message (only type and data
  // set; source, destination and scheduling are the sender's). A System
  // Exclusive event points into data, which must live until send returns.
  // Returns 0, or the first negative result of send; -EINVAL for bytes that
  // make no event.
  int Encode(const uint8_t* data, size_t length, const std::function<int(snd_seq_event_t&)>& send);

private:
  snd_midi_event_t* m_coder = nullptr;
};

}  // namespace Service
}  // namespace MIDI
}  // namespace Ivra
