#include "ivra/midi/Parser.h"

#include <cstring>

namespace Ivra {
namespace MIDI {

namespace {

constexpr unsigned char kSysExStart = 0xF0;
constexpr unsigned char kSysExEnd = 0xF7;
constexpr unsigned char kFirstRealTime = 0xF8;

bool IsData(unsigned char byte) {
  return (byte & 0x80) == 0;
}

// The data bytes MIDI 1.0 gives a message with this status byte (not F0, F7
// or real time). The undefined F4 and F5 stand alone.
int DataBytesOf(unsigned char status) {
  if (status < 0xF0) {
    const unsigned char kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
  }
  switch (status) {
    case 0xF1:  // time code quarter frame
    case 0xF3:  // song select
      return 1;
    case 0xF2:  // song position
      return 2;
    default:
      return 0;
  }
}

// Where the run of data bytes that begins at `at` ends.
uint32_t EndOfData(const MIDIPacket& packet, uint32_t at) {
  while (at < packet.length && IsData(packet.data[at])) {
    ++at;
  }
  return at;
}

}  // namespace

CParser::CParser(IMIDIIn* listener)
    : m_buffer(),
      m_start(m_buffer),
      m_count(0),
      m_inSysEx(false),
      m_listener(listener),
      m_skipping(false),
      m_status(0),
      m_needed(0),
      m_held(0),
      m_data(),
      m_dropped(0) {}

void CParser::Reset() {
  m_inSysEx = false;
  m_skipping = false;
  m_count = 0;
  m_status = 0;
  m_held = 0;
  std::memset(m_buffer, 0, sizeof m_buffer);
}

bool CParser::IsPacketCompleteSysEx(const MIDIPacket* packet) {
  return packet->length > 0 && packet->data[0] == kSysExStart &&
         packet->data[packet->length - 1] == kSysExEnd;
}

bool CParser::IsPacketSysExData(const MIDIPacket* packet) const {
  if (packet->length == 0) {
    return false;
  }
  const unsigned char first = packet->data[0];
  if (first & 0x80) {
    return first == kSysExStart || first == kSysExEnd;
  }
  return m_inSysEx || m_skipping;
}

void CParser::Drop() {
  if (m_inSysEx || m_status != 0) {
    m_dropped.fetch_add(1, std::memory_order_relaxed);
  }
  m_inSysEx = false;
  m_skipping = false;
  m_count = 0;
  m_status = 0;
  m_held = 0;
}

uint32_t CParser::StartSysEx(const MIDIPacket& packet, uint32_t at) {
  const uint32_t end = EndOfData(packet, at + 1);
  if (end < packet.length && packet.data[end] == kSysExEnd) {
    // Whole, with nothing inside, in this packet: handed on without a copy.
    const uint32_t length = end - at + 1;
    if (length <= static_cast<uint32_t>(kBufferSize)) {
      m_listener->OnLongData(packet.data + at, length, packet.timeStamp);
    } else {
      m_dropped.fetch_add(1, std::memory_order_relaxed);
    }
    return end + 1;
  }
  // One byte stays free for the F7.
  const uint32_t length = end - at;
  if (length > static_cast<uint32_t>(kBufferSize - 1)) {
    m_dropped.fetch_add(1, std::memory_order_relaxed);
    m_skipping = true;
    return end;
  }
  std::memcpy(m_start, packet.data + at, length);
  m_count = static_cast<int>(length);
  m_inSysEx = true;
  return end;
}

uint32_t CParser::ContinueSysEx(const MIDIPacket& packet, uint32_t at) {
  const uint32_t end = EndOfData(packet, at);
  const bool ends = end < packet.length && packet.data[end] == kSysExEnd;
  const uint32_t next = ends ? end + 1 : end;
  if (m_inSysEx) {
    const uint32_t run = end - at;
    if (run > static_cast<uint32_t>(kBufferSize - 1 - m_count)) {
      // Too long for any message this system knows: dropped whole rather
      // than handed on cut, and passed over up to its end.
      m_dropped.fetch_add(1, std::memory_order_relaxed);
      m_inSysEx = false;
      m_count = 0;
      m_skipping = true;
    } else {
      std::memcpy(m_start + m_count, packet.data + at, run);
      m_count += static_cast<int>(run);
      if (ends) {
        m_start[m_count++] = kSysExEnd;
        m_listener->OnLongData(m_start, static_cast<unsigned int>(m_count), packet.timeStamp);
        m_inSysEx = false;
        m_count = 0;
      }
      return next;
    }
  }
  if (ends) {
    m_skipping = false;
  }
  return next;
}

void CParser::HandleStatus(unsigned char status, uint64_t timeStamp) {
  if (status == kSysExEnd) {
    // An end without a beginning.
    return;
  }
  const int needed = DataBytesOf(status);
  if (needed == 0) {
    m_listener->OnData(status, 0, 0, timeStamp);
    return;
  }
  m_status = status;
  m_needed = needed;
  m_held = 0;
}

void CParser::HandleData(unsigned char data, uint64_t timeStamp) {
  if (m_status == 0) {
    // No status byte of its own: running status is not expanded.
    return;
  }
  m_data[m_held++] = data;
  if (m_held == m_needed) {
    m_listener->OnData(m_status, m_data[0], m_needed > 1 ? m_data[1] : 0, timeStamp);
    m_status = 0;
    m_held = 0;
  }
}

void CParser::HandlePacket(const MIDIPacket* packet) {
  const uint32_t n = packet->length;
  const unsigned char* bytes = packet->data;
  uint32_t at = 0;
  while (at < n) {
    const unsigned char byte = bytes[at];
    if (byte >= kFirstRealTime) {
      // Stands by itself wherever it comes, and leaves all else as it was.
      m_listener->OnData(byte, 0, 0, packet->timeStamp);
      ++at;
    } else if ((m_inSysEx || m_skipping) && (IsData(byte) || byte == kSysExEnd)) {
      at = ContinueSysEx(*packet, at);
    } else if (byte == kSysExStart) {
      Drop();
      at = StartSysEx(*packet, at);
    } else if (!IsData(byte)) {
      // Any other status byte ends what was being put together.
      Drop();
      HandleStatus(byte, packet->timeStamp);
      ++at;
    } else {
      HandleData(byte, packet->timeStamp);
      ++at;
    }
  }
}

}  // namespace MIDI
}  // namespace Ivra
