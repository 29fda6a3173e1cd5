/*
 * Carries one byte that is cut to seven bits on writing, so 0x85 goes out as 0x05, while reading
 * stores the byte as it arrives.
 */
#include "quor/protocol/ctrl/ReqReboot.h"

namespace Quor {
namespace Protocol {
namespace Ctrl {

CReqReboot::CReqReboot(CCtrlBase& protocol) : CMsgBase(protocol) {}

uint32_t CReqReboot::Write(CBitStreamO* stream) const {
  return WriteFrame(stream, kID, 1, 1, [&](bool /*midi*/) { stream->Wr_U8(m_value & 0x7F); });
}

uint32_t CReqReboot::Read(const CBitStreamI& stream) {
  return ReadFrame(stream, kID, 1, 1,
                   [&](const Port::SInfoI& /*info*/) { m_value = stream.Rd_U8(); });
}

}  // namespace Ctrl
}  // namespace Protocol
}  // namespace Quor
