#include "protocol/TransmitBase.h"

CTransmitBase::CTransmitBase(unsigned replyTimeout)
    : m_replyTimeout(replyTimeout),
      m_size(kTransmitBufferSize),
      m_buffer(std::make_unique<unsigned char[]>(kTransmitBufferSize)) {}

CTransmitBase::~CTransmitBase() {
  m_stream.reset();
  m_buffer.reset();
  m_size = 0;
}

void CTransmitBase::Send(const Quor::CBitStreamO&) {}

Quor::CBitStreamO* CTransmitBase::GetStream() {
  m_stream = std::make_unique<Quor::CBitStreamO>(m_buffer.get(), m_size * 8);
  return m_stream.get();
}

int CTransmitBase::SendAsyncTimeout(const Quor::Port::CMsgBase& message) {
  Quor::CBitStreamO* stream = GetStream();
  const uint32_t length = message.Write(stream);
  StartTimer(GetReplyTimeout());
  if (length == 0) {
    return -1;
  }
  return SendAsync(*stream);
}

void CTransmitBase::SendSync(const Quor::Port::CMsgBase& message) {
  Quor::CBitStreamO* stream = GetStream();
  if (message.Write(stream) != 0) {
    Send(*stream);
  }
}
