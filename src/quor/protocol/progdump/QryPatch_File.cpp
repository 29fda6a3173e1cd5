/*
 * Writes and reads a query of two bytes, bank before location; both directions must keep that
 * order.
 */
#include "quor/protocol/progdump/QryPatch_File.h"

namespace Quor {
namespace Protocol {
namespace ProgDump {

CQryPatch_File::CQryPatch_File(CProgDumpBase& protocol) : CMsgBase(protocol) {}

uint32_t CQryPatch_File::Write(CBitStreamO* stream) const {
  return WriteFrame(stream, kID, 2, 2, [&](bool midi) {
    stream->Wr_U8(m_bank & Port::FormMask(midi));
    // In MIDI form a location of 200 goes out as 72.
    stream->Wr_U8(m_location & Port::FormMask(midi));
  });
}

uint32_t CQryPatch_File::Read(const CBitStreamI& stream) {
  return ReadFrame(stream, kID, 2, 2, [&](const Port::SInfoI& /*info*/) {
    m_bank = stream.Rd_U8();
    m_location = stream.Rd_U8();
  });
}

}  // namespace ProgDump
}  // namespace Protocol
}  // namespace Quor
