#include "protocol/Ctrl.h"

#include "ivra/port/PortMIDI.h"
#include "quor/protocol/ctrl/QryProtocol.h"
#include "quor/protocol/ctrl/QryVersionSpec.h"
#include "quor/protocol/ctrl/RpyProtocol.h"
#include "quor/protocol/ctrl/RpyVersionSpec.h"

namespace Protocol {

namespace Ctrl = Quor::Protocol::Ctrl;

CCtrl::CCtrl(Ivra::Port::CPortMIDI& port, ICtrl& sink, unsigned replyTimeout)
    : CCtrlBase(port),
      CTransmitBase(replyTimeout),
      m_sink(sink),
      m_step(kIdle),
      m_version(-1),
      m_build(-1),
      m_progDumpSupported(false),
      m_progDumpVersion(-1) {
  port.RegisterProtocol(this);
}

CCtrl::~CCtrl() {
  StopTimer();
  GetPort()->UnregisterProtocol(this);
}

void CCtrl::HandshakeAsync() {
  Send_QryVersionSpec();
}

void CCtrl::Send_QryVersionSpec() {
  Ctrl::CQryVersionSpec query(*this);
  query.SetValue(0);
  SendAsyncTimeout(query);
  m_step = kWaitVersion;
}

void CCtrl::Send_QryProtocol() {
  SendAsyncTimeout(Ctrl::CQryProtocol(*this));
  m_step = kWaitProtocol;
}

wxString CCtrl::GetResultString(ICtrl::EResult result) {
  switch (result) {
    case ICtrl::Success:
      return "Success";
    case ICtrl::NoReply:
      return "No reply";
    default:
      return "Unknown error";
  }
}

void CCtrl::OnReply(const Ctrl::CRpyVersionSpec& reply) {
  StopTimer();
  if (m_step != kWaitVersion) {
    m_sink.Ctrl_OnDone(ICtrl::Error);
    return;
  }
  if (reply.GetResult() == Ctrl::kResult_NoVersion) {
    m_version = 0xFFFF;
    m_build = 0xFFFF;
  } else {
    m_version = reply.GetVersion();
    m_build = reply.GetBuild();
  }
  Send_QryProtocol();
}

void CCtrl::OnReply(const Ctrl::CRpyProtocol& reply) {
  StopTimer();
  if (m_step != kWaitProtocol) {
    m_sink.Ctrl_OnDone(ICtrl::Error);
    return;
  }
  m_progDumpSupported = reply.IsSupported(Quor::Port::kProtocolID_ProgDump);
  m_progDumpVersion = reply.GetVersion(Quor::Port::kProtocolID_ProgDump);
  m_step = kIdle;
  m_sink.Ctrl_OnDone(ICtrl::Success);
}

// The step stays as it was: a late reply to the pending query is still taken
// as its answer, and a late version reply goes on with the protocol query.
void CCtrl::OnTimeout() {
  m_sink.Ctrl_OnDone(ICtrl::NoReply);
}

int CCtrl::SendAsync(const Quor::CBitStreamO& stream) {
  return CCtrlBase::SendAsync(stream);
}

}  // namespace Protocol
