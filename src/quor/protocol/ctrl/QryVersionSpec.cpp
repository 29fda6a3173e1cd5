/*
 * Moves one argument byte between m_value and the frame; it takes 1 byte in either form, so
 * neither callback needs to know which form is in use.
 */
#include "quor/protocol/ctrl/QryVersionSpec.h"

namespace Quor {
namespace Protocol {
namespace Ctrl {

CQryVersionSpec::CQryVersionSpec(CCtrlBase& protocol) : CMsgBase(protocol) {}

uint32_t CQryVersionSpec::Write(CBitStreamO* stream) const {
  return WriteFrame(stream, kID, 1, 1, [&](bool /*midi*/) { stream->Wr_U8(m_value); });
}

uint32_t CQryVersionSpec::Read(const CBitStreamI& stream) {
  return ReadFrame(stream, kID, 1, 1,
                   [&](const Port::SInfoI& /*info*/) { m_value = stream.Rd_U8(); });
}

}  // namespace Ctrl
}  // namespace Protocol
}  // namespace Quor
