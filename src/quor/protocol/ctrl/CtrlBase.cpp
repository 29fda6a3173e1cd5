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
  if (info.m_version != kVersion || info.m_messageID > kLastMessageID) {
    return;
  }
  const auto request = [this](const auto& message) { OnRequest(message); };
  const auto reply = [this](const auto& message) { OnReply(message); };
  switch (info.m_messageID) {
    case CQryVersion::kID:
      Port::ReadAndHandle(CQryVersion(*this), stream, request);
      break;
    case CRpyVersion::kID:
      Port::ReadAndHandle(CRpyVersion(*this), stream, reply);
      break;
    case CQryProtocol::kID:
      Port::ReadAndHandle(CQryProtocol(*this), stream, request);
      break;
    case CRpyProtocol::kID:
      Port::ReadAndHandle(CRpyProtocol(*this), stream, reply);
      break;
    case CReqReboot::kID:
      Port::ReadAndHandle(CReqReboot(*this), stream, request);
      break;
    case CReqBoot::kID:
      Port::ReadAndHandle(CReqBoot(*this), stream, request);
      break;
    case CQryVersionSpec::kID:
      Port::ReadAndHandle(CQryVersionSpec(*this), stream, request);
      break;
    case CRpyVersionSpec::kID:
      Port::ReadAndHandle(CRpyVersionSpec(*this), stream, reply);
      break;
    case CReqSetSerial::kID:
      Port::ReadAndHandle(CReqSetSerial(*this), stream, request);
      break;
    case CAckSetSerial::kID:
      Port::ReadAndHandle(CAckSetSerial(*this), stream, reply);
      break;
    default:
      break;
  }
}

}  // namespace Ctrl
}  // namespace Protocol
}  // namespace Quor
