/*
 * Sorts received control frames by message identifier, builds the matching message object on the
 * spot, reads it from the stream and passes it to the OnRequest or OnReply overload for its type.
 * ReadAndHandle calls the handler only after a successful read, and its result decides after the
 * switch whether damage is reported.
 */
#include "quor/protocol/ctrl/CtrlBase.h"

#include "quor/port/ReadAndHandle.h"
#include "quor/protocol/ctrl/AckSetSerial.h"
#include "quor/protocol/ctrl/QryProtocol.h"
#include "quor/protocol/ctrl/QryVersion.h"
#include "quor/protocol/ctrl/QryVersionSpec.h"
#include "quor/protocol/ctrl/ReqBoot.h"
#include "quor/protocol/ctrl/ReqReboot.h"
#include "quor/protocol/ctrl/ReqSetSerial.h"
#include "quor/protocol/ctrl/RpyProtocol.h"
#include "quor/protocol/ctrl/RpyVersion.h"
#include "quor/protocol/ctrl/RpyVersionSpec.h"

namespace Quor {
namespace Protocol {
namespace Ctrl {

CCtrlBase::CCtrlBase(Port::CPortBase& port) : CProtocolBase(&port, kVersion) {}

void CCtrlBase::OnReceive(const CBitStreamI& stream, const Port::SInfoI& info) {
  // Decided before any payload is parsed. Such frames are dropped without a damage notice.
  if (info.m_version != kVersion || info.m_messageID > kLastMessageID) {
    return;
  }
  // The message's static type picks the overload at compile time, so a new message type needs its
  // own OnRequest or OnReply.
  const auto request = [this](const auto& message) { OnRequest(message); };
  const auto reply = [this](const auto& message) { OnReply(message); };
  // Starts as true so that an identifier without a case is ignored and not reported as damaged.
  bool read = true;
  switch (info.m_messageID) {
    case CQryVersion::kID:
      read = Port::ReadAndHandle(CQryVersion(*this), stream, request);
      break;
    case CRpyVersion::kID:
      read = Port::ReadAndHandle(CRpyVersion(*this), stream, reply);
      break;
    case CQryProtocol::kID:
      read = Port::ReadAndHandle(CQryProtocol(*this), stream, request);
      break;
    case CRpyProtocol::kID:
      read = Port::ReadAndHandle(CRpyProtocol(*this), stream, reply);
      break;
    case CReqReboot::kID:
      read = Port::ReadAndHandle(CReqReboot(*this), stream, request);
      break;
    case CReqBoot::kID:
      read = Port::ReadAndHandle(CReqBoot(*this), stream, request);
      break;
    case CQryVersionSpec::kID:
      read = Port::ReadAndHandle(CQryVersionSpec(*this), stream, request);
      break;
    case CRpyVersionSpec::kID:
      read = Port::ReadAndHandle(CRpyVersionSpec(*this), stream, reply);
      break;
    case CReqSetSerial::kID:
      read = Port::ReadAndHandle(CReqSetSerial(*this), stream, request);
      break;
    case CAckSetSerial::kID:
      // An acknowledgement with an empty payload makes Read return 0: OnReply is not called and
      // read becomes false.
      read = Port::ReadAndHandle(CAckSetSerial(*this), stream, reply);
      break;
    default:
      break;
  }
  // The check byte matched, but the frame is too short for its message: it
  // was damaged all the same.
  if (!read) {
    OnDamagedFrame();
  }
}

}  // namespace Ctrl
}  // namespace Protocol
}  // namespace Quor
