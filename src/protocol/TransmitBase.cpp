/*
 * Keeps one request at a time in a single transmit buffer and decides whether that same frame may
 * go out again. SendAsyncTimeout writes the frame and passes it to the derived client's SendAsync;
 * the client then reports the outcome through the protected methods. m_sends links them: at zero
 * there is nothing to repeat.
 */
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
  // The stream is sized in bits, 292 * 8 = 2336. Assigning it destroys the previous stream, so
  // pointers from an earlier call dangle.
  m_stream = std::make_unique<Quor::CBitStreamO>(m_buffer.get(), m_size * 8);
  return m_stream.get();
}

int CTransmitBase::SendAsyncTimeout(const Quor::Port::CMsgBase& message) {
  Quor::CBitStreamO* stream = GetStream();
  const uint32_t length = message.Write(stream);
  StartTimer(GetReplyTimeout());
  if (length == 0) {
    m_sends = 0;
    return -1;
  }
  m_sends = 1;
  return SendAsync(*stream);
}

// The frame is still in the transmit buffer as it went the first time, and
// the reply it waits for is the same.
void CTransmitBase::SendAgain() {
  ++m_sends;
  ++m_repeats;
  // The timer restarts for a full wait. A repeat that cannot go out still counts and ends in the
  // time-out.
  StartTimer(GetReplyTimeout());
  (void)SendAsync(*m_stream);
}

wxString CTransmitBase::GetRepeatText(unsigned count) {
  return count == 1 ? wxString("1 request was repeated.")
                    : wxString::Format("%u requests were repeated.", count);
}

void CTransmitBase::BeginRun() {
  m_answered = false;
  m_repeats = 0;
}

void CTransmitBase::RequestAnswered() {
  m_answered = true;
  m_sends = 0;
}

void CTransmitBase::RequestEnded() {
  m_sends = 0;
}

bool CTransmitBase::RepeatAfterDamage() {
  // Counts 1 and 2 pass and 3 is refused, so a request goes out at most three times.
  if (m_sends == 0 || m_sends > kMaxRepeats) {
    return false;
  }
  SendAgain();
  return true;
}

bool CTransmitBase::RepeatAfterTimeout() {
  if (m_sends == 0 || m_sends > kMaxRepeats || !m_answered) {
    m_sends = 0;
    return false;
  }
  SendAgain();
  return true;
}

void CTransmitBase::SendSync(const Quor::Port::CMsgBase& message) {
  Quor::CBitStreamO* stream = GetStream();
  // The pending request's frame is gone from the buffer.
  m_sends = 0;
  if (message.Write(stream) != 0) {
    Send(*stream);
  }
}
