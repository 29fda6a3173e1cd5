/*
 * Moves a three-byte acknowledgement between the members and the frame. The size is 3 in both
 * forms because MIDI form masks each byte instead of spreading its bits, so a bank of 0xC1 would
 * arrive as 0x41.
 */
#include "quor/protocol/progdump/AckPerf_File.h"

namespace Quor {
namespace Protocol {
namespace ProgDump {

CAckPerf_File::CAckPerf_File(CProgDumpBase& protocol) : CMsgBase(protocol) {}

uint32_t CAckPerf_File::Write(CBitStreamO* stream) const {
  return WriteFrame(stream, kID, 3, 3, [&](bool midi) {
    const unsigned char mask = Port::FormMask(midi);
    stream->Wr_U8(m_bank & mask);
    stream->Wr_U8(m_location & mask);
    stream->Wr_U8(static_cast<unsigned char>(m_result) & mask);
  });
}

uint32_t CAckPerf_File::Read(const CBitStreamI& stream) {
  return ReadFrame(stream, kID, 3, 3, [&](const Port::SInfoI& /*info*/) {
    m_bank = stream.Rd_U8();
    m_location = stream.Rd_U8();
    m_result = static_cast<EResult>(stream.Rd_U8());
  });
}

}  // namespace ProgDump
}  // namespace Protocol
}  // namespace Quor
