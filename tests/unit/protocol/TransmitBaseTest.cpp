/*
 * Sends messages through a transmit base and checks the frames, the reply timer and the timeouts
 * that follow. A message goes from SendAsyncTimeout through the probe client's SendAsync to the
 * test port, which keeps each frame in m_sent. Timeouts arrive while the event loop runs, so the
 * tests turn the loop themselves and then read m_timeouts. The fixture owns the port and the one
 * client registered with it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "protocol/TransmitBase.h"
#include "quor/port/MsgBase.h"
#include "quor/port/ProtocolBase.h"
#include "support/ConsoleEventLoop.h"
#include "support/quor/TestPort.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using TamvexTest::Bytes;
using TamvexTest::RunEventLoopFor;
using TamvexTest::RunEventLoopUntil;

// A client of a protocol of its own, shaped like the real clients: the
// protocol first, the transmit base second, sending through the protocol.
class CProbeClient : public Quor::Port::CProtocolBase, public CTransmitBase {
public:
  CProbeClient(Quor::Port::CPortBase& port, unsigned replyTimeout)
      : CProtocolBase(&port, 1), CTransmitBase(replyTimeout) {
    // Registering waits for the constructor body, where both bases are built and virtual calls on
    // this object reach the overrides below.
    port.RegisterProtocol(this);
  }
  ~CProbeClient() override { GetPort()->UnregisterProtocol(this); }

  void OnReceive(const Quor::CBitStreamI&, const Quor::Port::SInfoI&) override {}
  Quor::Port::EProtocolID GetProtocolID() const override {
    return static_cast<Quor::Port::EProtocolID>(3);
  }

  void OnTimeout() override { m_timeouts.push_back(Clock::now()); }
  // Notes the timer's state before the frame is handed on, so a timer started only after sending
  // would show as false. The qualified call is not virtual; without the qualifier this override
  // would call itself.
  int SendAsync(const Quor::CBitStreamO& stream) override {
    m_timerRunningAtSend = IsRunning();
    return CProtocolBase::SendAsync(stream);
  }
  void Send(const Quor::CBitStreamO& stream) override { CProtocolBase::Send(stream); }

  std::vector<Clock::time_point> m_timeouts;
  bool m_timerRunningAtSend = false;
};

// A message of message identifier 1 carrying raw payload bytes.
class CProbeMsg : public Quor::Port::CMsgBase {
public:
  CProbeMsg(Quor::Port::CProtocolBase& protocol, Bytes payload)
      : CMsgBase(protocol), m_payload(std::move(payload)) {}

  uint32_t Write(Quor::CBitStreamO* stream) const override {
    const auto size = static_cast<uint32_t>(m_payload.size());
    // The callback ignores its flag, so the payload goes out byte for byte. The payloads used here
    // all stay below 0x80.
    return WriteFrame(stream, 1, size, size, [&](bool) {
      for (unsigned char b : m_payload) {
        stream->Wr_U8(b);
      }
    });
  }
  uint32_t Read(const Quor::CBitStreamI&) override { return 0; }

private:
  Bytes m_payload;
};

class TransmitBase : public ::testing::Test {
protected:
  // The test's client, waiting replyTimeout milliseconds for each answer.
  CProbeClient& Client(unsigned replyTimeout = CTransmitBase::kReplyTimeout) {
    m_client = std::make_unique<CProbeClient>(m_port, replyTimeout);
    return *m_client;
  }

  // Members are destroyed in reverse order, so the client, declared last, can still unregister
  // from a live port.
  TamvexTest::CTestPortMIDI m_port;
  std::unique_ptr<CProbeClient> m_client;
};

TEST_F(TransmitBase, SendsTheWholeFrameWithTheReplyTimerAlreadyRunning) {
  CProbeClient& client = Client(1000);
  const CProbeMsg message(client, {0x01, 0x02, 0x7E});
  EXPECT_EQ(client.SendAsyncTimeout(message), 1);
  ASSERT_EQ(m_port.m_sent.size(), 1u);
  EXPECT_EQ(m_port.m_sent[0].m_protocol, &client);
  // After 7F 7F come protocol 3, version 1 and message 1, then the payload; the 0x00 before F7 is
  // the place of the check byte.
  EXPECT_EQ(m_port.m_sent[0].m_frame,
            TamvexTest::WithCheckByte(
                {0xF0, 0x7D, 0x7F, 0x7F, 0x03, 0x01, 0x01, 0x01, 0x02, 0x7E, 0x00, 0xF7}));
  EXPECT_TRUE(client.m_timerRunningAtSend);
  EXPECT_TRUE(client.IsRunning());
  client.StopTimer();
}

TEST_F(TransmitBase, EveryMessageGetsAFreshStreamOverTheOneBuffer) {
  CProbeClient& client = Client();
  Quor::CBitStreamO* first = client.GetStream();
  first->Wr_U8(0xAA);
  unsigned char* buffer = first->GetBuffer();
  Quor::CBitStreamO* second = client.GetStream();
  EXPECT_EQ(second->GetPos(), 0u);
  EXPECT_EQ(second->GetSize(), CTransmitBase::kTransmitBufferSize * 8);
  EXPECT_EQ(second->GetBuffer(), buffer);
}

TEST_F(TransmitBase, AFrameOfTheWholeBufferGoesOutAndALargerOneEndsInTheTimeout) {
  CProbeClient& client = Client(100);
  // A frame is 9 bytes longer than its payload: seven in front, the check byte and F7. With one
  // payload byte more, SendAsyncTimeout gives -1 and nothing reaches the port, yet the client
  // still hears of it through the timeout.
  const uint32_t largestPayload = CTransmitBase::kTransmitBufferSize - 9;
  EXPECT_EQ(client.SendAsyncTimeout(CProbeMsg(client, Bytes(largestPayload, 0x11))), 1);
  ASSERT_EQ(m_port.m_sent.size(), 1u);
  EXPECT_EQ(m_port.m_sent[0].m_frame.size(), CTransmitBase::kTransmitBufferSize);

  EXPECT_EQ(client.SendAsyncTimeout(CProbeMsg(client, Bytes(largestPayload + 1, 0x11))), -1);
  EXPECT_EQ(m_port.m_sent.size(), 1u);
  ASSERT_TRUE(RunEventLoopUntil([&] { return !client.m_timeouts.empty(); }, milliseconds(5000)));
  RunEventLoopFor(milliseconds(250));
  EXPECT_EQ(client.m_timeouts.size(), 1u);
}

TEST_F(TransmitBase, ASecondRequestBeforeTheReplyRestartsTheReplyTime) {
  CProbeClient& client = Client(400);
  const CProbeMsg message(client, {0x05});
  client.SendAsyncTimeout(message);
  // With the event loop standing still the first time cannot run out before
  // the second request, however late this test goes on.
  std::this_thread::sleep_for(milliseconds(200));
  const auto second = Clock::now();
  client.SendAsyncTimeout(message);
  ASSERT_TRUE(RunEventLoopUntil([&] { return !client.m_timeouts.empty(); }, milliseconds(5000)));
  // Had the second request left the first timer running, the timeout would come about 200 ms after
  // it, not 400.
  EXPECT_GE(client.m_timeouts[0] - second, milliseconds(400));
  RunEventLoopFor(milliseconds(450));
  EXPECT_EQ(client.m_timeouts.size(), 1u);
}

TEST_F(TransmitBase, SynchronousSendingStartsNoTimer) {
  CProbeClient& client = Client();
  client.SendSync(CProbeMsg(client, {0x09}));
  ASSERT_EQ(m_port.m_sent.size(), 1u);
  EXPECT_EQ(m_port.m_sent[0].m_frame.size(), 10u);
  EXPECT_FALSE(client.IsRunning());
}

TEST_F(TransmitBase, ByDefaultARequestWaitsTheRealFiveSeconds) {
  CProbeClient& client = Client();
  EXPECT_EQ(client.GetReplyTimeout(), 5000u);
  const auto start = Clock::now();
  client.SendAsyncTimeout(CProbeMsg(client, {}));
  // The 15 seconds only bound the wait when no timeout comes; the check itself is on the lower
  // limit, which a slow machine cannot break.
  ASSERT_TRUE(RunEventLoopUntil([&] { return !client.m_timeouts.empty(); }, milliseconds(15000)));
  EXPECT_GE(client.m_timeouts[0] - start, milliseconds(5000));
  RunEventLoopFor(milliseconds(300));
  EXPECT_EQ(client.m_timeouts.size(), 1u);
}

}  // namespace
