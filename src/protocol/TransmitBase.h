#pragma once

#include <cstdint>
#include <memory>

#include "ivra/port/TimeoutHandler.h"
#include "quor/BitStream.h"
#include "quor/port/MsgBase.h"

// What both protocol clients share: one transmit buffer, a message written
// into it, and the reply timer started when the frame goes out. A client
// sends one request at a time and waits for its answer or the time-out; there
// are no retries.
class CTransmitBase : public Ivra::Port::CTimeoutHandler {
public:
  // One frame: for a program, 7 prolog, 3 header, 280 packed and 2 epilog
  // bytes, which carries at most 245 data bytes.
  static constexpr uint32_t kTransmitBufferSize = 292;
  // How long a request waits for its answer, in milliseconds.
  static constexpr unsigned kReplyTimeout = 5000;

  // replyTimeout: how long each request waits for its answer, in
  // milliseconds; whoever makes the client says so (tests a shorter time).
  explicit CTransmitBase(unsigned replyTimeout = kReplyTimeout);
  ~CTransmitBase() override;

  CTransmitBase(const CTransmitBase&) = delete;
  CTransmitBase& operator=(const CTransmitBase&) = delete;

  // Hands the finished frame to the client's protocol; the transaction
  // identifier, or -1 when it could not go out.
  virtual int SendAsync(const Quor::CBitStreamO& stream) = 0;
  // Synchronous sending; no client uses it.
  virtual void Send(const Quor::CBitStreamO& stream);

  // A fresh output stream over the whole transmit buffer, replacing the last one.
  Quor::CBitStreamO* GetStream();
  // Writes the message, starts the reply timer, sends. The port copies the
  // frame before it returns, so the message may go as soon as this returns.
  // A message that does not fit the buffer is not sent (-1), but the timer
  // still runs, so the request ends in the time-out like any unanswered one.
  int SendAsyncTimeout(const Quor::Port::CMsgBase& message);
  void SendSync(const Quor::Port::CMsgBase& message);

  [[nodiscard]] unsigned GetReplyTimeout() const { return m_replyTimeout; }

private:
  unsigned m_replyTimeout;
  std::unique_ptr<Quor::CBitStreamO> m_stream;
  uint32_t m_size;
  std::unique_ptr<unsigned char[]> m_buffer;
};
