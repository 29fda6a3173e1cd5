#include "ivra/midi/Parser.h"

#include <cstring>

namespace Ivra {
namespace MIDI {

namespace {

constexpr unsigned char kSysExStart = 0xF0;
constexpr unsigned char kSysExEnd = 0xF7;

}  // namespace

CParser::CParser(IMIDIIn* listener)
    : m_buffer(),
      m_start(m_buffer),
      m_count(0),
      m_inSysEx(false),
      m_listener(listener),
      m_skipping(false) {}

void CParser::Reset() {
  m_inSysEx = false;
  m_skipping = false;
  m_count = 0;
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

void CParser::Append(const MIDIPacket& packet) {
  if (packet.length > static_cast<unsigned>(kBufferSize - m_count)) {
    // Too long for any message this system knows; drop it whole rather than
    // hand on a truncated one, and wait for the next F0.
    Reset();
    m_skipping = packet.data[packet.length - 1] != kSysExEnd;
    return;
  }
  std::memcpy(m_start + m_count, packet.data, packet.length);
  m_count += static_cast<int>(packet.length);
}

void CParser::HandlePacket(const MIDIPacket* packet) {
  const uint32_t n = packet->length;
  if (n == 0) {
    return;
  }
  const unsigned char* bytes = packet->data;
  const unsigned char s = bytes[0];
  if (!IsPacketSysExData(packet)) {
    // Running status is not expanded: a lone data byte stands where the
    // status would.
    m_listener->OnData(s, n >= 2 ? bytes[1] : 0, n >= 3 ? bytes[2] : 0, packet->timeStamp);
    return;
  }
  if (s == kSysExStart) {
    m_skipping = false;
    if (m_inSysEx) {
      Reset();
    }
    if (bytes[n - 1] == kSysExEnd) {
      // Whole in one packet: handed on without a copy.
      m_listener->OnLongData(bytes, n, packet->timeStamp);
      return;
    }
    m_inSysEx = true;
    Append(*packet);
    return;
  }
  if (m_inSysEx) {
    Append(*packet);
    if (m_inSysEx && m_start[m_count - 1] == kSysExEnd) {
      m_listener->OnLongData(m_start, static_cast<unsigned int>(m_count), packet->timeStamp);
      Reset();
    }
    return;
  }
  if (m_skipping) {
    m_skipping = bytes[n - 1] != kSysExEnd;
    return;
  }
  // An end byte with nothing being put together.
  Reset();
}

}  // namespace MIDI
}  // namespace Ivra
