#pragma once

#include <cstdint>

namespace Quor {
namespace Port {

// Filled by the prolog of a frame being written: message classes write their
// fields in 7-bit-safe form when the frame travels as a MIDI message.
struct SInfoO {
  bool m_midi = false;
};

// A received frame, as the port checked it. m_length counts the payload bytes
// between prolog and epilog; message classes read no further than that.
struct SInfoI {
  uint32_t m_protocolID = 0;
  uint32_t m_version = 0;
  uint32_t m_messageID = 0;
  bool m_midi = false;
  uint32_t m_length = 0;
};

}  // namespace Port
}  // namespace Quor
