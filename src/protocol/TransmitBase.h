#pragma once

#include <cstdint>
#include <memory>

#include <wx/string.h>

#include "ivra/port/TimeoutHandler.h"
#include "quor/BitStream.h"
#include "quor/port/MsgBase.h"

// What both protocol clients share: one transmit buffer, a message written
// into it, and the reply timer started when the frame goes out. A client
// sends one request at a time and waits for its answer or the time-out.
//
// A request whose reply is lost or damaged may go again, the same frame, at
// most kMaxRepeats more times: at once after a damaged reply, and after a
// time-out only when the drum has answered an earlier request of the same
// run (the requests that belong together: the handshake, one bank transfer).
// So a drum that is not there still fails after one time-out, and one that
// is there gets over a lost or damaged reply.
class CTransmitBase : public Ivra::Port::CTimeoutHandler {
public:
  // More sends of one request after its first.
  static constexpr unsigned kMaxRepeats = 2;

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

  // Starts a run: no request of it answered yet, none repeated.
  void BeginRun();
  // Requests of the current run sent again so far.
  [[nodiscard]] unsigned GetRepeatCount() const { return m_repeats; }
  // Sends of the pending request so far, the first included.
  [[nodiscard]] unsigned GetSendCount() const { return m_sends; }
  // What the user reads about them, beside the run's own text: "1 request
  // was repeated.", "3 requests were repeated.".
  [[nodiscard]] static wxString GetRepeatText(unsigned count);

  [[nodiscard]] unsigned GetReplyTimeout() const { return m_replyTimeout; }

protected:
  // The pending request has its answer: the drum is there.
  void RequestAnswered();
  // The pending request has ended otherwise (a reply that does not fit).
  void RequestEnded();
  // Sends the pending request again when a damaged reply came for it and it
  // has repeats left; true when it went. Without, the request waits on for
  // its time-out.
  bool RepeatAfterDamage();
  // Sends the pending request again when its time-out came, it has repeats
  // left and the drum has answered an earlier request of the run; true when it
  // went. Otherwise the request has ended unanswered.
  bool RepeatAfterTimeout();

private:
  void SendAgain();

  unsigned m_replyTimeout;
  std::unique_ptr<Quor::CBitStreamO> m_stream;
  uint32_t m_size;
  std::unique_ptr<unsigned char[]> m_buffer;
  // Sends of the pending request so far; 0 when none is pending (or the
  // message could not be written, so there is nothing to send again).
  unsigned m_sends = 0;
  // Whether the drum has answered a request of the current run.
  bool m_answered = false;
  unsigned m_repeats = 0;
};
