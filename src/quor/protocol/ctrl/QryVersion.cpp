/*
 * Frames a query with an empty payload in both directions, so the message number alone tells the
 * receiver what is being asked.
 */
#include "quor/protocol/ctrl/QryVersion.h"

namespace Quor {
namespace Protocol {
namespace Ctrl {

CQryVersion::CQryVersion(CCtrlBase& protocol) : CMsgBase(protocol) {}

uint32_t CQryVersion::Write(CBitStreamO* stream) const {
  return WriteFrame(stream, kID, 0, 0, [](bool /*midi*/) {});
}

uint32_t CQryVersion::Read(const CBitStreamI& stream) {
  return ReadFrame(stream, kID, 0, 0, [](const Port::SInfoI& /*info*/) {});
}

}  // namespace Ctrl
}  // namespace Protocol
}  // namespace Quor
