/*
 * Writes and reads a one-byte query, cut to seven bits on writing when the frame is in MIDI form.
 */
#include "quor/protocol/progdump/QryPerf_EditBuffer.h"

namespace Quor {
namespace Protocol {
namespace ProgDump {

CQryPerf_EditBuffer::CQryPerf_EditBuffer(CProgDumpBase& protocol) : CMsgBase(protocol) {}

uint32_t CQryPerf_EditBuffer::Write(CBitStreamO* stream) const {
  return WriteFrame(stream, kID, 1, 1,
                    [&](bool midi) { stream->Wr_U8(m_value & Port::FormMask(midi)); });
}

uint32_t CQryPerf_EditBuffer::Read(const CBitStreamI& stream) {
  return ReadFrame(stream, kID, 1, 1,
                   [&](const Port::SInfoI& /*info*/) { m_value = stream.Rd_U8(); });
}

}  // namespace ProgDump
}  // namespace Protocol
}  // namespace Quor
