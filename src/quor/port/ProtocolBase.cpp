#include "quor/port/ProtocolBase.h"

#include "quor/port/PortBase.h"

namespace Quor {
namespace Port {

void CProtocolBase::OnSendDone(int /*transactionID*/) {}

bool CProtocolBase::FollowsSends() const {
  return false;
}
void CProtocolBase::OnOpen() {}
void CProtocolBase::OnClose() {}
void CProtocolBase::OnError(const SResult& /*result*/) {}
void CProtocolBase::OnDamagedFrame() {}

// The placeholder protocol has no port; nothing ever sends through it, but a
// call must still not dereference the missing port.
void CProtocolBase::Send(const CBitStreamO& stream) {
  if (m_port) {
    m_port->Send(this, stream);
  }
}

int CProtocolBase::SendAsync(const CBitStreamO& stream) {
  // Without a port the result is the same -1 as for a frame that could not go out, so callers need
  // one test.
  return m_port ? m_port->SendAsync(this, stream) : -1;
}

void CProtocolBase::Reply(const CBitStreamO& stream) {
  if (m_port) {
    m_port->Reply(this, stream);
  }
}

int CProtocolBase::ReplyAsync(const CBitStreamO& stream) {
  return m_port ? m_port->ReplyAsync(this, stream) : -1;
}

void CProtocolBase::ReplyVoid() {
  if (m_port) {
    m_port->ReplyVoid();
  }
}

// Unlike sending, framing requires a port, here and in the three calls below.
void CProtocolBase::MsgProlog(CBitStreamO* stream, unsigned messageID, SInfoO* info) const {
  m_port->MsgProlog(this, stream, messageID, info);
}

void CProtocolBase::MsgEpilog(CBitStreamO* stream) const {
  m_port->MsgEpilog(this, stream);
}

void CProtocolBase::MsgProlog(const CBitStreamI& stream, unsigned messageID, SInfoI* info) const {
  m_port->MsgProlog(this, stream, messageID, info);
}

void CProtocolBase::MsgEpilog(const CBitStreamI& stream) const {
  m_port->MsgEpilog(this, stream);
}

std::string CProtocolBase::GetErrorString(const SResult& result) {
  return m_port ? m_port->GetErrorString(result) : std::string();
}

}  // namespace Port
}  // namespace Quor
