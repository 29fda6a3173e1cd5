#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "protocol/TransmitBase.h"
#include "quor/port/MsgBase.h"
#include "quor/port/ProtocolBase.h"
#include "support/ConsoleEventLoop.h"
#include "support/protocol/ReplyTimeout.h"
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
  explicit CProbeClient(Quor::Port::CPortBase& port) : CProtocolBase(&port, 1) {
    port.RegisterProtocol(this);
  }
  ~CProbeClient() override { GetPort()->UnregisterProtocol(this); }

  void OnReceive(const Quor::CBitStreamI&, const Quor::Port::SInfoI&) override {}
  Quor::Port::EProtocolID GetProtocolID() const override {
    return static_cast<Quor::Port::EProtocolID>(3);
  }

  void OnTimeout() override { m_timeouts.push_back(Clock::now()); }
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
  TamvexTest::CTestPortMIDI m_port;
  CProbeClient m_client{m_port};
};

TEST_F(TransmitBase, SendsTheWholeFrameWithTheReplyTimerAlreadyRunning) {
  TamvexTest::CReplyTimeout timeout(1000);
  const CProbeMsg message(m_client, {0x01, 0x02, 0x7E});
  EXPECT_EQ(m_client.SendAsyncTimeout(message), 1);
  ASSERT_EQ(m_port.m_sent.size(), 1u);
  EXPECT_EQ(m_port.m_sent[0].m_protocol, &m_client);
  EXPECT_EQ(m_port.m_sent[0].m_frame,
            TamvexTest::WithCheckByte(
                {0xF0, 0x7D, 0x7F, 0x7F, 0x03, 0x01, 0x01, 0x01, 0x02, 0x7E, 0x00, 0xF7}));
  EXPECT_TRUE(m_client.m_timerRunningAtSend);
  EXPECT_TRUE(m_client.IsRunning());
  m_client.StopTimer();
}

TEST_F(TransmitBase, EveryMessageGetsAFreshStreamOverTheOneBuffer) {
  Quor::CBitStreamO* first = m_client.GetStream();
  first->Wr_U8(0xAA);
  unsigned char* buffer = first->GetBuffer();
  Quor::CBitStreamO* second = m_client.GetStream();
  EXPECT_EQ(second->GetPos(), 0u);
  EXPECT_EQ(second->GetSize(), CTransmitBase::kTransmitBufferSize * 8);
  EXPECT_EQ(second->GetBuffer(), buffer);
}

TEST_F(TransmitBase, AFrameOfTheWholeBufferGoesOutAndALargerOneEndsInTheTimeout) {
  TamvexTest::CReplyTimeout timeout(100);
  const uint32_t largestPayload = CTransmitBase::kTransmitBufferSize - 9;
  EXPECT_EQ(m_client.SendAsyncTimeout(CProbeMsg(m_client, Bytes(largestPayload, 0x11))), 1);
  ASSERT_EQ(m_port.m_sent.size(), 1u);
  EXPECT_EQ(m_port.m_sent[0].m_frame.size(), CTransmitBase::kTransmitBufferSize);

  EXPECT_EQ(m_client.SendAsyncTimeout(CProbeMsg(m_client, Bytes(largestPayload + 1, 0x11))), -1);
  EXPECT_EQ(m_port.m_sent.size(), 1u);
  ASSERT_TRUE(RunEventLoopUntil([&] { return !m_client.m_timeouts.empty(); }, milliseconds(5000)));
  RunEventLoopFor(milliseconds(250));
  EXPECT_EQ(m_client.m_timeouts.size(), 1u);
}

TEST_F(TransmitBase, ASecondRequestBeforeTheReplyRestartsTheReplyTime) {
  TamvexTest::CReplyTimeout timeout(400);
  const CProbeMsg message(m_client, {0x05});
  m_client.SendAsyncTimeout(message);
  // With the event loop standing still the first time cannot run out before
  // the second request, however late this test goes on.
  std::this_thread::sleep_for(milliseconds(200));
  const auto second = Clock::now();
  m_client.SendAsyncTimeout(message);
  ASSERT_TRUE(RunEventLoopUntil([&] { return !m_client.m_timeouts.empty(); }, milliseconds(5000)));
  EXPECT_GE(m_client.m_timeouts[0] - second, milliseconds(400));
  RunEventLoopFor(milliseconds(450));
  EXPECT_EQ(m_client.m_timeouts.size(), 1u);
}

TEST_F(TransmitBase, SynchronousSendingStartsNoTimer) {
  m_client.SendSync(CProbeMsg(m_client, {0x09}));
  ASSERT_EQ(m_port.m_sent.size(), 1u);
  EXPECT_EQ(m_port.m_sent[0].m_frame.size(), 10u);
  EXPECT_FALSE(m_client.IsRunning());
}

TEST_F(TransmitBase, WithoutTheTestSettingARequestWaitsTheRealFiveSeconds) {
  EXPECT_EQ(CTransmitBase::GetReplyTimeout(), 5000u);
  const auto start = Clock::now();
  m_client.SendAsyncTimeout(CProbeMsg(m_client, {}));
  ASSERT_TRUE(RunEventLoopUntil([&] { return !m_client.m_timeouts.empty(); }, milliseconds(15000)));
  EXPECT_GE(m_client.m_timeouts[0] - start, milliseconds(5000));
  RunEventLoopFor(milliseconds(300));
  EXPECT_EQ(m_client.m_timeouts.size(), 1u);
}

}  // namespace
