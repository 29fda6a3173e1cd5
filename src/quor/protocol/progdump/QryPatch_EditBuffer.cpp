/*
 * Writes and reads a one-byte query whose MIDI form goes through the seven-bit byte helpers.
 */
#include "quor/protocol/progdump/QryPatch_EditBuffer.h"

#include "quor/protocol/progdump/MIDIBuffer.h"

namespace Quor {
namespace Protocol {
namespace ProgDump {

CQryPatch_EditBuffer::CQryPatch_EditBuffer(CProgDumpBase& protocol) : CMsgBase(protocol) {}

uint32_t CQryPatch_EditBuffer::Write(CBitStreamO* stream) const {
  return WriteFrame(stream, kID, 1, 1, [&](bool midi) {
    if (midi) {
      // The top bit is lost here: 0x85 goes out as 0x05, while the other form keeps it.
      WriteMIDIByte(stream, m_value);
    } else {
      stream->Wr_U8(m_value);
    }
  });
}

uint32_t CQryPatch_EditBuffer::Read(const CBitStreamI& stream) {
  return ReadFrame(stream, kID, 1, 1, [&](const Port::SInfoI& info) {
    m_value = info.m_midi ? ReadMIDIByte(stream) : stream.Rd_U8();
  });
}

}  // namespace ProgDump
}  // namespace Protocol
}  // namespace Quor
