#pragma once

// Frames built by hand, byte by byte, to check the framework against: the MIDI
// framing with its check byte, the USB framing with its length and CRC.

#include <cstdint>
#include <vector>

#include "quor/BitStream.h"
#include "quor/CRC.h"
#include "support/quor/TestPort.h"

namespace TamvexTest {

inline Bytes MIDIFrame(unsigned protocolID, unsigned version, unsigned messageID,
                       const Bytes& payload) {
  Bytes frame = {0xF0,
                 0x7D,
                 0x7F,
                 0x7F,
                 static_cast<unsigned char>(protocolID),
                 static_cast<unsigned char>(version),
                 static_cast<unsigned char>(messageID)};
  frame.insert(frame.end(), payload.begin(), payload.end());
  frame.push_back(0x00);
  frame.push_back(0xF7);
  return WithCheckByte(frame);
}

inline Bytes USBFrame(unsigned protocolID, unsigned version, unsigned messageID,
                      const Bytes& payload) {
  Bytes frame;
  auto put32 = [&](uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
      frame.push_back(static_cast<unsigned char>(v >> shift));
    }
  };
  put32(static_cast<uint32_t>(18 + payload.size()));
  put32(protocolID);
  put32(version);
  put32(messageID);
  frame.insert(frame.end(), payload.begin(), payload.end());
  const uint16_t crc = Quor::CRC::Get16(frame.data(), frame.size(), 0xFFFF);
  frame.push_back(static_cast<unsigned char>(crc >> 8));
  frame.push_back(static_cast<unsigned char>(crc));
  return frame;
}

// The payload of a frame written through a port of either framing.
inline Bytes PayloadOf(const Bytes& frame, bool midi) {
  const long prolog = midi ? 7 : 16;
  return Bytes(frame.begin() + prolog, frame.end() - 2);
}

// Runs write(protocol, stream) over a buffer of the given size, filled with
// 0xAA; the result is the frame written, or empty when Write refused.
template <typename TProtocol, typename TWrite>
Bytes WriteMessage(TProtocol& protocol, const TWrite& write, size_t size = 292) {
  Bytes buffer(size, 0xAA);
  Quor::CBitStreamO stream(buffer.data(), static_cast<uint32_t>(size * 8));
  const uint32_t length = write(protocol, &stream);
  buffer.resize(length == stream.GetPos() / 8 ? length : 0);
  return buffer;
}

}  // namespace TamvexTest
