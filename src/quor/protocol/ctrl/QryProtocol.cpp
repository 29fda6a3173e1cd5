/*
 * Sends and accepts a query that consists of its message number alone: both payload sizes are 0,
 * and the callbacks touch no byte.
 */
#include "quor/protocol/ctrl/QryProtocol.h"

namespace Quor {
namespace Protocol {
namespace Ctrl {

CQryProtocol::CQryProtocol(CCtrlBase& protocol) : CMsgBase(protocol) {}

uint32_t CQryProtocol::Write(CBitStreamO* stream) const {
  return WriteFrame(stream, kID, 0, 0, [](bool /*midi*/) {});
}

uint32_t CQryProtocol::Read(const CBitStreamI& stream) {
  return ReadFrame(stream, kID, 0, 0, [](const Port::SInfoI& /*info*/) {});
}

}  // namespace Ctrl
}  // namespace Protocol
}  // namespace Quor
