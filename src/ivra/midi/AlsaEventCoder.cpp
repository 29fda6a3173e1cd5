/*
 * Translates between MIDI bytes and sequencer events by two routes. System Exclusive bypasses
 * m_coder: Decode copies the event's external data, and Encode points events into the caller's
 * bytes. Other messages go through m_coder; if it could not be created, they fail while System
 * Exclusive still works.
 */
#include "ivra/midi/AlsaEventCoder.h"

#include <algorithm>
#include <cerrno>

namespace Ivra {
namespace MIDI {
namespace Service {

namespace {

// Longer than any short message, so the coder never cuts one.
constexpr size_t kCoderBytes = 16;

}  // namespace

CAlsaEventCoder::CAlsaEventCoder() {
  if (snd_midi_event_new(kCoderBytes, &m_coder) == 0) {
    // Without this the decoder leaves out a repeated status byte: two note-ons on one channel
    // would come out as three bytes, then two.
    snd_midi_event_no_status(m_coder, 1);
  } else {
    m_coder = nullptr;
  }
}

CAlsaEventCoder::~CAlsaEventCoder() {
  if (m_coder) {
    snd_midi_event_free(m_coder);
  }
}

bool CAlsaEventCoder::Decode(const snd_seq_event_t& event, std::vector<uint8_t>* bytes) {
  bytes->clear();
  if (event.type == SND_SEQ_EVENT_SYSEX) {
    const auto* data = static_cast<const uint8_t*>(event.data.ext.ptr);
    if (!data || event.data.ext.len == 0) {
      return false;
    }
    bytes->assign(data, data + event.data.ext.len);
    return true;
  }
  if (!m_coder) {
    return false;
  }
  unsigned char buffer[kCoderBytes];
  snd_seq_event_t copy = event;  // alsa-lib takes a pointer to non-const
  const long length = snd_midi_event_decode(m_coder, buffer, sizeof buffer, &copy);
  if (length <= 0) {
    return false;
  }
  bytes->assign(buffer, buffer + length);
  return true;
}

int CAlsaEventCoder::Encode(const uint8_t* data, size_t length,
                            const std::function<int(snd_seq_event_t&)>& send) {
  if (length == 0) {
    return -EINVAL;
  }
  if (data[0] == 0xF0) {
    // 2500 bytes go out as pieces of 1024, 1024 and 452. A failing send stops the loop, but pieces
    // already sent stay sent.
    for (size_t at = 0; at < length; at += kSysExPiece) {
      snd_seq_event_t event;
      snd_seq_ev_clear(&event);
      snd_seq_ev_set_sysex(&event, static_cast<unsigned>(std::min(kSysExPiece, length - at)),
                           const_cast<uint8_t*>(data + at));
      const int result = send(event);
      if (result < 0) {
        return result;
      }
    }
    return 0;
  }
  if (!m_coder) {
    return -ENOMEM;
  }
  // Clears what an earlier unfinished message may have left in the coder, so its bytes cannot join
  // this one.
  snd_midi_event_reset_encode(m_coder);
  bool sent = false;
  for (size_t at = 0; at < length;) {
    snd_seq_event_t event;
    snd_seq_ev_clear(&event);
    const long used =
        snd_midi_event_encode(m_coder, data + at, static_cast<long>(length - at), &event);
    if (used <= 0) {
      break;
    }
    at += static_cast<size_t>(used);
    // The type stays NONE when the bytes run out before a message is complete: 90 3C alone is
    // consumed, sends nothing and ends as -EINVAL.
    if (event.type != SND_SEQ_EVENT_NONE) {
      const int result = send(event);
      if (result < 0) {
        return result;
      }
      sent = true;
    }
  }
  return sent ? 0 : -EINVAL;
}

}  // namespace Service
}  // namespace MIDI
}  // namespace Ivra
