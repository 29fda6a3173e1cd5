/*
 * Writes and reads one result byte, the same size in MIDI and USB form, through the base's frame
 * helpers, which return 0 for a full buffer or empty payload.
 */
#include "quor/protocol/ctrl/AckSetSerial.h"

namespace Quor {
namespace Protocol {
namespace Ctrl {

CAckSetSerial::CAckSetSerial(CCtrlBase& protocol) : CMsgBase(protocol) {}

uint32_t CAckSetSerial::Write(CBitStreamO* stream) const {
  return WriteFrame(stream, kID, 1, 1, [&](bool /*midi*/) { stream->Wr_U8(m_result); });
}

uint32_t CAckSetSerial::Read(const CBitStreamI& stream) {
  return ReadFrame(stream, kID, 1, 1,
                   [&](const Port::SInfoI& /*info*/) { m_result = stream.Rd_U8(); });
}

}  // namespace Ctrl
}  // namespace Protocol
}  // namespace Quor
