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

// The handshake is one run: a query that gets no answer goes again only
// after the drum has answered the one before.
void CCtrl::HandshakeAsync() {
  BeginRun();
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

// Outside its step a version reply is a duplicate or the late answer to a
// query that went again, of a step already taken: it changes nothing, and the
// step under way still ends by its own answer or time-out.
void CCtrl::OnReply(const Ctrl::CRpyVersionSpec& reply) {
  if (m_step != kWaitVersion) {
    return;
  }
  StopTimer();
  RequestAnswered();
  if (reply.GetResult() == Ctrl::kResult_NoVersion) {
    m_version = 0xFFFF;
    m_build = 0xFFFF;
  } else {
    m_version = reply.GetVersion();
    m_build = reply.GetBuild();
  }
  Send_QryProtocol();
}

// Once the handshake is done, a protocol list is a duplicate of its last
// answer. While the version is awaited it fits no step.
void CCtrl::OnReply(const Ctrl::CRpyProtocol& reply) {
  if (m_step == kIdle) {
    return;
  }
  StopTimer();
  if (m_step != kWaitProtocol) {
    RequestEnded();
    m_sink.Ctrl_OnDone(ICtrl::Error);
    return;
  }
  RequestAnswered();
  m_progDumpSupported = reply.IsSupported(Quor::Port::kProtocolID_ProgDump);
  m_progDumpVersion = reply.GetVersion(Quor::Port::kProtocolID_ProgDump);
  m_step = kIdle;
  m_sink.Ctrl_OnDone(ICtrl::Success);
}

// Unless the query goes again, the step stays as it was: a late reply to the
// pending query is still taken as its answer, and a late version reply goes
// on with the protocol query.
void CCtrl::OnTimeout() {
  if (RepeatAfterTimeout()) {
    return;
  }
  m_sink.Ctrl_OnDone(ICtrl::NoReply);
}

void CCtrl::OnDamagedFrame() {
  (void)RepeatAfterDamage();
}

int CCtrl::SendAsync(const Quor::CBitStreamO& stream) {
  return CCtrlBase::SendAsync(stream);
}

}  // namespace Protocol
